#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hosttests
{

namespace fs = std::filesystem;

/** A product this build made a bundle of. */
struct Product
{
    std::string name, bundlePath;
};

const std::vector<Product>& allProducts();
void PrintTo (const Product& product, std::ostream* os);
std::string productCaseName (const ::testing::TestParamInfo<Product>& info);

/** The built vst3-host, and the same host with the test plug-in scripted first. */
std::string hostPath();
std::string scriptedHostPath();
std::string testPluginPath();

//==============================================================================
/** What one run of a program gave. */
struct RunResult
{
    int exitCode = -1;
    std::string out, err;
};

void PrintTo (const RunResult& result, std::ostream* os);

/** Runs a program with the arguments, stdin closed, and waits for it. Environment
    variables named in `unset` are removed from its environment.
*/
RunResult runProgram (const std::vector<std::string>& args, const std::vector<std::string>& unset = {});

/** The number of times the text occurs. */
int countOf (const std::string& text, const std::string& fragment);

/** gtest assertions that a text holds a fragment, or not; they print both. */
::testing::AssertionResult assertContains (const char*, const char*, const std::string& text, const std::string& fragment);
::testing::AssertionResult assertLacks (const char*, const char*, const std::string& text, const std::string& fragment);

#define EXPECT_CONTAINS(text, fragment)  EXPECT_PRED_FORMAT2 (::hosttests::assertContains, text, fragment)
#define EXPECT_LACKS(text, fragment)     EXPECT_PRED_FORMAT2 (::hosttests::assertLacks, text, fragment)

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

    void installTestPlugin();
    void installNonLibrary();
    void installFolder();
    void installNoEntryPoint();
    void removeWrapped();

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
};

//==============================================================================
/** A plain 32-bit float WAV file: numChannels channels of the given samples. */
struct Audio
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    int getNumSamples() const   { return channels.empty() ? 0 : (int) channels[0].size(); }
};

/** A ramp per channel, different for each: well inside [-1, 1] and never silent. */
Audio makeTestAudio (int numChannels, int numSamples, double sampleRate);

/** Writes the audio in the format of the file's extension (wav, aiff, flac). */
void writeAudio (const std::string& path, const Audio& audio, int bitsPerSample = 32);

/** Reads any format JUCE's basic formats read; nothing when it cannot. */
std::optional<Audio> readAudio (const std::string& path);

} // namespace hosttests
