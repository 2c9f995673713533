#include "SelfTestHost.h"

#include <atomic>

using namespace selftest;

namespace
{
    class EntryTests : public TestPluginFixture {};
    class LogTests : public TestPluginFixture {};

    std::string lastLine (TestPluginControl& control)
    {
        auto lines = control.getLog();
        return lines.empty() ? std::string() : lines.back();
    }
}

//==============================================================================
TEST_F (EntryTests, DefaultEffectRecordDescribesAStereoEffectWithFourParameters)
{
    ASSERT_NE (pluginMain, nullptr);
    auto* e = createEffect();
    ASSERT_NE (e, nullptr);

    EXPECT_EQ (e->magic, 0x56737450);
    EXPECT_NE (e->object, nullptr);
    EXPECT_EQ ((int) e->flags, 1 << 4);
    EXPECT_EQ (e->numParams, 4);
    EXPECT_EQ (e->numPrograms, 1);
    EXPECT_EQ (e->numInputs, 2);
    EXPECT_EQ (e->numOutputs, 2);
    EXPECT_EQ (e->initialDelay, 0);
    EXPECT_EQ (e->uniqueID, 0x54506c67);
    EXPECT_NE (e->processReplacing, nullptr);
    EXPECT_NE (e->processDoubleReplacing, nullptr);
    EXPECT_EQ (e->resvd2, 0);
}

TEST_F (EntryTests, AsksTheHostVersionWithoutAnEffectBeforeCreating)
{
    createEffect();

    auto calls = host.getCalls();
    ASSERT_FALSE (calls.empty());
    EXPECT_EQ (calls[0].opcode, vst2opcodes::audioMasterVersion);
    EXPECT_EQ (calls[0].effect, nullptr);
    EXPECT_EQ (control.fn.tp_getHostVersion(), 2400);
    EXPECT_EQ (control.getLog(), (std::vector<std::string> { "[-] host audioMasterVersion(1) index=0 value=0 opt=0",
                                                             "[1] VSTPluginMain" }));
}

TEST_F (EntryTests, FailureModesBreakCreation)
{
    control.setFailureMode (TP_FAIL_NULL_EFFECT);
    EXPECT_EQ (createEffect(), nullptr);
    EXPECT_EQ (lastLine (control), "[-] VSTPluginMain returned null");
    EXPECT_EQ (control.getLiveEffectCount(), 0);

    control.setFailureMode (TP_FAIL_BAD_MAGIC);
    auto* e = createEffect();
    ASSERT_NE (e, nullptr);
    EXPECT_NE (e->magic, 0x56737450);
    EXPECT_EQ (lastLine (control), "[1] VSTPluginMain (bad magic)");
    EXPECT_EQ (control.getLiveEffectCount(), 0) << "a host rejects it, so it never becomes live";

    control.setFailureMode (TP_FAIL_NONE);
    ASSERT_NE (createEffect(), nullptr);
    EXPECT_EQ (effect->magic, 0x56737450);
}

TEST_F (EntryTests, EffectsAreNumberedAndCloseFreesThem)
{
    auto* first = openEffect();
    auto* second = openEffect();

    EXPECT_EQ (control.getLiveEffectCount(), 2);
    EXPECT_EQ (control.getLatestEffectId(), 2);
    EXPECT_EQ (control.fn.tp_getEffect (1), first);
    EXPECT_EQ (control.fn.tp_getEffect (0), second);
    EXPECT_TRUE (control.getEffectState (1).isOpen);

    closeEffect (second);
    EXPECT_EQ (control.getLatestEffectId(), 1);
    EXPECT_EQ (control.fn.tp_getEffect (2), nullptr);
    EXPECT_EQ (control.fn.tp_getEffectState (2, nullptr), 0);

    // Ids only restart when nothing is alive.
    control.reset();
    EXPECT_EQ (control.fn.tp_getCreatedEffectCount(), 2);
    closeEffect (first);
    control.reset();
    createEffect();
    EXPECT_EQ (control.getLatestEffectId(), 1);
}

TEST_F (EntryTests, OnlyTheEntryPointAndControlFunctionsAreExported)
{
    auto* library = control.getLibraryHandle();
    EXPECT_NE (dlsym (library, "VSTPluginMain"), nullptr);
    EXPECT_NE (dlsym (library, "tp_reset"), nullptr);
    EXPECT_EQ (dlsym (library, "_ZN10testplugin11getRegistryEv"), nullptr);
    EXPECT_EQ (dlsym (library, "main"), nullptr);
}

//==============================================================================
TEST_F (LogTests, EveryOpcodeIsLoggedUnderItsDocumentedNumber)
{
    struct Case { int opcode; const char* name; };

    const Case cases[] =
    {
        { 0, "effOpen" }, { 2, "effSetProgram" }, { 3, "effGetProgram" }, { 5, "effGetProgramName" },
        { 6, "effGetParamLabel" }, { 7, "effGetParamDisplay" }, { 8, "effGetParamName" }, { 10, "effSetSampleRate" },
        { 11, "effSetBlockSize" }, { 12, "effMainsChanged" }, { 13, "effEditGetRect" },
        { 15, "effEditClose" }, { 19, "effEditIdle" }, { 22, "effIdentify" }, { 23, "effGetChunk" },
        { 26, "effCanBeAutomated" }, { 29, "effGetProgramNameIndexed" }, { 31, "effConnectInput" },
        { 32, "effConnectOutput" }, { 33, "effGetInputProperties" }, { 34, "effGetOutputProperties" },
        { 35, "effGetPlugCategory" }, { 44, "effSetBypass" }, { 45, "effGetEffectName" },
        { 47, "effGetVendorString" }, { 48, "effGetProductString" }, { 49, "effGetVendorVersion" },
        { 52, "effGetTailSize" }, { 53, "effIdle" }, { 56, "effGetParameterProperties" }, { 57, "effKeysRequired" },
        { 58, "effGetVstVersion" }, { 67, "effBeginSetProgram" }, { 68, "effEndSetProgram" },
        { 69, "effGetSpeakerArrangement" }, { 71, "effStartProcess" }, { 72, "effStopProcess" },
        { 77, "effSetProcessPrecision" }, { 79, "effGetNumMidiOutputChannels" }, { 80, "effUnknown" },
        { 4711, "effUnknown" }, { -3, "effUnknown" }
    };

    createEffect();

    for (auto& c : cases)
    {
        char buffer[256] = {};
        void* rect = nullptr;
        control.clearLog();
        dispatch (c.opcode, 3, 7, c.opcode == 13 ? (void*) &rect : (void*) buffer, 0.25f);
        EXPECT_EQ (lastLine (control), "[1] " + std::string (c.name) + "(" + std::to_string (c.opcode)
                                         + ") index=3 value=7 opt=0.25");
    }
}

TEST_F (LogTests, AnswersThatIdentifyTheEffect)
{
    createEffect();

    EXPECT_EQ (dispatch (vst2opcodes::effGetVstVersion), 2400);
    EXPECT_EQ (dispatch (vst2opcodes::effGetPlugCategory), 1);
    EXPECT_EQ (dispatch (vst2opcodes::effGetVendorVersion), 1000);
    EXPECT_EQ (getText (vst2opcodes::effGetEffectName, 0), "TestPlugin");
    EXPECT_EQ (getText (vst2opcodes::effGetVendorString, 0), "TestVendor");
    EXPECT_EQ (getText (vst2opcodes::effGetProductString, 0), "TestPlugin");

    control.setIdentity ("Other", "Maker", "Product", 0x41424344, 7, 99);
    control.fn.tp_setPlugCategory (6);
    EXPECT_EQ (getText (vst2opcodes::effGetProductString, 0), "Product") << "identity changes reach live effects";
    EXPECT_EQ (effect->uniqueID, 0x41424344);
    EXPECT_EQ (effect->version, 7);
    EXPECT_EQ (dispatch (vst2opcodes::effGetVendorVersion), 99);
    EXPECT_EQ (dispatch (vst2opcodes::effGetPlugCategory), 6);
}

TEST_F (LogTests, CanDoAnswersAreScriptedAndTheQuestionIsLogged)
{
    createEffect();
    EXPECT_EQ (dispatch (vst2opcodes::effCanDo, 0, 0, (void*) "receiveVstMidiEvent"), 1);
    EXPECT_EQ (dispatch (vst2opcodes::effCanDo, 0, 0, (void*) "bypass"), 0);
    EXPECT_EQ (lastLine (control), "[1] effCanDo(51) index=0 value=0 opt=0 text=\"bypass\"");

    control.setCanDo ("bypass", 1);
    control.setCanDo ("receiveVstMidiEvent", -1);
    EXPECT_EQ (dispatch (vst2opcodes::effCanDo, 0, 0, (void*) "bypass"), 1);
    EXPECT_EQ (dispatch (vst2opcodes::effCanDo, 0, 0, (void*) "receiveVstMidiEvent"), -1);
    EXPECT_EQ (dispatch (vst2opcodes::effSetBypass, 0, 1), 1);
    EXPECT_EQ (control.getEffectState().bypass, 1);
}

TEST_F (LogTests, ParameterCallsAndTextsAreLoggedWithEscapes)
{
    createEffect();
    control.clearLog();

    effect->setParameter (effect, 2, 0.75f);
    effect->getParameter (effect, 2);
    dispatch (vst2opcodes::effSetProgramName, 0, 0, (void*) "A\"b\\\xe9\n");

    EXPECT_EQ (control.getLog(), (std::vector<std::string> {
        "[1] setParameter index=2 value=0.75",
        "[1] getParameter index=2",
        "[1] effSetProgramName(4) index=0 value=0 opt=0 name=\"A\\x22b\\x5c\\xe9\\x0a\"" }));
}

TEST_F (LogTests, CategoriesCanBeSwitchedOff)
{
    createEffect();
    float in[4] = {}, out[4] = {};
    float* ins[2] = { in, in };
    float* outs[2] = { out, out };

    control.setLogCategory (TP_LOG_PROCESS, false);
    control.setLogCategory (TP_LOG_GET_PARAMETER, false);
    control.setLogCategory (TP_LOG_IDLE, false);
    control.clearLog();

    effect->processReplacing (effect, ins, outs, 4);
    effect->getParameter (effect, 0);
    dispatch (vst2opcodes::effEditIdle);
    dispatch (vst2opcodes::effIdle);
    effect->setParameter (effect, 0, 0.5f);
    EXPECT_EQ (control.getLog(), (std::vector<std::string> { "[1] setParameter index=0 value=0.5" }));

    control.setLogCategory (TP_LOG_PROCESS, true);
    effect->processReplacing (effect, ins, outs, 4);
    EXPECT_EQ (lastLine (control), "[1] processReplacing samples=4");
    EXPECT_EQ (control.fn.tp_getLastBlock (nullptr), 2) << "unlogged calls are still recorded";
}

TEST_F (LogTests, TextLinesAndTakingAgree)
{
    createEffect();
    dispatch (vst2opcodes::effGetProgram);

    const auto lines = control.getLog();
    ASSERT_EQ ((int) lines.size(), control.fn.tp_getLogLineCount());

    std::string joined;

    for (auto& line : lines)
        joined += line + "\n";

    EXPECT_EQ (control.getLogText(), joined);

    char shortLine[8];
    EXPECT_EQ (control.fn.tp_getLogLine (1, shortLine, sizeof (shortLine)), (int) lines[1].size());
    EXPECT_EQ (std::string (shortLine), lines[1].substr (0, 7));
    EXPECT_EQ (control.fn.tp_getLogLine (99, shortLine, sizeof (shortLine)), -1);

    char tooSmall[4];
    control.fn.tp_getLog (tooSmall, sizeof (tooSmall), 1);
    EXPECT_EQ (control.fn.tp_getLogLineCount(), (int) lines.size()) << "a log that did not fit is kept";

    EXPECT_EQ (control.takeLog(), lines);
    EXPECT_TRUE (control.getLog().empty());
}

TEST_F (LogTests, CallsFromSeveralThreadsAreAllLogged)
{
    createEffect();
    control.clearLog();
    constexpr int callsPerThread = 2000;
    std::atomic<bool> reading { true };

    // The host answers an automation report by setting the value back, as JUCE
    // does, so reports and host calls cross on both threads.
    host.onCall = [this] (const HostCall& call)
    {
        if (call.opcode == vst2opcodes::audioMasterAutomate)
            call.effect->setParameter (call.effect, call.index, call.opt);
    };

    auto work = [this] (int index)
    {
        for (int i = 0; i < callsPerThread; ++i)
        {
            effect->setParameter (effect, index, 0.5f);
            effect->getParameter (effect, index);
            control.automate (1, index, 0.25f);
        }
    };

    std::thread reader ([&] { while (reading) control.getLogText(); });
    std::thread a (work, 0), b (work, 1);
    a.join();
    b.join();
    reading = false;
    reader.join();

    // Per iteration: setParameter, getParameter, the host call and the echo.
    EXPECT_EQ (control.fn.tp_getLogLineCount(), 2 * callsPerThread * 4);
    EXPECT_EQ (control.findLogLines ({ "host audioMasterAutomate(0) index=1" }).size(), (size_t) callsPerThread);
}
