#include "SelfTestHost.h"

using namespace selftest;

namespace
{
    class ReportTests : public TestPluginFixture {};
}

TEST_F (ReportTests, AutomateSetsTheValueAndReachesTheHostOnTheCallingThread)
{
    createEffect();
    std::thread::id reportingThread;

    std::thread worker ([&]
    {
        reportingThread = std::this_thread::get_id();
        control.automate (1, 2, 0.75f);
    });

    worker.join();

    auto calls = host.getCalls (vst2opcodes::audioMasterAutomate);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].effect, effect);
    EXPECT_EQ (calls[0].index, 2);
    EXPECT_EQ (calls[0].opt, 0.75f);
    EXPECT_EQ (calls[0].thread, reportingThread);
    EXPECT_EQ (effect->getParameter (effect, 2), 0.75f);
    EXPECT_EQ (control.findLogLines ({ "[1] host audioMasterAutomate(0) index=2 value=0 opt=0.75" }).size(), 1u);
}

TEST_F (ReportTests, EachReportUsesItsDocumentedHostOpcode)
{
    struct Case { int kind; int index; int opcode; };

    const Case cases[] =
    {
        { TP_REPORT_BEGIN_EDIT, 3, vst2opcodes::audioMasterBeginEdit },
        { TP_REPORT_END_EDIT, 3, vst2opcodes::audioMasterEndEdit },
        { TP_REPORT_UPDATE_DISPLAY, 0, vst2opcodes::audioMasterUpdateDisplay },
        { TP_REPORT_IO_CHANGED, 0, vst2opcodes::audioMasterIOChanged },
        { TP_REPORT_IDLE, 0, vst2opcodes::audioMasterIdle },
        { TP_REPORT_GET_TIME, 0, vst2opcodes::audioMasterGetTime }
    };

    createEffect();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const auto before = host.getCalls().size();
        control.fn.tp_sendReport (1, c.kind, c.index, 0.0f);

        auto calls = host.getCalls();
        ASSERT_EQ (calls.size(), before + 1);
        EXPECT_EQ (calls.back().opcode, c.opcode);
        EXPECT_EQ (calls.back().index, c.index);
    }

    EXPECT_EQ (control.fn.tp_sendReport (7, TP_REPORT_UPDATE_DISPLAY, 0, 0.0f), 0) << "no effect 7";
    EXPECT_EQ (control.fn.tp_callHost (1, vst2opcodes::audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
}

TEST_F (ReportTests, LatencyChangesBeforeTheHostIsTold)
{
    createEffect();
    control.setLatency (64);
    EXPECT_EQ (effect->initialDelay, 64);
    EXPECT_TRUE (host.getCalls (vst2opcodes::audioMasterIOChanged).empty()) << "a plain latency change reports nothing";

    control.fn.tp_setLatencyAndNotify (1, 512);
    auto calls = host.getCalls (vst2opcodes::audioMasterIOChanged);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].initialDelayAtCall, 512);
}

TEST_F (ReportTests, TailSizeAnswers)
{
    createEffect();
    EXPECT_EQ (dispatch (vst2opcodes::effGetTailSize), 0);

    control.setTailSize (44100);
    EXPECT_EQ (dispatch (vst2opcodes::effGetTailSize), 44100);
    control.setTailSize (1LL << 40);
    EXPECT_EQ ((long long) dispatch (vst2opcodes::effGetTailSize), 1LL << 40);
}

TEST_F (ReportTests, TimeRequestsRecordTheHostsAnswer)
{
    createEffect();
    const int mask = (1 << 9) | (1 << 10);

    auto info = control.requestTimeInfo (1, mask);
    EXPECT_EQ (host.getCalls (vst2opcodes::audioMasterGetTime).back().value, mask);
    EXPECT_EQ (info.answered, 1);
    EXPECT_EQ (info.requestedFlags, mask);
    EXPECT_EQ (info.tempo, 133.0);
    EXPECT_EQ (info.ppqPos, 2.5);
    EXPECT_EQ (info.samplePos, 1024.0);
    EXPECT_EQ (info.sampleRate, 48000.0);
    EXPECT_EQ (info.timeSigNumerator, 3);
    EXPECT_EQ (info.samplesToNextClock, 17);
    EXPECT_EQ (info.flags, host.timeInfo.flags);

    host.answersTime = false;
    info = control.requestTimeInfo (1, 0);
    EXPECT_EQ (info.answered, 0);

    TestPluginTimeInfo last {};
    EXPECT_EQ (control.fn.tp_getLastTimeInfo (&last), 2);
    EXPECT_EQ (last.answered, 0);
}

TEST_F (ReportTests, AReportMadeWhileClosingComesBeforeTheEffectIsFreed)
{
    auto* e = openEffect();
    control.fn.tp_addTriggeredReport (vst2opcodes::effClose, TP_REPORT_AUTOMATE, 1, 0.2f, 0);
    control.fn.tp_addTriggeredReport (vst2opcodes::effClose, TP_REPORT_UPDATE_DISPLAY, 0, 0.0f, 0);
    float valueSeenByHost = -1.0f;

    host.onCall = [&] (const HostCall& call)
    {
        if (call.opcode == vst2opcodes::audioMasterAutomate)
            valueSeenByHost = call.effect->getParameter (call.effect, 1);   // the effect still works
    };

    closeEffect (e);

    EXPECT_EQ (valueSeenByHost, 0.2f);
    EXPECT_EQ (host.getCalls().back().opcode, vst2opcodes::audioMasterUpdateDisplay);
    EXPECT_EQ (control.getLiveEffectCount(), 0);

    const auto log = control.getLog();
    ASSERT_GE (log.size(), 4u);
    EXPECT_EQ (log[log.size() - 4], "[1] effClose(1) index=0 value=0 opt=0");
    EXPECT_EQ (log[log.size() - 3], "[1] host audioMasterAutomate(0) index=1 value=0 opt=0.2");
    EXPECT_EQ (log[log.size() - 2], "[1] getParameter index=1");
    EXPECT_EQ (log[log.size() - 1], "[1] host audioMasterUpdateDisplay(42) index=0 value=0 opt=0");
}

TEST_F (ReportTests, TriggeredReportsFireAsOftenAsAsked)
{
    createEffect();
    control.fn.tp_addTriggeredReport (TP_TRIGGER_SET_PARAMETER, TP_REPORT_BEGIN_EDIT, 0, 0.0f, 2);
    control.fn.tp_addTriggeredReport (vst2opcodes::effGetProgram, TP_REPORT_END_EDIT, 5, 0.0f, 0);

    for (int i = 0; i < 3; ++i)
    {
        effect->setParameter (effect, 0, 0.1f);
        dispatch (vst2opcodes::effGetProgram);
    }

    EXPECT_EQ (host.getCalls (vst2opcodes::audioMasterBeginEdit).size(), 2u);
    EXPECT_EQ (host.getCalls (vst2opcodes::audioMasterEndEdit).size(), 3u);
    EXPECT_EQ (host.getCalls (vst2opcodes::audioMasterEndEdit)[0].index, 5);

    control.fn.tp_clearTriggeredReports();
    dispatch (vst2opcodes::effGetProgram);
    EXPECT_EQ (host.getCalls (vst2opcodes::audioMasterEndEdit).size(), 3u);
}
