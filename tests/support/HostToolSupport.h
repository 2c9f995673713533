#pragma once

#include "StandIns.h"

#include "ProgramRun.h"
#include "TestAudio.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace endtoend
{

// The helpers shared with the other suites that run programs, under this suite's names.
using testsupport::Audio;
using testsupport::RunResult;
using testsupport::assertContains;
using testsupport::readAudio;
using testsupport::runProgram;
using testsupport::writeAudio;

//==============================================================================
/** Silence of the length with one sample at 1 at the position, in one channel. */
Audio makeImpulse (double sampleRate, int position, int length);

//==============================================================================
/** One row of the parameter table that "vst3-host info" prints. */
struct InfoParameter
{
    int index = -1;
    std::string title;
    int steps = -1;
    bool automatable = false;
    double value = -1.0;
    std::string valueText;
};

/** The rows of an info report's parameter table, in order. */
std::vector<InfoParameter> parseInfoParameters (const std::string& report);

/** The row of the parameter with the title; fails the test without one. */
InfoParameter findInfoParameter (const std::vector<InfoParameter>& rows, const std::string& title);

//==============================================================================
/** How the product's bundle is written in HostToolTest::host's arguments: its name in braces. */
std::string bundleOf (const Product& product);

/** Every product's stand-in in the folder its adapter loads from, a folder of
    files for the test in the build tree (kept after the run, to look at), and
    vst3-host to run.
*/
class HostToolTest : public StandInsTest
{
protected:
    /** vst3-host with the arguments. In them, a product's name in braces (bundleOf)
        stands for that product's bundle and "{dir}/" at the start for the test's folder.
    */
    RunResult host (const std::vector<std::string>& args) const;

    /** Writes an impulse to the file and renders it through the product. */
    RunResult renderImpulse (const Product& product, const Audio& impulse, const std::string& output,
                             const std::vector<std::string>& options);
};

} // namespace endtoend
