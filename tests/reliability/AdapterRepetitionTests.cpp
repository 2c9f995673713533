// A thousand lives of the adapter in this process, from construction to destruction,
// with JUCE's message loop running between them as a host's would.

#include "AdapterTestTools.h"
#include "ReliabilitySupport.h"

namespace
{

constexpr int blockSize = 256;
constexpr int blocksPerValue = 2;

float savedValueFor (int cycle)       { return 0.05f + 0.9f * (float) (cycle % 19) / 18.0f; }
float overwrittenValueFor (int cycle) { return 1.0f - savedValueFor (cycle); }

class AdapterRepetitionTest : public ::testing::TestWithParam<reliability::WrappedCase>
{
protected:
    void SetUp() override
    {
        if (GetParam().wrappedIsThere)
            control = &wrapped.putTestPlugin (thisProduct());
    }

    /** Sets the first parameter the way the VST3 wrapper applies a host's change at
        the start of a block, and processes blocks with it. */
    void processWithValue (AdapterAudioProcessor& adapter, juce::AudioBuffer<float>& buffer, float value)
    {
        juce::MidiBuffer midi;

        for (int i = 0; i < blocksPerValue; ++i)
        {
            adapter.setParameter (0, value);
            const juce::ScopedLock audioLock (adapter.getCallbackLock());
            adapter.processBlock (buffer, midi);
        }
    }

    /** One life: construct, prepare, process, save, restore, release, destroy. */
    void runCycle (int cycle)
    {
        auto adapter = createAdapter (wrapped);
        ASSERT_EQ (adapter->getWrappedPlugin() != nullptr, GetParam().wrappedIsThere) << adapter->getLoadError();

        adapter->enableAllBuses();   // as a host activates them
        adapter->prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (juce::jmax (adapter->getTotalNumInputChannels(),
                                                     adapter->getTotalNumOutputChannels()), blockSize);
        ASSERT_GE (buffer.getNumChannels(), 2);
        buffer.clear();

        processWithValue (*adapter, buffer, savedValueFor (cycle));
        juce::MemoryBlock state;
        adapter->getStateInformation (state);
        processWithValue (*adapter, buffer, overwrittenValueFor (cycle));
        adapter->setStateInformation (state.getData(), (int) state.getSize());

        if (GetParam().wrappedIsThere)
        {
            ASSERT_FLOAT_EQ (adapter->getParameter (0), savedValueFor (cycle));
        }

        adapter->releaseResources();
        adapter.reset();
        deliverPendingMessages();

        if (control != nullptr)
        {
            ASSERT_EQ (control->getLiveEffectCount(), 0) << "the wrapped plug-in outlived its adapter";

            // The log would grow with every cycle: it is the test plug-in's memory, not ours.
            control->clearLog();
            control->clearRecords();
        }
    }

    testsupport::WrappedFolder wrapped = testsupport::WrappedFolder::temporary();
    TestPluginControl* control = nullptr;
};

TEST_P (AdapterRepetitionTest, AThousandLivesLeaveNothingBehind)
{
    const auto figures = reliability::repeatCycles ([this] (int cycle) { runCycle (cycle); });
    reliability::expectNoGrowth (figures, std::string (JucePlugin_Name) + " in this process, wrapped plug-in " + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P (WrappedPlugin, AdapterRepetitionTest,
                          ::testing::ValuesIn (reliability::wrappedCases), reliability::wrappedCaseName);

} // namespace
