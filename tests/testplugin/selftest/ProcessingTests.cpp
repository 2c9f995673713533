#include "SelfTestHost.h"

#include <cstring>

using namespace selftest;

namespace
{
    /** Channel buffers with a known ramp in each input channel. */
    template <typename Sample>
    struct Buffers
    {
        Buffers (int numIns, int numOuts, int numSamples)
            : inputs ((size_t) numIns, std::vector<Sample> ((size_t) numSamples)),
              outputs ((size_t) numOuts, std::vector<Sample> ((size_t) numSamples, (Sample) 9))
        {
            for (size_t c = 0; c < inputs.size(); ++c)
                for (size_t s = 0; s < inputs[c].size(); ++s)
                    inputs[c][s] = (Sample) ((double) (c + 1) * 0.001 * (double) s);

            for (auto& ch : inputs)  inputPointers.push_back (ch.data());
            for (auto& ch : outputs) outputPointers.push_back (ch.data());
        }

        std::vector<std::vector<Sample>> inputs, outputs;
        std::vector<Sample*> inputPointers, outputPointers;
    };

    class ProcessingTests : public TestPluginFixture
    {
    protected:
        std::vector<double> recordedInput (int channel)   { return control.getLastBlockInput (channel); }
    };

    /** A VstEvents list with room for its events, whichever header is used. */
    struct EventList
    {
        explicit EventList (std::vector<VstMidiEvent> eventsToSend)
            : events (std::move (eventsToSend)),
              storage (sizeof (VstEvents) + events.size() * sizeof (VstEvent*), 0)
        {
            get()->numEvents = (int) events.size();

            for (size_t i = 0; i < events.size(); ++i)
                get()->events[i] = reinterpret_cast<VstEvent*> (&events[i]);
        }

        VstEvents* get()    { return reinterpret_cast<VstEvents*> (storage.data()); }

        std::vector<VstMidiEvent> events;
        std::vector<uint8_t> storage;
    };

    VstMidiEvent makeEvent (int type, int deltaFrames, std::vector<uint8_t> data)
    {
        VstMidiEvent event;
        std::memset (&event, 0, sizeof (event));
        event.type = (decltype (event.type)) type;
        event.byteSize = (int) sizeof (VstMidiEvent);
        event.deltaFrames = deltaFrames;
        for (size_t i = 0; i < data.size() && i < 4; ++i)
            event.midiData[i] = (decltype (event.midiData[0])) data[i];

        return event;
    }
}

TEST_F (ProcessingTests, DefaultPassesAudioThroughInPlaceAndOutOfPlace)
{
    createEffect();
    Buffers<float> buffers (2, 2, 32);

    effect->processReplacing (effect, buffers.inputPointers.data(), buffers.outputPointers.data(), 32);
    EXPECT_EQ (buffers.outputs, buffers.inputs);

    const auto original = buffers.inputs;
    effect->processReplacing (effect, buffers.inputPointers.data(), buffers.inputPointers.data(), 32);
    EXPECT_EQ (buffers.inputs, original);
}

TEST_F (ProcessingTests, GainAndOffsetTransformEveryOutput)
{
    struct Case { float gain, offset; };
    const Case cases[] = { { 0.5f, 0.0f }, { 1.0f, 0.25f }, { -2.0f, 0.125f } };

    createEffect();

    for (auto& c : cases)
    {
        control.setGain (c.gain);
        control.setDcOffset (c.offset);
        Buffers<float> buffers (2, 2, 16);
        effect->processReplacing (effect, buffers.inputPointers.data(), buffers.outputPointers.data(), 16);

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t s = 0; s < 16; ++s)
                ASSERT_FLOAT_EQ (buffers.outputs[ch][s], buffers.inputs[ch][s] * c.gain + c.offset)
                    << "gain " << c.gain << " channel " << ch << " sample " << s;
    }
}

TEST_F (ProcessingTests, OutputsWithoutAnInputCarryOnlyTheOffset)
{
    control.setChannelCounts (1, 2);
    control.setDcOffset (0.5f);
    createEffect();
    Buffers<float> buffers (1, 2, 8);

    effect->processReplacing (effect, buffers.inputPointers.data(), buffers.outputPointers.data(), 8);
    EXPECT_EQ (buffers.outputs[1], std::vector<float> (8, 0.5f));
    EXPECT_FLOAT_EQ (buffers.outputs[0][4], buffers.inputs[0][4] + 0.5f);
}

TEST_F (ProcessingTests, TheLastBlocksInputIsRecordedBeforeProcessing)
{
    control.setGain (0.0f);
    createEffect();
    Buffers<float> buffers (2, 2, 100);
    buffers.inputs[1] = buffers.inputs[0];

    // In place, so that the input is overwritten by the processing.
    effect->processReplacing (effect, buffers.inputPointers.data(), buffers.inputPointers.data(), 100);

    TestPluginBlockInfo info {};
    EXPECT_EQ (control.fn.tp_getLastBlock (&info), 1);
    EXPECT_EQ (info.effectId, 1);
    EXPECT_EQ (info.numSamples, 100);
    EXPECT_EQ (info.precision, 32);
    EXPECT_EQ (info.numInputChannels, 2);
    EXPECT_EQ (info.recordedSamples, TP_RECORDED_SAMPLES);

    const auto left = recordedInput (0);
    ASSERT_EQ (left.size(), (size_t) TP_RECORDED_SAMPLES);
    EXPECT_EQ (left[10], (double) (float) (0.001 * 10.0));
    EXPECT_EQ (recordedInput (1), left);
    EXPECT_TRUE (recordedInput (2).empty());
    EXPECT_EQ (buffers.inputs[0][10], 0.0f) << "gain 0 cleared the buffer afterwards";
}

TEST_F (ProcessingTests, DoublePrecisionAndAccumulatingCalls)
{
    control.setCanDoubleReplacing (true);
    control.setGain (2.0f);
    createEffect();
    EXPECT_EQ ((int) effect->flags & (1 << 12), 1 << 12);
    EXPECT_EQ (dispatch (vst2opcodes::effSetProcessPrecision, 0, 1), 1);

    Buffers<double> doubles (2, 2, 8);
    effect->processDoubleReplacing (effect, doubles.inputPointers.data(), doubles.outputPointers.data(), 8);
    EXPECT_EQ (doubles.outputs[1][3], doubles.inputs[1][3] * 2.0);

    TestPluginBlockInfo info {};
    control.fn.tp_getLastBlock (&info);
    EXPECT_EQ (info.precision, 64);
    EXPECT_EQ (recordedInput (1)[3], doubles.inputs[1][3]);

    Buffers<float> floats (2, 2, 8);
    effect->process (effect, floats.inputPointers.data(), floats.outputPointers.data(), 8);
    EXPECT_FLOAT_EQ (floats.outputs[0][5], 9.0f + floats.inputs[0][5] * 2.0f) << "process adds to the output";
    control.fn.tp_getLastBlock (&info);
    EXPECT_EQ (info.accumulating, 1);

    const auto log = control.getLog();
    EXPECT_EQ (log[log.size() - 2], "[1] processDoubleReplacing samples=8");
    EXPECT_EQ (log.back(), "[1] process samples=8");
}

TEST_F (ProcessingTests, MidiEventsAreCountedAndRecorded)
{
    createEffect();
    EventList list ({ makeEvent (1, 0, { 0x90, 60, 100 }), makeEvent (1, 17, { 0xb0, 7, 64 }), makeEvent (6, 3, {}) });

    EXPECT_EQ (dispatch (vst2opcodes::effProcessEvents, 0, 0, list.get()), 1);
    EXPECT_EQ (control.getLog().back(), "[1] effProcessEvents(25) index=0 value=0 opt=0 events=3");

    const auto events = control.getMidiEvents();
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (control.fn.tp_getMidiEventCount(), 3);
    EXPECT_EQ (events[0].type, 1);
    EXPECT_EQ (events[0].data[0], 0x90);
    EXPECT_EQ (events[0].data[1], 60);
    EXPECT_EQ (events[0].data[2], 100);
    EXPECT_EQ (events[1].deltaFrames, 17);
    EXPECT_EQ (events[1].data[0], 0xb0);
    EXPECT_EQ (events[2].type, 6);
    EXPECT_EQ (events[2].data[0], 0) << "a SysEx event has no MIDI bytes";

    control.clearRecords();
    EXPECT_EQ (control.fn.tp_getMidiEventCount(), 0);
}

TEST_F (ProcessingTests, EachBlockCanAskForTimeInfo)
{
    createEffect();
    control.fn.tp_setTimeRequestInProcess (1, 1 << 9);
    Buffers<float> buffers (2, 2, 4);

    for (int i = 0; i < 3; ++i)
        effect->processReplacing (effect, buffers.inputPointers.data(), buffers.outputPointers.data(), 4);

    auto calls = host.getCalls (vst2opcodes::audioMasterGetTime);
    ASSERT_EQ (calls.size(), 3u);
    EXPECT_EQ (calls[0].value, 1 << 9);

    TestPluginTimeInfo info {};
    EXPECT_EQ (control.fn.tp_getLastTimeInfo (&info), 3);
    EXPECT_EQ (info.ppqPos, 2.5);

    control.setLogCategory (TP_LOG_PROCESS, false);
    control.clearLog();
    effect->processReplacing (effect, buffers.inputPointers.data(), buffers.outputPointers.data(), 4);
    EXPECT_TRUE (control.getLog().empty()) << "the time request belongs to the process category";
}

TEST_F (ProcessingTests, SetupCallsAreReflectedInTheEffectState)
{
    createEffect();
    dispatch (vst2opcodes::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch (vst2opcodes::effSetBlockSize, 0, 256);
    dispatch (vst2opcodes::effMainsChanged, 0, 1);
    dispatch (vst2opcodes::effStartProcess);

    auto state = control.getEffectState();
    EXPECT_EQ (state.sampleRate, 44100.0f);
    EXPECT_EQ (state.blockSize, 256);
    EXPECT_EQ (state.mainsOn, 1);
    EXPECT_EQ (state.processing, 1);
    EXPECT_EQ (state.processPrecision, -1);
    EXPECT_EQ (dispatch (vst2opcodes::effSetProcessPrecision, 0, 1), 0) << "no double precision by default";

    dispatch (vst2opcodes::effStopProcess);
    dispatch (vst2opcodes::effMainsChanged, 0, 0);
    state = control.getEffectState();
    EXPECT_EQ (state.processing, 0);
    EXPECT_EQ (state.mainsOn, 0);
    EXPECT_EQ (state.processPrecision, 1);
}
