// What the stand-ins sound like through a host: the delay's echo where its time says,
// following the host's tempo when synced, and the reverb's tail as long as it reports.

#include "HostedStandIn.h"

#include <gtest/gtest.h>

namespace
{

// Index of the loudest sample of a channel.
int peakIndex (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* samples = buffer.getReadPointer (channel);
    return (int) (std::max_element (samples, samples + buffer.getNumSamples(),
                                    [] (float a, float b) { return std::abs (a) < std::abs (b); }) - samples);
}

void makeEchoesOnly (juce::AudioPluginInstance& delay)
{
    setParameterByText (delay, "Feedback", "0.0 %");
    setParameterByText (delay, "Mix", "100 %");
}

//==============================================================================
struct EchoCase { double sampleRate; const char* delayText; int expectedSample; };

void PrintTo (const EchoCase& c, std::ostream* out)    { *out << c.delayText << " at " << c.sampleRate << " Hz"; }

class DelayEcho : public testing::TestWithParam<EchoCase> {};

TEST_P (DelayEcho, ImpulseEchoesAtTheDelayTime)
{
    const auto [sampleRate, delayText, expected] = GetParam();
    auto delay = loadStandIn (delayProduct(), sampleRate);
    ASSERT_NE (delay, nullptr);

    makeEchoesOnly (*delay);
    setParameterByText (*delay, "Delay Time", delayText);
    restartProcessing (*delay, sampleRate);   // starts with the new time, not gliding to it

    const auto output = render (*delay, stereoImpulse (expected * 2));

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (peakIndex (output, channel), expected) << delayText;
        // A typed time may lie a hair off the whole sample, which interpolation spreads.
        EXPECT_NEAR (output.getSample (channel, expected), 1.0f, 0.01f) << delayText;
        EXPECT_LT (output.getMagnitude (channel, 0, expected - 1), 1.0e-3f) << "nothing before the echo";
    }
}

INSTANTIATE_TEST_SUITE_P (Times, DelayEcho, testing::Values (EchoCase { 48000.0, "250 ms",  12000 },
                                                              EchoCase { 44100.0, "100 ms",  4410 },
                                                              EchoCase { 48000.0, "1000 ms", 48000 },
                                                              EchoCase { 96000.0, "35 ms",   3360 }));

//==============================================================================
struct SyncCase { double bpm; const char* note; int expectedSample; };

void PrintTo (const SyncCase& c, std::ostream* out)    { *out << c.note << " at " << c.bpm << " bpm"; }

class DelayTempoSync : public testing::TestWithParam<SyncCase> {};

// The tempo comes from the host's play head, through JUCE's VST 2 time info.
TEST_P (DelayTempoSync, EchoFollowsTheHostTempo)
{
    const auto [bpm, note, expected] = GetParam();
    auto delay = loadStandIn (delayProduct());
    ASSERT_NE (delay, nullptr);

    FixedTempoPlayHead playHead (bpm);
    delay->setPlayHead (&playHead);
    makeEchoesOnly (*delay);
    setParameterByText (*delay, "Delay Time", "700 ms");
    setParameterByText (*delay, "Tempo Sync", "On");
    setParameterByText (*delay, "Note Value", note);

    // One block to learn the tempo, then a fresh start at that delay time.
    render (*delay, juce::AudioBuffer<float> (2, 512));
    restartProcessing (*delay);
    const auto output = render (*delay, stereoImpulse (expected * 2));

    EXPECT_EQ (peakIndex (output, 0), expected) << note << " at " << bpm << " bpm";
    EXPECT_NEAR (output.getSample (0, expected), 1.0f, 0.01f);
    delay->setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Tempi, DelayTempoSync, testing::Values (SyncCase { 120.0, "1/8",  12000 },
                                                                   SyncCase { 120.0, "1/4",  24000 },
                                                                   SyncCase {  90.0, "1/4",  32000 },
                                                                   SyncCase { 100.0, "1/8.", 21600 },
                                                                   SyncCase { 150.0, "1/16T", 3200 }));

TEST (DelayTempoSync, OffUsesTheDelayTimeWhateverTheTempo)
{
    auto delay = loadStandIn (delayProduct());
    ASSERT_NE (delay, nullptr);

    FixedTempoPlayHead playHead (90.0);
    delay->setPlayHead (&playHead);
    makeEchoesOnly (*delay);
    setParameterByText (*delay, "Delay Time", "250 ms");
    setParameterByText (*delay, "Note Value", "1/4");
    restartProcessing (*delay);

    EXPECT_EQ (peakIndex (render (*delay, stereoImpulse (36000)), 0), 12000);
    delay->setPlayHead (nullptr);
}

TEST (DelayPingPong, RepeatsAlternateBetweenTheSides)
{
    auto delay = loadStandIn (delayProduct());
    ASSERT_NE (delay, nullptr);

    setParameterByText (*delay, "Delay Time", "100 ms");
    setParameterByText (*delay, "Feedback", "50 %");
    setParameterByText (*delay, "Mix", "100 %");
    setParameterByText (*delay, "Ping-Pong", "On");
    restartProcessing (*delay);

    const auto output = render (*delay, stereoImpulse (20000));
    EXPECT_GT (output.getSample (0, 4800), 0.9f);
    EXPECT_NEAR (output.getSample (1, 4800), 0.0f, 1.0e-3f);
    EXPECT_GT (output.getSample (1, 9600), 0.4f);
    EXPECT_NEAR (output.getSample (0, 9600), 0.0f, 1.0e-3f);
}

TEST (DelayTail, ReportedTailCoversTheRepeats)
{
    auto delay = loadStandIn (delayProduct());
    ASSERT_NE (delay, nullptr);

    setParameterByText (*delay, "Delay Time", "500 ms");
    setParameterByText (*delay, "Feedback", "50 %");

    // Ten repeats of half a second fall by 60 dB at a feedback of one half.
    EXPECT_NEAR (delay->getTailLengthSeconds(), 5.5, 0.01);
}

//==============================================================================
double energyDb (const juce::AudioBuffer<float>& buffer, double fromSeconds, double toSeconds, double sampleRate = 48000.0)
{
    const auto start = (int) (fromSeconds * sampleRate);
    const auto length = (int) ((toSeconds - fromSeconds) * sampleRate);
    double sum = 1.0e-30;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    return 10.0 * std::log10 (sum / length);
}

TEST (ReverbTail, ReportsAFiniteTailThatGrowsWithTheSize)
{
    auto reverb = loadStandIn (reverbProduct());
    ASSERT_NE (reverb, nullptr);

    double previous = 0.0;

    for (const auto* size : { "0.0 %", "25 %", "50 %", "75 %", "100 %" })
    {
        setParameterByText (*reverb, "Size", size);
        const auto tail = reverb->getTailLengthSeconds();

        EXPECT_GT (tail, previous) << size;
        EXPECT_LT (tail, 30.0) << size;
        previous = tail;
    }

    setParameterByText (*reverb, "Size", "50 %");
    EXPECT_GT (reverb->getTailLengthSeconds(), 1.0);
}

// After an impulse the reverb's energy keeps falling, and by the end of the tail it
// reports it has fallen by 60 dB or more.
TEST (ReverbTail, ImpulseDecaysWithinTheReportedTail)
{
    auto reverb = loadStandIn (reverbProduct());
    ASSERT_NE (reverb, nullptr);

    setParameterByText (*reverb, "Mix", "100 %");
    setParameterByText (*reverb, "Pre-Delay", "0.0 ms");
    restartProcessing (*reverb);

    const auto tail = reverb->getTailLengthSeconds();
    ASSERT_GT (tail, 0.5);
    const auto output = render (*reverb, stereoImpulse ((int) ((tail + 0.5) * 48000.0)));

    const auto early = energyDb (output, 0.05, 0.15);
    auto previous = early;

    for (double t = 0.15; t + 0.1 <= tail; t += 0.1)
    {
        const auto level = energyDb (output, t, t + 0.1);
        EXPECT_LT (level, previous) << "at " << t << " s";
        previous = level;
    }

    EXPECT_LT (energyDb (output, tail - 0.1, tail), early - 55.0);
}

TEST (ReverbFreeze, HoldsTheReverb)
{
    auto reverb = loadStandIn (reverbProduct());
    ASSERT_NE (reverb, nullptr);

    setParameterByText (*reverb, "Size", "20 %");
    setParameterByText (*reverb, "Mix", "100 %");
    restartProcessing (*reverb);

    juce::AudioBuffer<float> noise (2, 24000);
    juce::Random random (9);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (channel, i, random.nextFloat() - 0.5f);

    render (*reverb, noise);
    setParameterByText (*reverb, "Freeze", "On");
    const auto held = render (*reverb, juce::AudioBuffer<float> (2, 48000 * 3));

    // Unfrozen, this small room would be 60 dB down within a second.
    EXPECT_NEAR (energyDb (held, 2.5, 3.0), energyDb (held, 0.5, 1.0), 1.5);
    EXPECT_GT (energyDb (held, 2.5, 3.0), -40.0);
}

} // namespace
