// Sixty-four adapters in this process, processing in turn on the message thread while
// editors open and close on some of them, as a host's session with a few plug-in
// windows open. The editors go onto the desktop of the X display, so the wrapped
// plug-in really opens and closes its window in them.

#include "AdapterTestTools.h"
#include "ReliabilitySupport.h"
#include "XErrorLog.h"

#include <map>
#include <set>

namespace
{

constexpr int numInstances = 64;
constexpr int numRounds = 12;
constexpr int blockSize = 256;

// Every eighth instance gets an editor in the first group, the ones half-way between
// in the second; the first group is open for rounds 2 to 5, the second from 6 on.
constexpr int editorSpacing = 8;
constexpr int firstGroupOpens = 2, firstGroupCloses = 6, secondGroupOpens = 6;

float valueFor (int instance, int round)   { return (float) ((7 * instance + 3 * round) % 64) / 63.0f; }

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

class AdapterInstanceTest : public ::testing::TestWithParam<reliability::WrappedCase>
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display";

        xErrors = std::make_unique<XErrorLog>();

        if (GetParam().wrappedIsThere)
        {
            control = &wrapped.putTestPlugin (thisProduct());
            control->setHasEditor (true);
            control->fn.tp_setEditorRect (0, 0, 120, 160);
        }

        for (int i = 0; i < numInstances; ++i)
        {
            adapters.push_back (createAdapter (wrapped));
            ASSERT_EQ (adapters.back()->getWrappedPlugin() != nullptr, GetParam().wrappedIsThere);
            adapters.back()->enableAllBuses();   // as a host activates them
            adapters.back()->prepareToPlay (44100.0, blockSize);

            if (control != nullptr)
                effects.push_back (control->getLatestEffectId());
        }
    }

    void TearDown() override
    {
        editors.clear();
        deliverPendingMessages();
        adapters.clear();
        deliverPendingMessages();
        xErrors.reset();
    }

    void processInTurn (int round)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (adapters[0]->getTotalNumInputChannels(),
                                                     adapters[0]->getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        ASSERT_GE (buffer.getNumChannels(), 2);

        for (int i = 0; i < numInstances; ++i)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int s = 0; s < blockSize; ++s)
                    buffer.setSample (c, s, 0.001f * (float) (s + 1) + 0.1f * (float) c);

            auto& adapter = *adapters[(size_t) i];
            const juce::ScopedLock audioLock (adapter.getCallbackLock());
            adapter.setParameter (0, valueFor (i, round));
            adapter.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                ASSERT_FLOAT_EQ (buffer.getSample (c, blockSize - 1), 0.001f * (float) blockSize + 0.1f * (float) c)
                    << "instance " << i << " channel " << c;
        }
    }

    /** Opens the editor of an instance the way JUCE's VST3 view does, on the desktop. */
    void openEditor (int instance)
    {
        auto& adapter = *adapters[(size_t) instance];
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        {
            // JUCE's VST3 view creates the editor with the callback lock held.
            const juce::ScopedLock audioLock (adapter.getCallbackLock());
            editor.reset (adapter.createEditorIfNeeded());
        }

        ASSERT_NE (editor, nullptr) << "instance " << instance;
        editor->addToDesktop (0);
        editor->setVisible (true);
        editors[instance] = std::move (editor);
    }

    void openEditors (int firstInstance)
    {
        for (int i = firstInstance; i < numInstances; i += editorSpacing)
            ASSERT_NO_FATAL_FAILURE (openEditor (i));

        deliverPendingMessages();
    }

    void closeEditors (int firstInstance)
    {
        for (int i = firstInstance; i < numInstances; i += editorSpacing)
        {
            if (control != nullptr)
                closedPluginWindows.insert (editorInfo (i).window);

            editors.erase (i);
        }

        deliverPendingMessages();
    }

    TestPluginEditorInfo editorInfo (int instance)
    {
        TestPluginEditorInfo info {};
        control->fn.tp_getEditorInfo (effects[(size_t) instance], &info);
        return info;
    }

    /** Whether the instance's editor, and nobody else's, is open as it should be. */
    void checkEditors (int round)
    {
        for (int i = 0; i < numInstances; ++i)
        {
            const bool open = editors.count (i) > 0;
            const auto& adapter = *adapters[(size_t) i];

            ASSERT_EQ (adapter.getActiveEditor() != nullptr, open) << "instance " << i << ", round " << round;

            if (control == nullptr)
                continue;

            const auto info = editorInfo (i);
            const auto state = control->getEffectState (effects[(size_t) i]);
            ASSERT_EQ (state.editorOpen != 0, open) << "instance " << i << ", round " << round;
            ASSERT_EQ (info.window != 0 && info.serverKnowsWindow != 0, open) << "instance " << i << ", round " << round;

            // The wrapped plug-in's window sits in the editor of its own instance.
            if (open)
            {
                ASSERT_EQ (info.parent, (unsigned long) (juce::pointer_sized_uint) editors.at (i)->getWindowHandle())
                    << "instance " << i << ", round " << round;
            }
        }
    }

    std::unique_ptr<XErrorLog> xErrors;
    testsupport::WrappedFolder wrapped = testsupport::WrappedFolder::temporary();
    TestPluginControl* control = nullptr;
    std::vector<std::unique_ptr<AdapterAudioProcessor>> adapters;
    std::vector<int> effects;
    std::map<int, std::unique_ptr<juce::AudioProcessorEditor>> editors;
    std::set<unsigned long> closedPluginWindows;   // the wrapped plug-in's windows, once their editor closed
};

TEST_P (AdapterInstanceTest, SixtyFourInstancesProcessInTurnWhileEditorsOpenAndClose)
{
    for (int round = 0; round < numRounds; ++round)
    {
        if (round == firstGroupCloses)
            closeEditors (0);

        if (round == firstGroupOpens || round == secondGroupOpens)
        {
            ASSERT_NO_FATAL_FAILURE (openEditors (round == firstGroupOpens ? 0 : editorSpacing / 2));
        }

        ASSERT_NO_FATAL_FAILURE (processInTurn (round));
        deliverPendingMessages();
        ASSERT_NO_FATAL_FAILURE (checkEditors (round));

        if (control != nullptr)
        {
            for (int i = 0; i < numInstances; ++i)
                ASSERT_FLOAT_EQ (control->fn.tp_getParameterValue (effects[(size_t) i], 0), valueFor (i, round))
                    << "instance " << i << ", round " << round;
        }
    }

    if (control != nullptr)
    {
        // Each editor's window was made once, in the instance it belongs to.
        for (int i = 0; i < numInstances; ++i)
        {
            const bool hadEditor = i % (editorSpacing / 2) == 0;
            EXPECT_EQ (editorInfo (i).windowsCreated, hadEditor ? 1 : 0) << "instance " << i;
        }
    }

    closeEditors (editorSpacing / 2);
    ASSERT_NO_FATAL_FAILURE (checkEditors (numRounds));

    // Only the X errors that JUCE makes on any display without a window manager, and
    // those of JUCE's late paints of plug-in windows that had already gone with their
    // editor; each is explained in XErrorLog.h.
    for (auto& error : xErrors->getErrors())
        EXPECT_TRUE (XErrorLog::isPropertyOfAMissingWindowManager (error)
                      || (XErrorLog::isClearingAGoneWindow (error) && closedPluginWindows.count (error.resource) > 0))
            << XErrorLog::describe (error);
}

INSTANTIATE_TEST_SUITE_P (WrappedPlugin, AdapterInstanceTest,
                          ::testing::ValuesIn (reliability::wrappedCases), reliability::wrappedCaseName);

} // namespace
