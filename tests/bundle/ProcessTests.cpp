// Blocks of audio and MIDI on their way through a started plug-in.

#include "BundleTestSupport.h"

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

// The prepared setup, the buffers and the sample loop of the output check all use this one length,
// so changing it keeps them in step.
constexpr int blockSize = 512;
// A sample the plug-in never writes keeps this value and then fails the comparison, as long as the
// test signal itself stays away from 9.
constexpr float untouched = 9.0f;   // what the outputs hold before the plug-in writes them

class ProcessTest : public PluginTest
{
protected:
    // The buffers are laid out by the plug-in, so it has to exist first. A test that processes a
    // second block has to refill the outputs itself.
    void start()
    {
        createPlugin().startProcessing (Vst3Plugin::makeProcessSetup (44100.0, blockSize));
        buffers = plugin->createAudioBuffers (blockSize);
        fillWithTestSignal (*buffers, blockSize);
        buffers->fillOutputs (untouched);
    }

    /** Whether the main output holds gain times the main input, sample for sample. */
    ::testing::AssertionResult mainOutputIsMainInputTimes (float gain) const
    {
        // Bus 0 alone is looked at; other output buses may hold anything.
        for (int channel = 0; channel < buffers->getNumChannels (false, 0); ++channel)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // The expected sample is computed afresh instead of read from the input buffer, so
                // a plug-in that altered its input could not hide an error. With gain 0.5, a
                // signal sample of 0.4 has to come out as 0.2, give or take 0.000001.
                const auto expected = gain * testSignal (0, channel, i);
                const auto actual = buffers->getOutput (0, channel)[i];

                if (std::abs (actual - expected) > 1.0e-6f)
                    return ::testing::AssertionFailure() << "channel " << channel << " sample " << i
                                                         << ": " << actual << " instead of " << expected;
            }
        }

        return ::testing::AssertionSuccess();
    }

    // Null until start() has run; the output check dereferences it.
    std::unique_ptr<AudioBuffers> buffers;
};

TEST_P (ProcessTest, BlockComesBackUnchangedOrThroughTheWrappedPlugin)
{
    // Both cases expect the input unchanged at first: with nothing wrapped the audio is passed on,
    // and with the test plug-in its default gain gives the same result.
    const bool wrappedIsThere = GetParam().wrapped == Wrapped::testPlugin;
    start();

    ASSERT_EQ (plugin->process (*buffers, blockSize), kResultOk);
    EXPECT_TRUE (mainOutputIsMainInputTimes (1.0f));

    if (! wrappedIsThere)
        return;

    // The default test plug-in passes its input on; what it recorded shows the block
    // went through it, main input only (a side chain stays out of it).
    TestPluginBlockInfo block {};
    EXPECT_EQ (testPlugin().fn.tp_getLastBlock (&block), 1);
    EXPECT_EQ (block.numSamples, blockSize);
    EXPECT_EQ (block.precision, 32);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto recorded = testPlugin().getLastBlockInput (channel);
        // Stops the test before the loop if the recording has another length. The loop asserts
        // too, so a wrong signal gives one message and not one for each sample.
        ASSERT_EQ (recorded.size(), (size_t) TP_RECORDED_SAMPLES);

        for (size_t i = 0; i < recorded.size(); ++i)
            ASSERT_FLOAT_EQ ((float) recorded[i], testSignal (0, channel, (int) i)) << "channel " << channel << " sample " << i;
    }

    // A gain in the wrapped plug-in shows in the very next block.
    testPlugin().setGain (0.5f);
    // The outputs still hold the first block's result; marking them again makes a sample that this
    // block leaves out recognisable.
    buffers->fillOutputs (untouched);
    ASSERT_EQ (plugin->process (*buffers, blockSize), kResultOk);
    EXPECT_TRUE (mainOutputIsMainInputTimes (0.5f));
}

TEST_P (ProcessTest, EmptyBlockIsAccepted)
{
    start();

    // Hosts flush parameters with blocks of no samples.
    EXPECT_EQ (plugin->process (*buffers, 0), kResultOk);

    if (GetParam().wrapped == Wrapped::testPlugin)
    {
        TestPluginBlockInfo block {};
        testPlugin().fn.tp_getLastBlock (&block);
        EXPECT_EQ (block.numSamples, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Products, ProcessTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::missing, Wrapped::testPlugin })),
                          pluginCaseName);

//==============================================================================
class WrappedProcessTest : public ProcessTest {};

// These tests read what the test plug-in recorded, so they have a suite of their own that leaves
// out the case with nothing wrapped.
TEST_P (WrappedProcessTest, MidiNotesReachTheWrappedPluginAtTheirOffsets)
{
    start();

    auto events = makeHostObject<EventList>();
    // The velocity is normalised in VST 3: 100/127 has to arrive as the MIDI value 100.
    events->addNoteOn (10, 0, 60, 100.0f / 127.0f);
    // The channel becomes the low half of the status byte: note-off 0x80 on channel 2 gives 0x82,
    // as note-on 0x90 on channel 0 stays 0x90.
    events->addNoteOff (300, 2, 64, 0.0f);

    Vst3Plugin::Block block { blockSize };
    block.inputEvents = events;
    ASSERT_EQ (plugin->process (*buffers, block), kResultOk);

    const auto received = testPlugin().getMidiEvents();
    ASSERT_EQ (received.size(), 2u);

    EXPECT_EQ (received[0].type, 1);
    EXPECT_EQ (received[0].deltaFrames, 10);
    EXPECT_EQ (received[0].data[0], 0x90);
    EXPECT_EQ (received[0].data[1], 60);
    EXPECT_EQ (received[0].data[2], 100);

    EXPECT_EQ (received[1].deltaFrames, 300);
    EXPECT_EQ (received[1].data[0], 0x82);
    EXPECT_EQ (received[1].data[1], 64);
}

TEST_P (WrappedProcessTest, WrappedPluginReadsTheHostsTransport)
{
    constexpr int kVstPpqPosValid = 1 << 9, kVstTempoValid = 1 << 10, kVstTransportPlaying = 1 << 1;
    // Set before start(), so the one block processed below already asks for the time.
    testPlugin().fn.tp_setTimeRequestInProcess (1, kVstPpqPosValid | kVstTempoValid);
    start();

    auto& context = plugin->getProcessContext();
    context.state |= Vst::ProcessContext::kPlaying;
    context.tempo = 133.0;
    // The values are independent on purpose: 88200 samples at 44100 Hz are 2 seconds, which at 133
    // beats per minute would be about 4.43 quarter notes. A position of 8.5 can therefore only be
    // the host's own musical time handed through, not one worked out from the samples.
    context.projectTimeSamples = 88200;
    context.projectTimeMusic = 8.5;

    ASSERT_EQ (plugin->process (*buffers, blockSize), kResultOk);

    TestPluginTimeInfo time {};
    ASSERT_GE (testPlugin().fn.tp_getLastTimeInfo (&time), 1);
    ASSERT_TRUE (time.answered);
    EXPECT_DOUBLE_EQ (time.tempo, 133.0);
    EXPECT_DOUBLE_EQ (time.samplePos, 88200.0);
    EXPECT_DOUBLE_EQ (time.ppqPos, 8.5);
    EXPECT_DOUBLE_EQ (time.sampleRate, 44100.0);
    EXPECT_NE (time.flags & kVstTransportPlaying, 0);
}

INSTANTIATE_TEST_SUITE_P (Products, WrappedProcessTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
