#pragma once

#include "ProgramRun.h"
#include "TestAudio.h"
#include "TestProducts.h"
#include "WrappedFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace hosttests
{

namespace fs = std::filesystem;

// The helpers shared with the other suites that run programs, under this suite's names.
using testsupport::Audio;
using testsupport::Product;
using testsupport::Wrapped;
using testsupport::RunResult;
using testsupport::assertContains;
using testsupport::assertLacks;
using testsupport::countOf;
using testsupport::readAudio;
using testsupport::runProgram;
using testsupport::writeAudio;

using testsupport::builtProducts;
using testsupport::productCaseName;

/** The built vst3-host, and the same host with the test plug-in scripted first. */
using testsupport::hostPath;
std::string scriptedHostPath();
using testsupport::testPluginPath;

//==============================================================================
/** One product with its folder of wrapped plug-ins, a folder of files for the test
    in the build tree (kept after the run, to look at), and ways to run the host.
*/
class HostTest : public ::testing::TestWithParam<Product>
{
protected:
    void SetUp() override;
    void TearDown() override;

    const Product& product() const      { return GetParam(); }

    /** A file in the test's own folder. */
    std::string file (const std::string& name) const;

    /** Where the product's bundle looks for its wrapped plug-in. */
    std::string wrappedPath() const;

    /** Puts that under the product's file name in the folder of wrapped plug-ins. */
    void putWrapped (Wrapped what)      { wrapped->put (product(), what); }

    /** vst3-host with the arguments. */
    RunResult host (const std::vector<std::string>& args, const std::vector<std::string>& unset = {});

    /** vst3-host with the test plug-in installed and scripted first; script entries
        are option and value ("--gain", "0.5"). The report of what reached the
        plug-in lands in report().
    */
    RunResult scriptedHost (const std::map<std::string, std::string>& script, const std::vector<std::string>& args);

    /** The lines of the last scripted run's report. */
    std::vector<std::string> report() const;

    fs::path folder;
    std::unique_ptr<testsupport::WrappedFolder> wrapped;
};

//==============================================================================
/** A ramp per channel, different for each: well inside [-1, 1] and never silent. */
Audio makeTestAudio (int numChannels, int numSamples, double sampleRate);

} // namespace hosttests
