#pragma once

#include "Signals.h"
#include "StandInFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace endtoend
{

/** What one run of a program gave. */
struct RunResult
{
    int exitCode = -1;
    std::string out, err;
};

void PrintTo (const RunResult& result, std::ostream* os);

/** Runs a program with the arguments, stdin closed, and waits for it. */
RunResult runProgram (const std::vector<std::string>& args);

::testing::AssertionResult assertContains (const char*, const char*, const std::string& text, const std::string& fragment);

#define EXPECT_CONTAINS(text, fragment)  EXPECT_PRED_FORMAT2 (::endtoend::assertContains, text, fragment)

//==============================================================================
/** Audio as the tests write and read it: 32-bit float WAV. */
struct Audio
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    int getNumSamples() const   { return channels.empty() ? 0 : (int) channels[0].size(); }
};

/** Silence of the length with one sample at 1 at the position, in one channel. */
Audio makeImpulse (double sampleRate, int position, int length);

void writeAudio (const std::string& path, const Audio& audio);
std::optional<Audio> readAudio (const std::string& path);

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
/** Both products' stand-ins in the folder their adapters load from, a folder of
    files for the test in the build tree (kept after the run, to look at), and
    vst3-host to run.
*/
class HostToolTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** A file in the test's own folder. */
    std::string file (const std::string& name) const;

    /** vst3-host with the arguments. In them, "{Ambrel}" (any product's name in
        braces) stands for that product's bundle and "{dir}/" at the start for the
        test's folder.
    */
    RunResult host (const std::vector<std::string>& args) const;

    /** Writes an impulse to the file and renders it through the product. */
    RunResult renderImpulse (const std::string& product, const Audio& impulse, const std::string& output,
                             const std::vector<std::string>& options);

    std::unique_ptr<StandInFolder> standIns;
    fs::path folder;
};

} // namespace endtoend
