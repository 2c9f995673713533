// The delay stand-in through its adapter, rendered by vst3-host: an impulse comes out
// as itself and then as echoes, one delay time apart and each quieter than the last by
// the feedback, for the delay time that a program, a parameter or the host's tempo sets.

#include "HostToolSupport.h"
#include "Signals.h"

#include <cmath>

namespace endtoend
{
namespace
{

// The impulse comes a second into the input: the stand-in glides to a new delay time
// rather than jumping, and by then the glide from the one it loaded with is over.
constexpr double impulseSeconds = 1.0, inputSeconds = 1.5;

struct EchoCase
{
    std::string name;
    std::vector<std::string> options;
    double sampleRate;
    double delaySeconds;
    double feedback;    // gain from one echo to the next
};

void PrintTo (const EchoCase& c, std::ostream* os)     { *os << c.name; }

class DelayRenderTest : public HostToolTest, public ::testing::WithParamInterface<EchoCase>
{
};

TEST_P (DelayRenderTest, EchoesFollowTheImpulseAtTheDelayTime)
{
    const auto& c = GetParam();
    const auto impulse = (int) (impulseSeconds * c.sampleRate);
    const auto delay = (int) std::lround (c.delaySeconds * c.sampleRate);

    const auto input = makeImpulse (c.sampleRate, impulse, (int) (inputSeconds * c.sampleRate));
    const auto result = renderImpulse (builtProductWith (StandIn::delay), input, "wet.wav", c.options);
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto wet = readAudio (file ("wet.wav"));
    ASSERT_TRUE (wet.has_value());
    ASSERT_EQ (wet->channels.size(), 2u);
    ASSERT_GE (wet->getNumSamples(), impulse + 3 * delay + delay / 2) << "the tail holds three echoes";

    for (size_t channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto& samples = wet->channels[channel];

        EXPECT_GT (samples[(size_t) impulse], 0.4f) << "the dry impulse, at the level the mix leaves it";
        EXPECT_LT (peakOf (samples, impulse + 1, impulse + delay - 1), 1.0e-5f) << "nothing before the first echo";

        const auto echoes = findEchoes (samples, impulse, delay, 3);

        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (echoes[(size_t) k].position, impulse + (k + 1) * delay, 1) << "echo " << k + 1;

        // The low cut in the feedback path takes a little off every repeat.
        for (int k = 1; k < 3; ++k)
            EXPECT_NEAR (echoes[(size_t) k].level / echoes[(size_t) k - 1].level, c.feedback * 0.97, c.feedback * 0.04)
                << "echo " << k + 1 << " against echo " << k;
    }
}

// Delay times and feedback from the stand-in's factory programs (chosen by number) and
// parameters: Delay Time is skewed so that its middle is 400 ms; Feedback runs from 0
// to 95 %; with Tempo Sync on, the note value (1/8 unless the program says otherwise)
// at the tempo of the host's transport sets the time.
INSTANTIATE_TEST_SUITE_P (Delay, DelayRenderTest, ::testing::Values (
    EchoCase { "ClassicEchoAsLoaded",     {},                                       48000.0, 0.350, 0.35 },
    EchoCase { "ClassicEchoAt44100",      {},                                       44100.0, 0.350, 0.35 },
    EchoCase { "TempoWithoutSyncIgnored", { "--tempo", "90" },                      48000.0, 0.350, 0.35 },
    EchoCase { "Slapback",                { "--program", "1" },                     48000.0, 0.095, 0.10 },
    EchoCase { "DubSpace",                { "--program", "5" },                     48000.0, 0.600, 0.75 },
    EchoCase { "DelayTimeAtItsMiddle",    { "--set", "Delay Time=0.5" },            48000.0, 0.400, 0.35 },
    EchoCase { "FeedbackAtHalf",          { "--set", "Feedback=0.5" },              48000.0, 0.350, 0.475 },
    EchoCase { "SyncedEighthAt90Bpm",     { "--set", "Tempo Sync=1", "--tempo", "90" },  48000.0, 1.0 / 3.0, 0.35 },
    EchoCase { "SyncedEighthAt150Bpm",    { "--set", "Tempo Sync=1", "--tempo", "150" }, 48000.0, 0.200, 0.35 },
    EchoCase { "QuarterRepeatsAt100Bpm",  { "--program", "2", "--tempo", "100" },   48000.0, 0.600, 0.40 }),
    [] (const auto& testCase) { return testCase.param.name; });

//==============================================================================
using PingPongTest = HostToolTest;

TEST_F (PingPongTest, EchoesAlternateBetweenTheSidesStartingLeft)
{
    // "Ping-Pong Wide": eighths at 120 bpm, 55 % feedback.
    constexpr double rate = 48000.0;
    constexpr int impulse = (int) (impulseSeconds * rate), delay = 12000;

    const auto input = makeImpulse (rate, impulse, (int) (inputSeconds * rate));
    const auto result = renderImpulse (builtProductWith (StandIn::delay), input, "wet.wav", { "--program", "4", "--tempo", "120" });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto wet = readAudio (file ("wet.wav"));
    ASSERT_TRUE (wet.has_value());
    ASSERT_EQ (wet->channels.size(), 2u);

    const auto left = findEchoes (wet->channels[0], impulse, delay, 4);
    const auto right = findEchoes (wet->channels[1], impulse, delay, 4);

    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE ("echo " + std::to_string (k + 1));
        const auto& sounding = k % 2 == 0 ? left : right;
        const auto& silent = k % 2 == 0 ? right : left;

        EXPECT_NEAR (sounding[(size_t) k].position, impulse + (k + 1) * delay, 1);
        EXPECT_GT (sounding[(size_t) k].level, 0.01f);
        EXPECT_LT (silent[(size_t) k].level, sounding[(size_t) k].level * 0.01f);
    }
}

} // namespace
} // namespace endtoend
