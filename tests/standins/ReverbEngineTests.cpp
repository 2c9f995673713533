/*
 * Runs the reverb engine directly on generated impulses and noise and measures what comes out: how
 * fast it decays, how it treats highs, width, pre-delay and freeze, and whether it stays finite. A
 * test builds its settings with reverbOnly, hands them to the engine before preparing it, and
 * processes a Stereo signal in place, so the input is gone afterwards unless it was copied. Levels
 * are compared between time windows of the output, with seconds turned into sample positions at
 * the one shared rate of 48 kHz.
 */
#include "ReverbEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using StandInDsp::ReverbEngine;
using StandInDsp::ReverbSettings;

namespace
{

constexpr double sampleRate = 48000.0;

struct Stereo
{
    // The right channel is copied from the left, which relies on left being declared first, as
    // members are initialised in the order of their declaration.
    explicit Stereo (double seconds) : left ((size_t) (seconds * sampleRate), 0.0f), right (left) {}
    std::vector<float> left, right;
};

// Full mix and no pre-delay: the output holds no dry signal, and times measured in it count from
// the input itself.
ReverbSettings reverbOnly (float size, float damping = 0.4f)
{
    ReverbSettings settings;
    settings.size = size;
    settings.damping = damping;
    settings.mix = 1.0f;
    settings.preDelaySeconds = 0.0;
    return settings;
}

// GoogleTest builds a new fixture for each test, so no test inherits the engine state of another.
struct Fixture : public testing::Test
{
    void prepare (const ReverbSettings& settings)
    {
        engine.setSettings (settings);
        engine.prepare (sampleRate);
    }

    void process (Stereo& signal, double fromSeconds = 0.0)
    {
        const auto size = signal.left.size();

        // The last block may be shorter: one second is 93 blocks of 512 and one of 384. The
        // template argument is needed because 512 is an int and size - i a size_t.
        for (auto i = (size_t) (fromSeconds * sampleRate); i < size; i += 512)
            engine.process (signal.left.data() + i, signal.right.data() + i, (int) std::min<size_t> (512, size - i));
    }

    ReverbEngine engine;
};

Stereo impulse (double seconds)
{
    Stereo signal (seconds);
    signal.left[0] = signal.right[0] = 1.0f;
    return signal;
}

// Overwrites the range instead of adding to what is there. The fixed seed makes equal calls give
// equal noise, which the freeze test relies on; the two channels draw different values.
void addNoise (Stereo& signal, double fromSeconds, double toSeconds, unsigned seed = 3)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (auto i = (size_t) (fromSeconds * sampleRate); i < (size_t) (toSeconds * sampleRate); ++i)
    {
        signal.left[i] = noise (random);
        signal.right[i] = noise (random);
    }
}

// Energy of both channels from one time to another, in dB.
double levelDb (const Stereo& signal, double fromSeconds, double toSeconds)
{
    // Keeps the logarithm finite when the window is silent.
    double sum = 1.0e-30;

    for (auto i = (size_t) (fromSeconds * sampleRate); i < (size_t) (toSeconds * sampleRate); ++i)
        sum += (double) signal.left[i] * signal.left[i] + (double) signal.right[i] * signal.right[i];

    // Divided by the length of the window in samples, so windows of different lengths can be
    // compared.
    return 10.0 * std::log10 (sum / ((toSeconds - fromSeconds) * sampleRate));
}

//==============================================================================
using ReverbTail = Fixture;

TEST_F (ReverbTail, EnergyFallsSteadilyAfterAnImpulse)
{
    prepare (reverbOnly (0.5f));
    auto signal = impulse (4.0);
    process (signal);

    // Once the network is dense (after 0.1 s), every quarter second is quieter than the last.
    auto previous = levelDb (signal, 0.1, 0.35);

    // Each window starts where the previous one ended, the first at 0.35 s and the last at 3.6 s,
    // and must be at least 1 dB quieter.
    for (double t = 0.35; t + 0.25 <= 4.0; t += 0.25)
    {
        const auto level = levelDb (signal, t, t + 0.25);
        EXPECT_LT (level, previous - 1.0) << "at " << t << " s";
        previous = level;
    }
}

// The tail that the engine reports is the time its output really takes to fall by 60 dB.
class ReverbDecay : public Fixture, public testing::WithParamInterface<float> {};

TEST_P (ReverbDecay, MeasuredDecayMatchesTheReportedTail)
{
    // No damping, since it makes the highs die sooner and the measured fall would then depend on
    // more than the size.
    prepare (reverbOnly (GetParam(), 0.0f));
    const auto tail = engine.getTailSeconds();
    // The later window ends at 0.7 of the tail; the extra 0.1 s keeps it inside the signal.
    auto signal = impulse (tail * 0.7 + 0.1);
    process (signal);

    // Fall between two windows a tenth of the tail long, 0.4 of the tail apart.
    const auto window = tail * 0.1;
    const auto fall = levelDb (signal, tail * 0.2, tail * 0.2 + window) - levelDb (signal, tail * 0.6, tail * 0.6 + window);
    // A fall of 60 dB over the whole tail means 24 dB over 0.4 of it, give or take 3.6 dB. For a
    // tail of 2 s the windows are 0.4 to 0.6 s and 1.2 to 1.4 s.
    EXPECT_NEAR (fall, 60.0 * 0.4, 60.0 * 0.4 * 0.15) << "tail " << tail << " s";
}

INSTANTIATE_TEST_SUITE_P (Sizes, ReverbDecay, testing::Values (0.0f, 0.3f, 0.6f, 1.0f));

TEST (ReverbEngine, LargerRoomsDecayLonger)
{
    // Starting from zero also makes the smallest room prove that its decay is positive.
    double previous = 0.0;

    for (const auto size : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        const auto decay = ReverbEngine::decaySeconds (size);
        EXPECT_GT (decay, previous) << size;
        previous = decay;
    }

    EXPECT_GE (ReverbEngine::decaySeconds (0.5f), 1.0);
    EXPECT_LE (ReverbEngine::decaySeconds (1.0f), 20.0);
}

TEST_F (ReverbTail, DampingMakesTheHighsDieFirst)
{
    // Energy above and below ~2 kHz, roughly: a first difference keeps the highs, a
    // running sum the lows.
    auto highToLowRatioDb = [] (const std::vector<float>& x, size_t from, size_t to)
    {
        // Both sums run over the same samples, so the overall fading cancels out of their ratio
        // and only the change in tone remains. The range must not start at 0, because x[i - 1] is
        // read.
        double high = 1.0e-30, low = 1.0e-30, sum = 0.0;

        for (auto i = from; i < to; ++i)
        {
            const auto d = x[i] - x[i - 1];
            sum = 0.9 * sum + x[i];
            high += d * d;
            low += sum * sum;
        }

        return 10.0 * std::log10 (high / low);
    };

    prepare (reverbOnly (0.6f, 0.8f));
    auto signal = impulse (2.0);
    process (signal);

    // 0.1 to 0.3 s against 1.2 to 1.4 s; the highs must lose at least 6 dB more than the lows in
    // between.
    const auto early = highToLowRatioDb (signal.left, 4800, 14400);
    const auto late  = highToLowRatioDb (signal.left, 57600, 67200);
    EXPECT_LT (late, early - 6.0);
}

TEST_F (ReverbTail, PreDelayHoldsTheReverbBack)
{
    auto settings = reverbOnly (0.5f);
    settings.preDelaySeconds = 0.1;
    prepare (settings);
    auto signal = impulse (0.5);
    process (signal);

    // If no sample passes the threshold this is the length of the signal, 24000, and the upper
    // bound of 9600 fails.
    const auto first = (size_t) (std::find_if (signal.left.begin(), signal.left.end(),
                                                [] (float x) { return std::abs (x) > 1.0e-6f; })
                                 - signal.left.begin());
    EXPECT_GE (first, (size_t) (0.1 * sampleRate));
    EXPECT_LT (first, (size_t) (0.2 * sampleRate));
}

TEST_F (ReverbTail, FreezeHoldsTheSoundAndShutsTheInputOut)
{
    prepare (reverbOnly (0.3f));

    // Noise for half a second, then freeze; once the input has faded out (the freeze
    // fades it within 0.3 s), loud noise in one run and silence in the other.
    Stereo quiet (3.5), loud (3.5);
    // The same seed gives both runs the same sound to freeze; they differ only from 0.8 s on.
    addNoise (quiet, 0.0, 0.5);
    addNoise (loud, 0.0, 0.5);
    addNoise (loud, 0.8, 3.5, 11);

    for (auto* signal : { &quiet, &loud })
    {
        // One engine serves both runs, which are compared sample by sample. Without this the
        // second would start with freeze still on from the first.
        engine.setSettings (reverbOnly (0.3f));
        engine.reset();

        // Blocks of 480 make a block start exactly at 0.5 s, 50 * 480 = 24000, so the comparison
        // below is met; blocks of 512 would step over it. They also divide the 168000 samples
        // evenly, so no block is short.
        for (size_t i = 0; i < signal->left.size(); i += 480)
        {
            if (i == (size_t) (0.5 * sampleRate))
            {
                auto frozen = reverbOnly (0.3f);
                frozen.freeze = true;
                engine.setSettings (frozen);
            }

            engine.process (signal->left.data() + i, signal->right.data() + i, 480);
        }
    }

    // Unfrozen, a 0.3 size room would have fallen by far more than 60 dB in 2.5 s.
    EXPECT_NEAR (levelDb (quiet, 3.0, 3.5), levelDb (quiet, 0.8, 1.3), 1.0);

    // Nothing of the later input got in.
    for (auto i = (size_t) (0.8 * sampleRate); i < quiet.left.size(); ++i)
        ASSERT_NEAR (quiet.left[i], loud.left[i], 1.0e-4f) << "at sample " << i;
}

TEST_F (ReverbTail, WidthNarrowsTheReverbToMono)
{
    for (const auto width : { 0.0f, 1.0f })
    {
        auto settings = reverbOnly (0.5f);
        settings.width = width;
        prepare (settings);
        Stereo signal (1.0);
        addNoise (signal, 0.0, 1.0);
        process (signal);

        // The correlation is 1 when both channels are equal and near 0 when they are unrelated,
        // whatever their level. The first 0.3 s are left out while the reverb builds up.
        double product = 0.0, left = 0.0, right = 0.0;

        for (auto i = (size_t) (0.3 * sampleRate); i < signal.left.size(); ++i)
        {
            product += (double) signal.left[i] * signal.right[i];
            left += (double) signal.left[i] * signal.left[i];
            right += (double) signal.right[i] * signal.right[i];
        }

        const auto correlation = product / std::sqrt (left * right);

        if (width == 0.0f)
            EXPECT_NEAR (correlation, 1.0, 1.0e-6);
        else
            EXPECT_LT (std::abs (correlation), 0.5);
    }
}

TEST_F (ReverbTail, DryMixPassesTheInputUntouched)
{
    auto settings = reverbOnly (0.5f);
    settings.mix = 0.0f;
    prepare (settings);
    Stereo signal (0.5);
    addNoise (signal, 0.0, 0.5);
    // Processing overwrites the signal, so the input is copied first. The comparison is exact:
    // even a rounding error in the dry path would fail.
    const auto input = signal;
    process (signal);

    EXPECT_EQ (signal.left, input.left);
    EXPECT_EQ (signal.right, input.right);
}

TEST_F (ReverbTail, RateOfZeroFallsBackToADefaultRate)
{
    // Calls the engine directly, since the fixture's prepare passes the fixed 48 kHz.
    engine.setSettings (reverbOnly (0.5f));
    engine.prepare (0.0);
    auto signal = impulse (1.0);
    process (signal);

    for (const auto sample : signal.left)
        ASSERT_TRUE (std::isfinite (sample));

    // Silence would pass the check for finite samples too, so the reverb must also be heard.
    EXPECT_GT (levelDb (signal, 0.05, 0.5), -80.0);
}

TEST_F (ReverbTail, LargestUndampedRoomStaysBounded)
{
    prepare (reverbOnly (1.0f, 0.0f));
    // Ten seconds of noise without a pause keep feeding the longest decay, where a loop gain that
    // is too high would build up. The limit of 10 is twenty times the peak of the input.
    Stereo signal (10.0);
    addNoise (signal, 0.0, 10.0);
    process (signal);

    for (const auto sample : signal.left)
        ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) < 10.0f) << sample;
}

} // namespace
