// vst3-host render against the built bundles, through a scripted test plug-in: the
// samples that come out, the tail after the input, the file formats, and what
// reaches the plug-in (MIDI, tempo, block sizes).

#include "HostTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace hosttests
{
namespace
{

class RenderTest : public HostTest
{
protected:
    RunResult render (const std::map<std::string, std::string>& script, const std::string& input,
                      const std::string& output, std::vector<std::string> options = {})
    {
        std::vector<std::string> args { "render", product().bundlePath, file (input), file (output) };
        args.insert (args.end(), options.begin(), options.end());
        return scriptedHost (script, args);
    }

    /** Every sample of every channel is gain * input + dc, within the tolerance;
        the output may run on beyond the input (its tail), where only dc comes out.
    */
    static void expectScaled (const Audio& in, const Audio& out, double gain, double dc, double tolerance)
    {
        ASSERT_EQ (out.channels.size(), 2u);

        for (size_t c = 0; c < out.channels.size(); ++c)
        {
            const auto& source = in.channels[in.channels.size() == 1 ? 0 : c];

            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const auto expected = gain * (i < in.getNumSamples() ? source[(size_t) i] : 0.0f) + dc;
                ASSERT_NEAR (out.channels[c][(size_t) i], expected, tolerance) << "channel " << c << ", sample " << i;
            }
        }
    }
};

TEST_P (RenderTest, AGainScriptedPluginScalesEverySample)
{
    const auto in = makeTestAudio (2, 4800, 48000.0);
    writeAudio (file ("in.wav"), in);

    const auto result = render ({ { "--gain", "0.5" } }, "in.wav", "out.wav");
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.out, "4800 samples (4800 of input, 0 of tail) at 48000 Hz, 2 channels, blocks of 512");

    const auto out = readAudio (file ("out.wav"));
    ASSERT_TRUE (out.has_value());
    EXPECT_EQ (out->sampleRate, 48000.0);
    ASSERT_EQ (out->getNumSamples(), 4800);
    expectScaled (in, *out, 0.5, 0.0, 1.0e-6);
}

TEST_P (RenderTest, TheTailIsRenderedAfterTheInput)
{
    // A DC offset shows that the tail went through the plug-in and is not padding.
    const auto in = makeTestAudio (2, 4800, 48000.0);
    writeAudio (file ("in.wav"), in);

    const auto result = render ({ { "--tail", "1000" }, { "--dc", "0.25" } }, "in.wav", "out.wav");
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto out = readAudio (file ("out.wav"));
    ASSERT_TRUE (out.has_value());
    ASSERT_EQ (out->getNumSamples(), 5800);
    expectScaled (in, *out, 1.0, 0.25, 1.0e-6);
}

TEST_P (RenderTest, AnInfiniteTailIsCutWhereTheOptionSays)
{
    writeAudio (file ("in.wav"), makeTestAudio (2, 4800, 48000.0));

    const auto result = render ({ { "--tail", "2147483647" } }, "in.wav", "out.wav", { "--infinite-tail", "0.5" });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto out = readAudio (file ("out.wav"));
    ASSERT_TRUE (out.has_value());
    EXPECT_EQ (out->getNumSamples(), 4800 + 24000);
}

TEST_P (RenderTest, EachFileFormatReadsAndWrites)
{
    struct Case { std::string input; int inputBits; std::string output; double tolerance; };
    const std::vector<Case> cases {
        { "in.wav",  32, "out.flac", 1.0 / (1 << 22) },    // FLAC keeps at most 24 bits
        { "in.aiff", 24, "out.wav",  1.0 / (1 << 22) },
        { "in.flac", 16, "out.aiff", 1.0 / (1 << 14) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.input + " to " + c.output);
        const auto in = makeTestAudio (2, 2000, 44100.0);
        writeAudio (file (c.input), in, c.inputBits);

        const auto result = render ({}, c.input, c.output);
        ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

        const auto out = readAudio (file (c.output));
        ASSERT_TRUE (out.has_value());
        EXPECT_EQ (out->sampleRate, 44100.0);
        ASSERT_EQ (out->getNumSamples(), 2000);
        expectScaled (in, *out, 1.0, 0.0, c.tolerance);
    }
}

TEST_P (RenderTest, AMonoFileFeedsBothInputChannels)
{
    const auto in = makeTestAudio (1, 3000, 48000.0);
    writeAudio (file ("in.wav"), in);

    const auto result = render ({ { "--gain", "2" } }, "in.wav", "out.wav");
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto out = readAudio (file ("out.wav"));
    ASSERT_TRUE (out.has_value());
    expectScaled (in, *out, 2.0, 0.0, 1.0e-6);
}

TEST_P (RenderTest, AnotherSampleRateResamplesTheInput)
{
    const auto in = makeTestAudio (2, 4800, 48000.0);
    writeAudio (file ("in.wav"), in);

    const auto result = render ({}, "in.wav", "out.wav", { "--sample-rate", "96000" });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto out = readAudio (file ("out.wav"));
    ASSERT_TRUE (out.has_value());
    EXPECT_EQ (out->sampleRate, 96000.0);
    EXPECT_EQ (out->getNumSamples(), 9600);
}

void writeMidiFile (const std::string& path)
{
    // One note at 0.25 s: beat 0.5 at the file's own 120 BPM.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 480.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 960.0);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);

    juce::File (path).deleteFile();
    juce::FileOutputStream out { juce::File (path) };
    ASSERT_TRUE (midi.writeTo (out));
}

TEST_P (RenderTest, MidiTempoAndBlockSizeReachThePlugin)
{
    writeAudio (file ("in.wav"), makeTestAudio (2, 24000, 48000.0));
    writeMidiFile (file ("notes.mid"));

    const auto result = render ({ { "--time-requests", "65535" } }, "in.wav", "out.wav",
                                { "--midi", file ("notes.mid"), "--tempo", "90", "--block-size", "256" });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    // 24000 samples in blocks of 256: 93 full blocks and one of 192. The note on at
    // sample 12000 lands 224 samples into its block, the note off at 24000 never.
    const auto lines = report();
    const auto has = [&] (const std::string& line) { return std::find (lines.begin(), lines.end(), line) != lines.end(); };

    EXPECT_TRUE (has ("blocks 94 last 192")) << ::testing::PrintToString (lines);
    EXPECT_TRUE (has ("midi 1 144 60 100 delta 224")) << ::testing::PrintToString (lines);
    EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [] (auto& l) { return l.rfind ("midi ", 0) == 0; }), 1);

    const auto time = std::find_if (lines.begin(), lines.end(), [] (auto& l) { return l.rfind ("time ", 0) == 0; });
    ASSERT_NE (time, lines.end()) << ::testing::PrintToString (lines);
    EXPECT_EQ (time->rfind ("time tempo 90 rate 48000 ", 0), 0u) << *time;
}

INSTANTIATE_TEST_SUITE_P (Products, RenderTest, ::testing::ValuesIn (builtProducts()), productCaseName);

} // namespace
} // namespace hosttests
