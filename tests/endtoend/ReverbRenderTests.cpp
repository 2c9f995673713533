// The reverb stand-in through its adapter, rendered by vst3-host: an impulse comes out as
// itself, then silence for the pre-delay, then a reverb that dies away over the decay
// time the room's size sets; the render runs on for the tail the plug-in reports.

#include "HostToolSupport.h"
#include "Signals.h"

#include <cmath>
#include <regex>

namespace endtoend
{
namespace
{

// The impulse comes a second into the input, when the glides from the settings the
// stand-in loaded with to those of the test are over.
constexpr double rate = 48000.0;
constexpr int impulse = 48000, inputLength = 72000;
constexpr int window = (int) (0.1 * rate);

struct TailCase
{
    std::string name;
    std::vector<std::string> options;
    double preDelaySeconds;
    double size;
};

void PrintTo (const TailCase& c, std::ostream* os)     { *os << c.name; }

/** The stand-in's decay time for a room size: 0.3 s for the smallest room to 9 s for
    the largest, evenly in ratio; the tail it reports adds the pre-delay.
*/
double decaySeconds (double size)
{
    return 0.3 * std::pow (30.0, size);
}

/** The slope of the least-squares line through values taken every `spacing` apart. */
double fitSlope (const std::vector<double>& values, double spacing)
{
    const auto n = (double) values.size();
    double sumX = 0.0, sumY = 0.0, sumXY = 0.0, sumXX = 0.0;

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto x = (double) i * spacing;
        sumX += x;
        sumY += values[i];
        sumXY += x * values[i];
        sumXX += x * x;
    }

    return (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
}

class ReverbRenderTest : public HostToolTest, public ::testing::WithParamInterface<TailCase>
{
};

TEST_P (ReverbRenderTest, TheTailBeginsAfterThePreDelayAndDiesAway)
{
    const auto& c = GetParam();
    const auto result = renderImpulse (builtProductWith (StandIn::reverb), makeImpulse (rate, impulse, inputLength), "wet.wav", c.options);
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    // The tail JUCE's VST3 wrapper reports is a whole number of samples.
    const auto tail = (c.preDelaySeconds + decaySeconds (c.size)) * rate;
    std::smatch counts;
    ASSERT_TRUE (std::regex_search (result.out, counts, std::regex (R"((\d+) samples \((\d+) of input, (\d+) of tail\))")))
        << result.out;
    EXPECT_EQ (std::stoi (counts[2]), inputLength);
    EXPECT_NEAR (std::stoi (counts[3]), tail, 1.0);

    const auto wet = readAudio (file ("wet.wav"));
    ASSERT_TRUE (wet.has_value());
    ASSERT_EQ (wet->channels.size(), 2u);
    ASSERT_EQ (wet->getNumSamples(), std::stoi (counts[1]));

    const auto reverbStart = impulse + (int) std::lround (c.preDelaySeconds * rate);
    const auto end = wet->getNumSamples();

    for (size_t channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto& samples = wet->channels[channel];

        EXPECT_GT (samples[(size_t) impulse], 0.5f) << "the dry impulse";
        EXPECT_LT (peakOf (samples, impulse + 1, reverbStart), 1.0e-6f) << "nothing of the reverb before the pre-delay";
        EXPECT_GT (peakOf (samples, reverbStart, reverbStart + window), 1.0e-3f) << "the reverb right after it";

        // Once its echoes have built up, after a tenth of a second, every tenth is
        // quieter than the one before.
        std::vector<double> levels;

        for (int from = reverbStart + window; from + window <= end; from += window)
            levels.push_back (rmsDecibels (samples, from, from + window));

        ASSERT_GE (levels.size(), 3u);

        for (size_t i = 1; i < levels.size(); ++i)
            EXPECT_LT (levels[i], levels[i - 1]) << "tenth " << i << " of " << ::testing::PrintToString (levels);

        // Along a straight line in dB, 60 dB in the decay time the size sets, or a little
        // less (damping takes the highs down faster); by the end of the tail it has gone.
        const auto slope = fitSlope (levels, 0.1);
        EXPECT_NEAR (-60.0 / slope, decaySeconds (c.size) * 0.92, decaySeconds (c.size) * 0.1)
            << "dB per second: " << slope << ", tenths: " << ::testing::PrintToString (levels);
        EXPECT_LT (levels.back(), levels.front() - 60.0);
    }
}

// Size and Pre-Delay run from 0 to 100 % and from 0 to 250 ms; the stand-in loads with
// 50 % and 20 ms.
INSTANTIATE_TEST_SUITE_P (Reverb, ReverbRenderTest, ::testing::Values (
    TailCase { "AsLoaded",           {},                                                  0.020, 0.5 },
    TailCase { "SmallRoom",          { "--set", "Size=0.1" },                             0.020, 0.1 },
    TailCase { "LargeRoomLateStart", { "--set", "Size=0.8", "--set", "Pre-Delay=0.4" },   0.100, 0.8 }),
    [] (const auto& testCase) { return testCase.param.name; });

} // namespace
} // namespace endtoend
