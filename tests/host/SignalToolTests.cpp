// vst3-host generate and plot, the two commands that need no plug-in: the dry test
// signal (its length, rate, clicks and melody) and the picture of a dry file against
// a wet one (its size, where and how high each trace is drawn), and how each fails.

#include "HostTestSupport.h"
#include "TestFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <map>

namespace hosttests
{
namespace
{

class SignalToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testsupport::freshTestFolder (HOST_WORK_FOLDER);
    }

    std::string file (const std::string& name) const    { return (folder / name).string(); }

    /** vst3-host with the arguments; "{dir}/" at the start of one stands for the test's folder. */
    RunResult host (const std::vector<std::string>& args) const
    {
        std::vector<std::string> command { hostPath() };

        for (auto arg : args)
            command.push_back (arg.rfind ("{dir}/", 0) == 0 ? file (arg.substr (6)) : arg);

        return runProgram (command);
    }

    void expectFailure (const RunResult& result, int exitCode, const std::string& message) const
    {
        EXPECT_EQ (result.exitCode, exitCode) << ::testing::PrintToString (result);
        EXPECT_EQ (result.err.rfind ("vst3-host: ", 0), 0u) << result.err;
        EXPECT_CONTAINS (result.err, message);
        EXPECT_EQ (countOf (result.err, "\n"), 1) << result.err;
    }

    fs::path folder;
};

//==============================================================================
/** Runs of sound in a channel, each at least minimumGap samples of silence apart. */
struct Burst
{
    int start, end;     // end: one past the last sample that sounds
    float peak;
};

std::vector<Burst> findBursts (const std::vector<float>& samples, int from, int to, int minimumGap)
{
    std::vector<Burst> bursts;

    for (int i = from; i < to; ++i)
    {
        if (std::abs (samples[(size_t) i]) < 1.0e-4f)
            continue;

        if (bursts.empty() || i - bursts.back().end >= minimumGap)
            bursts.push_back ({ i, i, 0.0f });

        bursts.back().end = i + 1;
        bursts.back().peak = std::max (bursts.back().peak, std::abs (samples[(size_t) i]));
    }

    return bursts;
}

/** The frequency of a tone, from the rising zero crossings within the range. */
double measureFrequency (const std::vector<float>& samples, int from, int to, double sampleRate)
{
    std::vector<int> rising;

    for (int i = from + 1; i < to; ++i)
        if (samples[(size_t) i - 1] < 0.0f && samples[(size_t) i] >= 0.0f)
            rising.push_back (i);

    if (rising.size() < 2)
        return 0.0;

    return (double) (rising.size() - 1) * sampleRate / (rising.back() - rising.front());
}

struct GenerateCase
{
    std::vector<std::string> options;
    std::string fileName;
    double sampleRate;
    int length;
    std::vector<int> clicks;
};

using GenerateTest = SignalToolTest;

TEST_F (GenerateTest, WritesTheLengthAndRateAskedWithClicksThenEightNotes)
{
    const std::vector<GenerateCase> cases {
        { {},                                            "default.wav", 48000.0, 192000, { 0, 24000, 48000, 72000 } },
        { { "--seconds", "3", "--sample-rate", "44100" }, "three.flac",  44100.0, 132300, { 0, 22050, 44100 } },
        { { "--seconds", "0.5", "--sample-rate", "8000" }, "short.aiff", 8000.0,  4000,   { 0 } },
        { { "--seconds", "5.25", "--sample-rate", "96000" }, "odd.wav",  96000.0, 504000, { 0, 48000, 96000, 144000, 192000, 240000 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        std::vector<std::string> args { "generate", "{dir}/" + c.fileName };
        args.insert (args.end(), c.options.begin(), c.options.end());

        const auto result = host (args);
        ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
        EXPECT_CONTAINS (result.out, std::to_string (c.clicks.size()) + " click");

        const auto audio = readAudio (file (c.fileName));
        ASSERT_TRUE (audio.has_value());
        EXPECT_EQ (audio->sampleRate, c.sampleRate);
        ASSERT_EQ (audio->channels.size(), 1u);
        ASSERT_EQ (audio->getNumSamples(), c.length);

        // The first half: the clicks and nothing else.
        const auto& samples = audio->channels[0];
        const auto half = c.length / 2;

        for (int i = 0; i < half; ++i)
        {
            const auto isClick = std::find (c.clicks.begin(), c.clicks.end(), i) != c.clicks.end();
            ASSERT_NEAR (samples[(size_t) i], isClick ? 0.9f : 0.0f, 1.0e-6f) << "sample " << i;
        }

        // The second half: eight notes, one at the start of each eighth of it, the first an A at 440 Hz.
        const auto bursts = findBursts (samples, half, c.length, (int) (0.001 * c.sampleRate));
        ASSERT_EQ (bursts.size(), 8u);
        const auto slot = (double) (c.length - half) / 8.0;

        for (size_t n = 0; n < bursts.size(); ++n)
        {
            EXPECT_NEAR (bursts[n].start, half + n * slot, 0.001 * c.sampleRate) << "note " << n;
            EXPECT_LT (bursts[n].end, half + (n + 1) * slot) << "note " << n << " leaves no silence after it";
            EXPECT_NEAR (bursts[n].peak, 0.5f, 0.01f) << "note " << n;
        }

        EXPECT_NEAR (measureFrequency (samples, bursts[0].start, bursts[0].end, c.sampleRate), 440.0, 4.0);
    }
}

TEST_F (GenerateTest, FailsClearly)
{
    struct Case { std::vector<std::string> args; int exitCode; std::string message; };
    const std::vector<Case> cases {
        { { "generate" },                                           2, "missing arguments; usage: vst3-host generate" },
        { { "generate", "{dir}/a.wav", "{dir}/b.wav" },             2, "unexpected argument" },
        { { "generate", "{dir}/a.mp3" },                            2, "name it .wav, .aiff or .flac" },
        { { "generate", "{dir}/a.wav", "--seconds", "0.1" },        2, "--seconds needs a number from 0.5 to 600" },
        { { "generate", "{dir}/a.wav", "--sample-rate", "fast" },   2, "--sample-rate needs a number from 8000" },
        { { "generate", "{dir}/a.wav", "--length", "3" },           2, "unknown option --length" },
        { { "generate", "{dir}/no/a.wav" },                         4, "its folder does not exist" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.args));
        expectFailure (host (c.args), c.exitCode, c.message);
    }

    EXPECT_TRUE (fs::is_empty (folder)) << "a failed run leaves no file behind";
}

//==============================================================================
/** Where a picture shows one colour: per column, the rows from the highest to the
    lowest pixel of it. Colours are told by hue, as the help names them.
*/
struct ColourColumns
{
    struct Span { int top, bottom, count; };
    std::map<int, Span> columns;

    int getTop() const      { int top = INT_MAX; for (auto& [x, s] : columns) top = std::min (top, s.top); return top; }
    int getBottom() const   { int bottom = -1; for (auto& [x, s] : columns) bottom = std::max (bottom, s.bottom); return bottom; }

    /** The columns, with neighbours joined into one group at their middle. */
    std::vector<int> getGroups() const
    {
        std::vector<int> groups;
        int first = -2, last = -2;

        for (auto& [x, span] : columns)
        {
            if (x != last + 1 && last >= 0)
            {
                groups.push_back ((first + last) / 2);
                first = x;
            }
            else if (last < 0)
            {
                first = x;
            }

            last = x;
        }

        if (last >= 0)
            groups.push_back ((first + last) / 2);

        return groups;
    }
};

bool isBlue (juce::Colour c)     { return c.getBlue() > c.getRed() + 80 && c.getBlue() > c.getGreen(); }
bool isOrange (juce::Colour c)   { return c.getRed() > c.getBlue() + 80 && c.getRed() > c.getGreen(); }

template <typename Predicate>
ColourColumns findColour (const juce::Image& image, Predicate matches)
{
    ColourColumns found;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (! matches (image.getPixelAt (x, y)))
                continue;

            auto [entry, added] = found.columns.try_emplace (x, ColourColumns::Span { y, y, 0 });
            entry->second.top = std::min (entry->second.top, y);
            entry->second.bottom = std::max (entry->second.bottom, y);
            ++entry->second.count;
        }
    }

    return found;
}

/** Silence with single-sample clicks of the given levels at the given seconds. */
Audio makeClicks (int numChannels, double seconds, const std::vector<std::pair<double, std::vector<float>>>& clicks)
{
    constexpr double rate = 48000.0;
    Audio audio;
    audio.sampleRate = rate;
    audio.channels.assign ((size_t) numChannels, std::vector<float> ((size_t) (seconds * rate), 0.0f));

    for (auto& [time, levels] : clicks)
        for (size_t channel = 0; channel < levels.size(); ++channel)
            audio.channels[channel][(size_t) (time * rate)] = levels[channel];

    return audio;
}

using PlotTest = SignalToolTest;

TEST_F (PlotTest, DrawsDryAboveWetOnOneLinearTimeAxisInDecibels)
{
    // Dry clicks at 0.5 s and 1 s; the wet one at 1.5 s, at full level on the left
    // and at -40 dB on the right.
    writeAudio (file ("dry.wav"), makeClicks (1, 2.0, { { 0.5, { 1.0f } }, { 1.0, { 1.0f } } }));
    writeAudio (file ("wet.wav"), makeClicks (2, 2.0, { { 1.5, { 1.0f, 0.01f } } }));

    const auto result = host ({ "plot", "{dir}/dry.wav", "{dir}/wet.wav", "{dir}/plot.png" });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto image = juce::ImageFileFormat::loadFrom (juce::File (file ("plot.png")));
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 1200);
    ASSERT_EQ (image.getHeight(), 600);

    const auto dry = findColour (image, isBlue);
    const auto wet = findColour (image, isOrange);
    const auto dryClicks = dry.getGroups();
    const auto wetClicks = wet.getGroups();
    ASSERT_EQ (dryClicks.size(), 2u) << "blue columns: " << ::testing::PrintToString (dryClicks);
    ASSERT_EQ (wetClicks.size(), 1u) << "orange columns: " << ::testing::PrintToString (wetClicks);

    // The dry lane lies above the wet lanes, and both share one linear time axis.
    EXPECT_LT (dry.getBottom(), wet.getTop());
    EXPECT_NEAR (dryClicks[1] - dryClicks[0], wetClicks[0] - dryClicks[1], 1);

    // Two clicks of one level stand equally high. At the wet's column, two bars, one
    // per channel lane: the one at -40 dB reaches 50 of the 90 dB the lane shows.
    EXPECT_EQ (dry.columns.at (dryClicks[0]).count, dry.columns.at (dryClicks[1]).count);

    std::vector<int> runs;
    int previous = -2;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        if (! isOrange (image.getPixelAt (wetClicks[0], y)))
            continue;

        if (y != previous + 1)
            runs.push_back (0);

        ++runs.back();
        previous = y;
    }

    ASSERT_EQ (runs.size(), 2u) << ::testing::PrintToString (runs);
    EXPECT_NEAR ((double) runs[1] / runs[0], 50.0 / 90.0, 0.02) << ::testing::PrintToString (runs);
}

TEST_F (PlotTest, ThePictureHasTheSizeAskedAndBothTracesInIt)
{
    writeAudio (file ("dry.wav"), makeTestAudio (1, 48000, 48000.0));
    writeAudio (file ("wet.wav"), makeTestAudio (2, 72000, 48000.0));

    const std::vector<std::pair<int, int>> sizes { { 800, 400 }, { 300, 200 }, { 2400, 900 } };

    for (auto [width, height] : sizes)
    {
        SCOPED_TRACE (std::to_string (width) + " by " + std::to_string (height));
        const auto result = host ({ "plot", "{dir}/dry.wav", "{dir}/wet.wav", "{dir}/plot.png",
                                    "--width", std::to_string (width), "--height", std::to_string (height) });
        ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

        const auto image = juce::ImageFileFormat::loadFrom (juce::File (file ("plot.png")));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), width);
        EXPECT_EQ (image.getHeight(), height);

        // The wet file is half as long again as the dry one, on the same axis.
        const auto dry = findColour (image, isBlue);
        const auto wet = findColour (image, isOrange);
        ASSERT_FALSE (dry.columns.empty());
        ASSERT_FALSE (wet.columns.empty());
        const auto dryWidth = dry.columns.rbegin()->first - dry.columns.begin()->first + 1;
        const auto wetWidth = wet.columns.rbegin()->first - wet.columns.begin()->first + 1;
        EXPECT_NEAR ((double) wetWidth / dryWidth, 1.5, 0.02);
    }
}

TEST_F (PlotTest, FailsClearly)
{
    writeAudio (file ("dry.wav"), makeTestAudio (1, 4800, 48000.0));
    writeAudio (file ("eight.wav"), makeTestAudio (8, 4800, 48000.0));
    writeAudio (file ("empty.wav"), makeTestAudio (1, 0, 48000.0));
    std::ofstream (folder / "text.wav") << "not audio\n";

    struct Case { std::vector<std::string> args; int exitCode; std::string message; };
    const std::vector<Case> cases {
        { { "plot", "{dir}/dry.wav", "{dir}/dry.wav" },                           2, "missing arguments; usage: vst3-host plot" },
        { { "plot", "{dir}/dry.wav", "{dir}/dry.wav", "{dir}/p.jpg" },            2, "name it .png" },
        { { "plot", "{dir}/none.wav", "{dir}/dry.wav", "{dir}/p.png" },           4, "cannot read audio file" },
        { { "plot", "{dir}/dry.wav", "{dir}/text.wav", "{dir}/p.png" },           4, "not a WAV, AIFF or FLAC file" },
        { { "plot", "{dir}/dry.wav", "{dir}/dry.wav", "{dir}/no/p.png" },         4, "its folder does not exist" },
        { { "plot", "{dir}/dry.wav", "{dir}/dry.wav", "{dir}/p.png", "--width", "100" }, 2, "--width needs a number from 300 to 8000" },
        { { "plot", "{dir}/dry.wav", "{dir}/eight.wav", "{dir}/p.png", "--height", "200" }, 2, "no room for 9 lanes" },
        { { "plot", "{dir}/empty.wav", "{dir}/empty.wav", "{dir}/p.png" },        4, "nothing to plot" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.args));
        expectFailure (host (c.args), c.exitCode, c.message);
    }

    EXPECT_FALSE (fs::exists (folder / "p.png")) << "a failed run leaves no picture behind";
}

} // namespace
} // namespace hosttests
