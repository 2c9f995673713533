#include "AdapterTestTools.h"

#include <Platform.h>

// The Pro Tools start-up guard: while it is on, values the host sets do not reach the
// wrapped plug-in. The adapter recognises Pro Tools by the file name of the running
// program, so these tests run twice: in the normal test run, where the guard must be
// off, and as the copy "Pro Tools Test Host" (the CTest test <product>.ProToolsHost,
// which runs only the ProToolsGuard tests), where it must be on.

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
    bool runsAsProToolsCopy()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                   .getFileName().contains ("Pro Tools Test Host");
    }

    using WT = juce::AudioProcessor::WrapperType;
}

// The test plug-in's defaults: parameter 0 "Gain" starts at 0.5, parameter 2
// "Switch" is a two-state parameter.
class ProToolsGuard  : public AdapterTest {};

TEST_F (ProToolsGuard, TheHostIsKnownByTheProgramsFileName)
{
    EXPECT_EQ (AdapterPlatform::isHostProTools(), runsAsProToolsCopy());
}

TEST_F (ProToolsGuard, HostValuesAreHeldBackWhileReportsStillTravel)
{
    const bool guardOn = runsAsProToolsCopy();

    for (auto type : { WT::wrapperType_VST3, WT::wrapperType_AAX })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (type));
        auto folder = testsupport::WrappedFolder::temporary();
        auto& plugin = folder.putTestPlugin (thisProduct());
        const auto wrappedValue = [&] (int index) { return plugin.fn.tp_getParameterValue (0, index); };
        auto adapter = createAdapter (folder, type);
        ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();

        // A value the host sets.
        adapter->setParameter (0, 0.8f);
        EXPECT_FLOAT_EQ (wrappedValue (0), guardOn ? 0.5f : 0.8f);

        // getParameter always reports the plug-in's own value.
        plugin.fn.tp_setParameterValue (0, 0, 0.3f);
        EXPECT_FLOAT_EQ (adapter->getParameter (0), 0.3f);

        // A change made in the plug-in reaches the adapter's listeners.
        RecordingListener listener;
        adapter->addListener (&listener);
        plugin.automate (0, 1, 0.6f);
        adapter->removeListener (&listener);

        const auto events = listener.takeEvents();
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].index, 1);
        EXPECT_FLOAT_EQ (events[0].value, 0.6f);
        EXPECT_FLOAT_EQ (wrappedValue (1), 0.6f);

        // The step probe moves the plug-in's parameter itself, guard or not.
        EXPECT_EQ (adapter->getParameterNumSteps (2), 2);
    }
}

TEST_F (ProToolsGuard, UnderAaxTheFirstRestoreChangesNothingAndLiftsTheGuard)
{
    const bool guardOn = runsAsProToolsCopy();

    for (auto type : { WT::wrapperType_VST3, WT::wrapperType_AAX })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (type));
        auto folder = testsupport::WrappedFolder::temporary();
        auto& plugin = folder.putTestPlugin (thisProduct());
        plugin.setPrograms ({ "First", "Second" });
        const auto wrappedValue = [&] (int index) { return plugin.fn.tp_getParameterValue (0, index); };
        auto adapter = createAdapter (folder, type);
        ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();

        // A state saved on the second program; then the plug-in moves back to the first.
        adapter->setCurrentProgram (1);
        juce::MemoryBlock state;
        adapter->getStateInformation (state);
        ASSERT_GT (state.getSize(), 0u);
        adapter->setCurrentProgram (0);
        plugin.fn.tp_setParameterValue (0, 0, 0.2f);
        plugin.clearRecords();

        // Under AAX the guard drops the first block whole: no chunk, no program, no value.
        const bool skipsFirst = guardOn && type == WT::wrapperType_AAX;
        adapter->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (plugin.getEffectState().currentProgram, skipsFirst ? 0 : 1);
        EXPECT_FLOAT_EQ (wrappedValue (0), skipsFirst ? 0.2f : 0.5f);
        EXPECT_EQ (plugin.getLastSetChunk().count, skipsFirst || type != WT::wrapperType_AAX ? 0 : 1);

        // The next block is restored.
        adapter->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (plugin.getEffectState().currentProgram, 1);

        // Only an AAX restore clears the guard; in the VST3 case it stays for good.
        const bool stillOn = guardOn && type != WT::wrapperType_AAX;
        const auto before = wrappedValue (0);
        adapter->setParameter (0, 0.9f);
        EXPECT_FLOAT_EQ (wrappedValue (0), stillOn ? before : 0.9f);
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
