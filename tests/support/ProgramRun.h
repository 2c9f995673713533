#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace testsupport
{

/** What one run of a program gave. */
struct RunResult
{
    int exitCode = -1;
    std::string out, err;
};

void PrintTo (const RunResult& result, std::ostream* os);

/** Runs a program with the arguments, stdin on /dev/null, and waits for it. Its stdout
    and stderr are captured; environment variables named in `unset` are removed from
    its environment. A program killed by a signal gives 128 plus the signal's number.
*/
RunResult runProgram (const std::vector<std::string>& args, const std::vector<std::string>& unset = {});

//==============================================================================
/** The number of times the fragment occurs in the text, without overlaps. */
int countOf (const std::string& text, const std::string& fragment);

/** gtest assertions that a text holds a fragment, or not; they print both. */
::testing::AssertionResult assertContains (const char*, const char*, const std::string& text, const std::string& fragment);
::testing::AssertionResult assertLacks (const char*, const char*, const std::string& text, const std::string& fragment);

#define EXPECT_CONTAINS(text, fragment)  EXPECT_PRED_FORMAT2 (::testsupport::assertContains, text, fragment)
#define EXPECT_LACKS(text, fragment)     EXPECT_PRED_FORMAT2 (::testsupport::assertLacks, text, fragment)

} // namespace testsupport
