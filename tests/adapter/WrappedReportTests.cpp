#include "AdapterTestTools.h"
#include "Vst2Opcodes.h"

// Requests and reports that travel by their VST 2 numbers between the adapter and
// the wrapped plug-in: the tail request (effGetTailSize, 52), the display update the
// plug-in asks for (audioMasterUpdateDisplay, 42), and reports made while JUCE
// closes the plug-in (effClose, 1).

namespace
{
    using vst2opcodes::effClose;
    using vst2opcodes::effGetTailSize;
}

TEST_F (AdapterTest, TheTailIsAskedWithOpcode52AndGivenInSeconds)
{
    struct Case
    {
        const char* what;
        long long tailSamples;
        double sampleRate;   // 0: not prepared
        double expectedSeconds;
    };

    const Case cases[] = {
        { "a tenth of a second",  4410,  44100.0, 0.1 },
        { "two seconds",          96000, 48000.0, 2.0 },
        { "no tail",              0,     48000.0, 0.0 },
        { "before preparation",   4410,  0.0,     0.1 },   // the instance runs at 44,100 Hz until then
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto folder = testsupport::WrappedFolder::temporary();
        auto& control = folder.putTestPlugin (thisProduct());
        control.setTailSize (c.tailSamples);

        auto adapter = createAdapter (folder);
        ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();

        if (c.sampleRate > 0.0)
            adapter->prepareToPlay (c.sampleRate, 512);

        control.clearLog();
        EXPECT_DOUBLE_EQ (adapter->getTailLengthSeconds(), c.expectedSeconds);
        EXPECT_EQ (countDispatches (loggedCalls (control), effGetTailSize), 1);
    }
}

TEST_F (LoadedAdapterTest, ADisplayUpdateOfThePluginReachesTheAdaptersListeners)
{
    load();
    RecordingListener listener;
    adapter->addListener (&listener);

    plugin->updateDisplay (0);
    EXPECT_EQ (plugin->findLogLines ({ "host audioMasterUpdateDisplay(42)" }).size(), 1u);

    // JUCE's instance turns the request into an update on the message thread.
    deliverPendingMessages();
    adapter->removeListener (&listener);

    const auto events = listener.takeEvents();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].kind, RecordingListener::Kind::processorChanged);
    EXPECT_EQ (events[0].source, adapter.get());
    EXPECT_TRUE (events[0].details.programChanged);
    EXPECT_TRUE (events[0].details.parameterInfoChanged);
    EXPECT_FALSE (events[0].details.latencyChanged);
}

TEST_F (AdapterTest, ReportsMadeWhileThePluginClosesDoNotReachTheDestroyedAdapter)
{
    auto& control = wrapped.putTestPlugin (thisProduct());

    for (auto kind : { TP_REPORT_BEGIN_EDIT, TP_REPORT_AUTOMATE, TP_REPORT_END_EDIT, TP_REPORT_UPDATE_DISPLAY })
        control.fn.tp_addTriggeredReport (effClose, kind, 1, 0.75f, 0);

    RecordingListener listener;
    auto adapter = createAdapter (wrapped);
    ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();
    adapter->addListener (&listener);

    // Until destruction, the plug-in's reports arrive.
    control.automate (0, 1, 0.25f);
    ASSERT_EQ (listener.takeEvents().size(), 1u);

    control.clearLog();
    adapter.reset();
    deliverPendingMessages();

    EXPECT_FALSE (control.findLogLines ({ "host audioMasterAutomate(0)" }).empty()) << "the plug-in reported on close";
    EXPECT_TRUE (listener.takeEvents().empty());
}
