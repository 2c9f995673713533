// A bundle used from several threads at once, as a host uses it: its message thread
// (this test's thread) edits through the controller while its audio thread processes
// blocks with parameter changes, and the wrapped plug-in reports from a thread of its
// own and from inside processing. Inside the bundle JUCE runs a message thread of
// its own as well.
//
// These are meant for a ThreadSanitizer build, which reports every unordered access;
// in other builds they check that nothing is lost or mixed up on the way.

#include "BundleTestSupport.h"
#include "ReliabilitySupport.h"
#include "Vst2Opcodes.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;
using reliability::AudioRun;

using namespace reliability::threadwork;
using vst2opcodes::effSetProgram;

// The test plug-in's default parameters, each given one role so that the checks can
// tell where a value came from.
constexpr int editorParameter = 2, processParameter = 3;
constexpr float processReportValue = 0.75f;

double hostValue (int i)    { return (i % 101) / 100.0; }
float editorValue (int i)   { return (float) (i % 97) / 96.0f; }

class BundleThreadTest : public PluginTest
{
protected:
    void start()
    {
        createPlugin().startProcessing (Vst3Plugin::makeProcessSetup (48000.0, blockSize));
        controller = plugin->getController();
        ASSERT_NE (controller, nullptr);
        buffers = plugin->createAudioBuffers (blockSize);
        effect = testPlugin().getLatestEffectId();
    }

    /** What the plug-in told the host in the output changes of the blocks. */
    struct Reported
    {
        int blocks = 0;
        double lastValue = -1.0;
    };

    /** One block as the audio thread processes it: a host change of one of the
        automated parameters in, the plug-in's own changes out. */
    tresult processBlock (int block)
    {
        auto input = makeHostObject<ParameterChanges>();
        auto output = makeHostObject<ParameterChanges>();
        input->addChange (audioIds[(size_t) block % audioIds.size()], 0, hostValue (block));

        Vst3Plugin::Block data { blockSize };
        data.inputParameterChanges = input;
        data.outputParameterChanges = output;
        const auto result = plugin->process (*buffers, data);

        for (auto id : { ids[editorParameter], ids[processParameter] })
        {
            Vst::ParamValue value = 0.0;

            if (output->getLastValue (id, value))
            {
                ++reported[id].blocks;
                reported[id].lastValue = value;
            }
        }

        return result;
    }

    void processUntilFinished (AudioRun& run)
    {
        for (int block = 0; run.shouldKeepProcessing(); ++block)
        {
            if (processBlock (block) != kResultOk)
                ++failedBlocks;

            run.blockDone();
        }
    }

    /** Runs the audio thread while the host's work runs here and the other work on
        threads of their own; the audio thread stops when all the others are done. */
    void runWhileAudioRuns (AudioRun& run, std::function<void()> messageThreadWork,
                            std::vector<std::function<void()>> otherWork = {})
    {
        reliability::runWhileAudioRuns (run, [&] { processUntilFinished (run); }, std::move (messageThreadWork), otherWork);

        EXPECT_EQ (failedBlocks, 0);
    }

    float wrappedValue (int index)     { return testPlugin().fn.tp_getParameterValue (effect, index); }

    /** Four programs, each with its own value of the first parameter (programValue);
        the plug-in asks its host to update its display on every switch, as plug-ins
        do, which JUCE passes on from its message thread. */
    void startWithPrograms()
    {
        testPlugin().setPrograms (programs);

        for (int p = 0; p < (int) programs.size(); ++p)
            testPlugin().fn.tp_setProgramParameterValue (p, 0, programValue (p));

        testPlugin().fn.tp_addTriggeredReport (effSetProgram, TP_REPORT_UPDATE_DISPLAY, 0, 0.0f, 0);
        audioIds = { ids[1] };
        start();

        for (auto& info : plugin->getParameterInfos())
            if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                programParameter = info;

        ASSERT_TRUE (programParameter.has_value());
        ASSERT_EQ (programParameter->stepCount, (int) programs.size() - 1);
    }

    static float programValue (int program)     { return 0.1f + 0.2f * (float) program; }
    double normalised (int program) const       { return program / (double) programParameter->stepCount; }
    int wrappedProgram()                        { return testPlugin().getEffectState (effect).currentProgram; }

    const std::vector<std::string> programs { "Low", "Lower middle", "Upper middle", "High" };
    std::optional<Vst::ParameterInfo> programParameter;

    const std::vector<Vst::ParamID> ids { parameterIdForName ("Gain"), parameterIdForName ("Mix"),
                                          parameterIdForName ("Switch"), parameterIdForName ("Mode") };
    std::vector<Vst::ParamID> audioIds { ids[0], ids[1] };   // automated on the audio thread
    Vst::IEditController* controller = nullptr;
    std::unique_ptr<AudioBuffers> buffers;
    int effect = 0;

    // Touched by the audio thread only while it runs.
    std::map<Vst::ParamID, Reported> reported;
    int failedBlocks = 0;
};

TEST_P (BundleThreadTest, HostEditsThroughTheControllerWhileAudioProcessesItsChanges)
{
    start();
    AudioRun run;

    runWhileAudioRuns (run, [&]
    {
        for (int i = 0; i < hostIterations; ++i)
        {
            const auto id = ids[(size_t) (i + 1) % 2];
            controller->setParamNormalized (id, hostValue (i));

            const auto value = controller->getParamNormalized (id);
            ASSERT_TRUE (value >= 0.0 && value <= 1.0) << value;

            Vst::String128 text {};
            ASSERT_EQ (controller->getParamStringByValue (id, value, text), kResultTrue);
        }
    });

    EXPECT_GT (run.getBlocks(), 0);

    // With the transport stopped the controller hands a value to the processor at once.
    controller->setParamNormalized (ids[0], 0.3);
    EXPECT_DOUBLE_EQ (controller->getParamNormalized (ids[0]), 0.3);
    EXPECT_FLOAT_EQ (wrappedValue (0), 0.3f);
}

TEST_P (BundleThreadTest, WrappedPluginReportsFromItsEditorThreadAndFromProcessing)
{
    // The wrapped plug-in reports a change after every block, on the audio thread.
    testPlugin().fn.tp_addTriggeredReport (TP_TRIGGER_PROCESS, TP_REPORT_AUTOMATE, processParameter, processReportValue, 0);
    start();
    AudioRun run;

    auto editorThread = [&]
    {
        for (int i = 0; i < editorReports; ++i)
        {
            testPlugin().beginEdit (effect, editorParameter);
            testPlugin().automate (effect, editorParameter, editorValue (i));
            testPlugin().endEdit (effect, editorParameter);
        }
    };

    runWhileAudioRuns (run, [&]
    {
        for (int i = 0; i < hostIterations; ++i)
        {
            controller->setParamNormalized (ids[(size_t) i % 2], hostValue (i));
            controller->getParamNormalized (ids[editorParameter]);
            controller->getParamNormalized (ids[processParameter]);
        }
    }, { editorThread });

    // Every block carried the report made inside it back to the host.
    EXPECT_EQ (reported[ids[processParameter]].blocks, run.getBlocks());
    EXPECT_DOUBLE_EQ (reported[ids[processParameter]].lastValue, processReportValue);

    // The editor's last change reaches the host with the next block at the latest.
    ASSERT_EQ (processBlock (run.getBlocks()), kResultOk);
    EXPECT_GT (reported[ids[editorParameter]].blocks, 0);
    EXPECT_FLOAT_EQ ((float) reported[ids[editorParameter]].lastValue, editorValue (editorReports - 1));
    EXPECT_FLOAT_EQ (wrappedValue (editorParameter), editorValue (editorReports - 1));
}

TEST_P (BundleThreadTest, ProgramIsSwitchedThroughTheControllerWhileAudioRuns)
{
    startWithPrograms();
    ASSERT_FALSE (HasFatalFailure());
    const auto programId = programParameter->id;
    AudioRun run;

    runWhileAudioRuns (run, [&]
    {
        for (int i = 0; i < programSwitches; ++i)
        {
            controller->setParamNormalized (programId, normalised (i % (int) programs.size()));
            controller->getParamNormalized (programId);
            controller->getParamNormalized (ids[0]);
        }
    });

    // Only the second parameter was automated: every program still holds its own
    // value of the first.
    for (int program = 0; program < (int) programs.size(); ++program)
    {
        controller->setParamNormalized (programId, normalised (program));
        EXPECT_EQ (wrappedProgram(), program);
        EXPECT_FLOAT_EQ (wrappedValue (0), programValue (program));
    }
}

/** A host's component handler that holds JUCE's message thread in the first gesture
    on one parameter until the test lets it go, so that the host's own thread can act
    in between; it keeps the value of the last edit of that parameter that ended. */
class HoldingComponentHandler final : public HostObject<Vst::IComponentHandler>
{
public:
    explicit HoldingComponentHandler (Vst::ParamID heldParameter) : held (heldParameter) {}

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override
    {
        std::unique_lock<std::mutex> guard (lock);

        if (id == held && hold == Hold::waiting)
        {
            hold = Hold::holding;
            changed.notify_all();
            changed.wait_for (guard, timeout, [this] { return hold == Hold::released; });
        }

        return kResultOk;
    }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (id == held)
            performed = value;

        return kResultOk;
    }

    tresult PLUGIN_API endEdit (Vst::ParamID id) override
    {
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (id == held)
                ended.push_back (performed);
        }

        changed.notify_all();
        return kResultOk;
    }

    tresult PLUGIN_API restartComponent (int32) override    { return kResultOk; }

    bool waitUntilHolding()
    {
        std::unique_lock<std::mutex> guard (lock);
        return changed.wait_for (guard, timeout, [this] { return hold == Hold::holding; });
    }

    void letGo()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            hold = Hold::released;
        }

        changed.notify_all();
    }

    /** Waits until the edits that ended satisfy the condition, at most a generous time. */
    bool waitForEnded (const std::function<bool (const std::vector<Vst::ParamValue>&)>& condition)
    {
        std::unique_lock<std::mutex> guard (lock);
        return changed.wait_for (guard, timeout, [&] { return condition (ended); });
    }

    static constexpr auto timeout = std::chrono::seconds (10);

private:
    enum class Hold { waiting, holding, released };

    const Vst::ParamID held;
    std::mutex lock;
    std::condition_variable changed;
    Hold hold = Hold::waiting;
    Vst::ParamValue performed = -1.0;
    std::vector<Vst::ParamValue> ended;
};

TEST_P (BundleThreadTest, ProgramTheHostChoosesWhileThePluginsOwnChangeIsReportedStays)
{
    startWithPrograms();
    ASSERT_FALSE (HasFatalFailure());
    const auto programId = programParameter->id;
    auto handler = makeHostObject<HoldingComponentHandler> (programId);
    ASSERT_EQ (controller->setComponentHandler (handler), kResultTrue);

    // The plug-in's own editor selects program 1 and asks for its display to be updated;
    // a switch the host makes, the plug-in does not report. JUCE's controller, told on
    // its message thread, reads program 1 and is about to move its program parameter
    // there when the host chooses program 2 on its own thread.
    testPlugin().fn.tp_clearTriggeredReports();
    selectProgramInsideTheWrappedPlugin (testPlugin(), effect, 1);
    testPlugin().updateDisplay (effect);
    ASSERT_TRUE (handler->waitUntilHolding());
    controller->setParamNormalized (programId, normalised (2));
    handler->letGo();

    // The report of program 1 takes the plug-in back to no program the host left.
    ASSERT_TRUE (handler->waitForEnded ([] (auto& ended) { return ! ended.empty(); }));
    EXPECT_EQ (wrappedProgram(), 2);
    EXPECT_FLOAT_EQ (wrappedValue (0), programValue (2));

    // The program parameter, and with it the host, end on the program the plug-in is on.
    EXPECT_TRUE (handler->waitForEnded ([&] (auto& ended) { return ended.back() == normalised (2); }));
    EXPECT_EQ (controller->getParamNormalized (programId), normalised (2));
    EXPECT_EQ (wrappedProgram(), 2);

    controller->setComponentHandler (&plugin->getComponentHandler());
}

TEST_P (BundleThreadTest, StateIsSavedWhileAudioRuns)
{
    // Hosts save their sessions from the message thread while audio goes on.
    testPlugin().setPrograms ({ "First", "Second" });
    audioIds = { ids[1] };
    start();
    controller->setParamNormalized (ids[0], 0.25);
    AudioRun run;
    std::vector<std::vector<std::uint8_t>> states;

    runWhileAudioRuns (run, [&]
    {
        for (int i = 0; i < stateSaves; ++i)
            states.push_back (plugin->getComponentState());
    });

    // Every state carries the value nobody changed while it was taken.
    for (auto& state : states)
    {
        controller->setParamNormalized (ids[0], 0.9);
        ASSERT_EQ (plugin->restoreComponentState (state), kResultTrue);
        ASSERT_FLOAT_EQ (wrappedValue (0), 0.25f);
    }
}

INSTANTIATE_TEST_SUITE_P (Products, BundleThreadTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
