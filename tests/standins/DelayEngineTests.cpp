/*
 * Sends synthetic signals through a DelayEngine and checks the samples that come out, then checks
 * how a note value and a tempo become a delay in seconds. Most tests take settings from
 * echoesOnly, pass them to preparedEngine, run a Stereo buffer in place through process and look
 * for an echo at delay time times sample rate. Impulses show exact positions and gains, sines show
 * levels and slopes, and noise shows long-term stability. Since the buffer is overwritten,
 * anything needed from the input has to be measured before process runs.
 */
#include "DelayEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using StandInDsp::DelayEngine;
using StandInDsp::DelaySettings;

namespace
{

struct Stereo
{
    explicit Stereo (size_t numSamples) : left (numSamples, 0.0f), right (numSamples, 0.0f) {}
    std::vector<float> left, right;
};

// Needs at least one sample, since index 0 is written without a check.
Stereo impulse (size_t numSamples)
{
    Stereo signal (numSamples);
    signal.left[0] = signal.right[0] = 1.0f;
    return signal;
}

Stereo sine (size_t numSamples, double hz, double sampleRate, float amplitude = 0.5f)
{
    Stereo signal (numSamples);

    for (size_t i = 0; i < numSamples; ++i)
        signal.left[i] = signal.right[i] = amplitude * (float) std::sin (2.0 * M_PI * hz * (double) i / sampleRate);

    return signal;
}

// Processes in blocks of 256, as a host would.
void process (DelayEngine& engine, Stereo& signal, size_t start = 0, size_t end = SIZE_MAX)
{
    // The default end of SIZE_MAX is cut down to the buffer length here, so leaving it out means
    // "to the end". Start and end let a test change settings halfway through one buffer.
    end = std::min (end, signal.left.size());

    // The last block may be short: 1000 samples run as three blocks of 256 and one of 232.
    for (auto i = start; i < end; i += 256)
        engine.process (signal.left.data() + i, signal.right.data() + i, (int) std::min<size_t> (256, end - i));
}

// A mix of 1 removes the dry signal, so whatever is heard is an echo. The low cut is put at 20 Hz
// to leave the repeats almost untouched; a test that studies the filter raises it afterwards.
DelaySettings echoesOnly (double seconds, float feedback = 0.0f)
{
    DelaySettings settings;
    settings.delaySeconds = seconds;
    settings.feedback = feedback;
    settings.mix = 1.0f;
    settings.lowCutHz = 20.0f;
    return settings;
}

// The settings go in before prepare, and the tests that expect an echo at an exact sample rely on
// the delay time holding from the first sample, with no glide towards it.
DelayEngine preparedEngine (double sampleRate, const DelaySettings& settings)
{
    DelayEngine engine;
    engine.setSettings (settings);
    engine.prepare (sampleRate);
    return engine;
}

// The range from start to start + length must lie inside the samples, and length must not be 0, as
// it is the divisor.
float rms (const std::vector<float>& samples, size_t start, size_t length)
{
    double sum = 0.0;

    for (auto i = start; i < start + length; ++i)
        sum += (double) samples[i] * samples[i];

    return (float) std::sqrt (sum / (double) length);
}

//==============================================================================
struct EchoCase { double sampleRate; double seconds; size_t expectedSample; };

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EchoCase.
void PrintTo (const EchoCase& c, std::ostream* out)    { *out << c.seconds << " s at " << c.sampleRate << " Hz"; }

class DelayEcho : public testing::TestWithParam<EchoCase> {};

TEST_P (DelayEcho, ImpulseComesBackOnceAtTheDelayTime)
{
    const auto [sampleRate, seconds, expected] = GetParam();
    auto engine = preparedEngine (sampleRate, echoesOnly (seconds));
    // Three delay times long, so a wrong second repeat at twice the delay would fall inside the
    // buffer and be caught.
    auto signal = impulse (expected * 3);
    process (engine, signal);

    for (const auto* channel : { &signal.left, &signal.right })
    {
        for (size_t i = 0; i < channel->size(); ++i)
        {
            // The echo uses EXPECT so that the scan goes on after it, while the silence uses
            // ASSERT to stop at the first stray sample; the longest case has 432000 samples per
            // channel.
            if (i == expected)
                EXPECT_NEAR ((*channel)[i], 1.0f, 1.0e-4f);
            else
                ASSERT_NEAR ((*channel)[i], 0.0f, 1.0e-4f) << "at sample " << i;
        }
    }
}

// Each expected sample is seconds times rate, such as 0.25 * 48000 = 12000. The 48-sample case is
// shorter than a block of 256, so the engine must read back what it wrote within the same call.
INSTANTIATE_TEST_SUITE_P (Times, DelayEcho, testing::Values (EchoCase { 48000.0, 0.25, 12000 },
                                                             EchoCase { 44100.0, 0.1,  4410 },
                                                             EchoCase { 96000.0, 1.5,  144000 },
                                                             EchoCase { 48000.0, 0.001, 48 }));

// The first echo returns at full level and feedback counts from the second on: samples 4800, 9600,
// 14400 and 19200 should hold 1, 0.5, 0.25 and 0.125.
TEST (DelayEngine, RepeatsFallByTheFeedbackEachTime)
{
    auto engine = preparedEngine (48000.0, echoesOnly (0.1, 0.5f));
    auto signal = impulse (48000);
    process (engine, signal);

    // The low cut at 20 Hz takes a little of each repeat: about 0.3 % per pass.
    for (int repeat = 1; repeat <= 4; ++repeat)
        EXPECT_NEAR (signal.left[(size_t) repeat * 4800], std::pow (0.5f, (float) (repeat - 1)), 0.01f) << "repeat " << repeat;
}

// The impulse enters on both sides, yet the first echo must come out on the left alone.
TEST (DelayEngine, PingPongAlternatesSides)
{
    auto settings = echoesOnly (0.05, 0.8f);
    settings.pingPong = true;
    auto engine = preparedEngine (48000.0, settings);
    auto signal = impulse (48000);
    process (engine, signal);

    for (int repeat = 1; repeat <= 4; ++repeat)
    {
        const auto at = (size_t) repeat * 2400;
        const auto& loud  = (repeat % 2) == 1 ? signal.left : signal.right;
        const auto& quiet = (repeat % 2) == 1 ? signal.right : signal.left;

        // The fourth repeat is the tightest: 0.8 cubed is 0.512 before the low cut takes its
        // share, only just above the limit.
        EXPECT_GT (loud[at], 0.5f) << "repeat " << repeat;
        EXPECT_NEAR (quiet[at], 0.0f, 1.0e-3f) << "repeat " << repeat;
    }
}

// The blend is linear: a mix of 0.25 leaves 0.75 of the impulse at sample 0 and puts 0.25 at
// sample 480, which is 0.01 s at 48 kHz.
TEST (DelayEngine, MixBlendsDryAndEchoes)
{
    for (const auto mix : { 0.0f, 0.25f, 1.0f })
    {
        auto settings = echoesOnly (0.01);
        settings.mix = mix;
        auto engine = preparedEngine (48000.0, settings);
        auto signal = impulse (1000);
        process (engine, signal);

        EXPECT_NEAR (signal.left[0], 1.0f - mix, 1.0e-5f) << "mix " << mix;
        EXPECT_NEAR (signal.left[480], mix, 1.0e-4f) << "mix " << mix;
    }
}

// The low cut sits in the feedback path: the first echo keeps its bass, and every
// repeat after it has less, while the highs repeat at the feedback gain.
TEST (DelayEngine, LowCutThinsEachRepeatButNotTheFirstEcho)
{
    // The third repeat has been through the feedback path twice, so its gain alone gives 0.9 * 0.9
    // = 0.81. The 5 kHz tone must stay near that, and the 60 Hz tone can only get below 0.05
    // through the filter.
    struct ToneCase { double hz; float minThirdRepeat, maxThirdRepeat; };

    for (const auto tone : { ToneCase { 60.0, 0.0f, 0.05f }, ToneCase { 5000.0, 0.7f, 0.85f } })
    {
        auto settings = echoesOnly (0.5, 0.9f);
        settings.lowCutHz = 500.0f;
        auto engine = preparedEngine (48000.0, settings);

        // A 0.2 s burst, measured in its middle in the echo and in the third repeat.
        auto signal = sine (48000 * 2, tone.hz, 48000.0);
        // The burst of 9600 samples is shorter than the delay of 24000, so the echoes never
        // overlap and each can be measured alone.
        std::fill (signal.left.begin() + 9600, signal.left.end(), 0.0f);
        std::fill (signal.right.begin() + 9600, signal.right.end(), 0.0f);
        // Taken before process overwrites the buffer. Skipping 2400 samples at either end of the
        // burst keeps the filter's response to its edges out of the level.
        const auto input = rms (signal.left, 2400, 4800);
        process (engine, signal);

        EXPECT_NEAR (rms (signal.left, 24000 + 2400, 4800) / input, 1.0f, 0.01f) << tone.hz << " Hz";
        const auto third = rms (signal.left, 72000 + 2400, 4800) / input;
        EXPECT_GE (third, tone.minThirdRepeat) << tone.hz << " Hz";
        EXPECT_LE (third, tone.maxThirdRepeat) << tone.hz << " Hz";
    }
}

// A jump of the read position would click; a glide only bends the pitch.
TEST (DelayEngine, DelayTimeChangesGlideWithoutClicks)
{
    auto settings = echoesOnly (0.1, 0.5f);
    auto engine = preparedEngine (48000.0, settings);
    auto signal = sine (48000 * 2, 200.0, 48000.0);

    process (engine, signal, 0, 48000);
    settings.delaySeconds = 0.3;
    // No prepare or reset follows, so the engine has to move to the new time with its line still
    // full of sound.
    engine.setSettings (settings);
    process (engine, signal, 48000);

    float largestStep = 0.0f;

    for (size_t i = 48001; i < signal.left.size(); ++i)
        largestStep = std::max (largestStep, std::abs (signal.left[i] - signal.left[i - 1]));

    // The steepest the 200 Hz input gets is 0.013 per sample; a click would be near 1.
    EXPECT_LT (largestStep, 0.1f);
}

// If all repeats lined up, noise of 0.5 would build to 0.5 / (1 - 0.95) = 10, before the low cut
// is counted. Ten seconds hold 200 passes of 0.05 s, long enough for any growth to show.
TEST (DelayEngine, HighestFeedbackStaysBounded)
{
    auto engine = preparedEngine (48000.0, echoesOnly (0.05, 0.95f));
    Stereo signal (48000 * 10);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (size_t i = 0; i < signal.left.size(); ++i)
        signal.left[i] = signal.right[i] = noise (random);

    process (engine, signal);

    for (const auto sample : signal.left)
        ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) < 20.0f) << sample;
}

// A host may prepare a plug-in at a rate of 0 before it knows its own; the delay then
// runs as at the fallback rate rather than producing NaNs.
TEST (DelayEngine, RateOfZeroFallsBackToADefaultRate)
{
    auto engine = preparedEngine (0.0, echoesOnly (0.1));
    auto signal = impulse (8820);
    process (engine, signal);

    for (const auto sample : signal.left)
        ASSERT_TRUE (std::isfinite (sample));

    // The buffer of 8820 samples must reach past this index, so a higher fallback rate may need a
    // longer impulse.
    EXPECT_NEAR (signal.left[(size_t) (0.1 * DelayEngine::fallbackSampleRate)], 1.0f, 1.0e-4f);
}

// The output must equal a new engine's bit for bit, so reset has to clear all sound and filter
// state yet keep the settings and the rate. The 24000 samples span five delay times, enough for
// leftovers to surface.
TEST (DelayEngine, ResetForgetsEverything)
{
    auto engine = preparedEngine (48000.0, echoesOnly (0.1, 0.7f));
    auto first = sine (48000, 300.0, 48000.0);
    process (engine, first);

    engine.reset();
    auto afterReset = impulse (24000);
    process (engine, afterReset);

    auto fresh = preparedEngine (48000.0, echoesOnly (0.1, 0.7f));
    auto expected = impulse (24000);
    process (fresh, expected);

    EXPECT_EQ (afterReset.left, expected.left);
    EXPECT_EQ (afterReset.right, expected.right);
}

//==============================================================================
struct SyncCase { const char* note; double bpm; double seconds; };

void PrintTo (const SyncCase& c, std::ostream* out)    { *out << c.note << " at " << c.bpm << " bpm"; }

class TempoSync : public testing::TestWithParam<SyncCase> {};

TEST_P (TempoSync, NoteValueAtTempoGivesTheDelayTime)
{
    // Named copies: a lambda may not capture structured bindings before C++20.
    const auto param = GetParam();
    const auto note = param.note;
    const auto bpm = param.bpm;
    const auto seconds = param.seconds;
    const auto& notes = StandInDsp::noteValues;
    // Note is a char pointer, so going through std::string compares the text and not addresses.
    const auto found = std::find_if (notes.begin(), notes.end(), [&] (const auto& n) { return std::string (n.name) == note; });
    ASSERT_NE (found, notes.end()) << note;

    // The engine takes the note as its position in noteValues, so reordering that table changes
    // what a given index means.
    EXPECT_NEAR (DelayEngine::syncedDelaySeconds ((int) (found - notes.begin()), bpm), seconds, 1.0e-9) << note << " at " << bpm;
}

// A quarter lasts 60 / bpm seconds, a dot multiplies by 1.5 and a triplet by 2/3: 1/8T at 90 bpm
// is 60 / 90 * 0.5 * 2/3 = 2/9 s. A tempo of 0 must also end at the longest delay.
INSTANTIATE_TEST_SUITE_P (Notes, TempoSync, testing::Values (SyncCase { "1/4",   120.0, 0.5 },
                                                             SyncCase { "1/8",   120.0, 0.25 },
                                                             SyncCase { "1/8.",  120.0, 0.375 },
                                                             SyncCase { "1/8T",   90.0, 2.0 / 9.0 },
                                                             SyncCase { "1/16T", 100.0, 0.1 },
                                                             SyncCase { "1/32",  150.0, 0.05 },
                                                             SyncCase { "1/2.",   60.0, 3.0 },
                                                             // Longer than the line holds: the longest delay instead.
                                                             SyncCase { "1/1",    30.0, DelayEngine::maxDelaySeconds },
                                                             SyncCase { "1/4",     0.0, DelayEngine::maxDelaySeconds }));

// Neighbours are compared strictly, so two notes of equal length fail as well.
TEST (TempoSync, NoteValuesRunFromShortestToLongest)
{
    const auto& notes = StandInDsp::noteValues;

    for (size_t i = 1; i < notes.size(); ++i)
        EXPECT_LT (notes[i - 1].quarterNotes, notes[i].quarterNotes) << notes[i].name;
}

} // namespace
