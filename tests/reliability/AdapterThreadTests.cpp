// The adapter used from several threads at once, as JUCE's VST3 wrapper uses it: the
// host's message thread (this test's thread, JUCE's message thread), the audio thread,
// which processes under the adapter's callback lock and applies the host's
// automation there, and a thread of the wrapped plug-in's own, such as its editor's.
//
// These are meant for a ThreadSanitizer build, which reports every unordered access;
// in other builds they check that nothing is lost or mixed up on the way.

#include "AdapterTestTools.h"
#include "ReliabilitySupport.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <thread>

namespace
{

using reliability::AudioRun;

using namespace reliability::threadwork;

// The test plug-in's default parameters, each given one role so that the checks can
// tell where a value came from.
constexpr int hostParameterA = 0, hostParameterB = 1, editorParameter = 2, processParameter = 3;
constexpr float processReportValue = 0.75f;

float hostValue (int i)     { return (float) (i % 101) / 100.0f; }
float editorValue (int i)   { return (float) (i % 97) / 96.0f; }

class AdapterThreadTest : public LoadedAdapterTest
{
protected:
    void start()
    {
        load().enableAllBuses();   // as a host activates them
        adapter->prepareToPlay (48000.0, blockSize);
        adapter->addListener (&listener);
    }

    void TearDown() override
    {
        if (adapter != nullptr)
            adapter->removeListener (&listener);
    }

    /** The audio thread's work: every block first applies a host change, as JUCE's
        VST3 wrapper does with the block's parameter changes before it takes the
        callback lock, then processes under that lock. */
    void processUntilFinished (AudioRun& run)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (adapter->getTotalNumInputChannels(),
                                                     adapter->getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; run.shouldKeepProcessing(); ++block)
        {
            buffer.clear();

            adapter->setParameter (audioParameters[(size_t) block % audioParameters.size()], hostValue (block));

            {
                const juce::ScopedLock audioLock (adapter->getCallbackLock());
                adapter->processBlock (buffer, midi);
            }

            midi.clear();
            run.blockDone();
        }
    }

    /** Runs the audio thread while the host's work runs here, on the message thread,
        and the other work on threads of their own; the audio thread stops when all
        the others are done. */
    void runWhileAudioRuns (AudioRun& run, std::function<void()> messageThreadWork,
                            std::vector<std::function<void()>> otherWork = {})
    {
        reliability::runWhileAudioRuns (run, [&] { processUntilFinished (run); }, std::move (messageThreadWork), otherWork);
    }

    std::vector<RecordingListener::Event> eventsFor (RecordingListener::Kind kind, int index)
    {
        std::vector<RecordingListener::Event> found;

        for (auto& e : recorded)
            if (e.kind == kind && e.index == index)
                found.push_back (e);

        return found;
    }

    std::vector<int> audioParameters { hostParameterA, hostParameterB };   // automated on the audio thread
    RecordingListener listener;
    std::vector<RecordingListener::Event> recorded;
};

TEST_F (AdapterThreadTest, HostSetsAndReadsParametersWhileAudioRuns)
{
    start();
    AudioRun run;

    runWhileAudioRuns (run, [&]
    {
        for (int i = 0; i < hostIterations; ++i)
        {
            const auto index = i % 2 == 0 ? hostParameterB : hostParameterA;
            adapter->setParameter (index, hostValue (i));

            const auto value = adapter->getParameter (index);
            ASSERT_TRUE (value >= 0.0f && value <= 1.0f) << value;
            ASSERT_TRUE (adapter->getParameterText (index).isNotEmpty());
        }
    });

    EXPECT_GT (run.getBlocks(), 0);

    // Whoever set a value last, it is the one the wrapped plug-in holds now.
    adapter->setParameter (hostParameterA, 0.3f);
    EXPECT_FLOAT_EQ (adapter->getParameter (hostParameterA), 0.3f);
    EXPECT_FLOAT_EQ (plugin->fn.tp_getParameterValue (0, hostParameterA), 0.3f);
}

TEST_F (AdapterThreadTest, WrappedPluginReportsFromItsEditorThreadAndFromProcessing)
{
    // The wrapped plug-in reports a change after every block, on the audio thread.
    plugin->fn.tp_addTriggeredReport (TP_TRIGGER_PROCESS, TP_REPORT_AUTOMATE, processParameter, processReportValue, 0);
    start();
    const auto effect = plugin->getLatestEffectId();
    AudioRun run;

    auto editorThread = [&]
    {
        for (int i = 0; i < editorReports; ++i)
        {
            plugin->beginEdit (effect, editorParameter);
            plugin->automate (effect, editorParameter, editorValue (i));
            plugin->endEdit (effect, editorParameter);
        }
    };

    runWhileAudioRuns (run, [&]
    {
        for (int i = 0; i < hostIterations; ++i)
        {
            adapter->setParameter (i % 2 == 0 ? hostParameterA : hostParameterB, hostValue (i));
            adapter->getParameter (editorParameter);
            adapter->getParameter (processParameter);
        }
    }, { editorThread });

    recorded = listener.takeEvents();

    // Every report reaches the adapter's listeners once, the editor's in their order.
    const auto editorChanges = eventsFor (RecordingListener::Kind::parameterChanged, editorParameter);
    ASSERT_EQ ((int) editorChanges.size(), editorReports);

    for (int i = 0; i < editorReports; ++i)
        ASSERT_FLOAT_EQ (editorChanges[(size_t) i].value, editorValue (i)) << "report " << i;

    EXPECT_EQ ((int) eventsFor (RecordingListener::Kind::gestureBegin, editorParameter).size(), editorReports);
    EXPECT_EQ ((int) eventsFor (RecordingListener::Kind::gestureEnd, editorParameter).size(), editorReports);

    const auto processChanges = eventsFor (RecordingListener::Kind::parameterChanged, processParameter);
    EXPECT_EQ ((int) processChanges.size(), run.getBlocks());

    for (auto& change : processChanges)
        ASSERT_FLOAT_EQ (change.value, processReportValue);

    for (auto& e : recorded)
        ASSERT_EQ (e.source, adapter.get());

    EXPECT_FLOAT_EQ (adapter->getParameter (editorParameter), editorValue (editorReports - 1));
}

TEST_F (AdapterThreadTest, ProgramIsSwitchedWhileAudioRuns)
{
    const std::vector<std::string> programs { "Low", "Lower middle", "Upper middle", "High" };
    plugin->setPrograms (programs);

    for (int p = 0; p < (int) programs.size(); ++p)
        plugin->fn.tp_setProgramParameterValue (p, hostParameterA, 0.1f + 0.2f * (float) p);

    // The plug-in asks its host to update its display on every switch, as plug-ins do;
    // JUCE passes that on from the message thread.
    plugin->fn.tp_addTriggeredReport (effSetProgram, TP_REPORT_UPDATE_DISPLAY, 0, 0.0f, 0);
    audioParameters = { hostParameterB };
    start();
    AudioRun run;

    runWhileAudioRuns (run, [&]
    {
        for (int i = 0; i < programSwitches; ++i)
        {
            const auto program = i % (int) programs.size();
            adapter->setCurrentProgram (program);
            ASSERT_EQ (adapter->getCurrentProgram(), program);
            ASSERT_EQ (adapter->getProgramName (program), juce::String (programs[(size_t) program]));
            adapter->getParameter (hostParameterA);
            deliverPendingMessages();
        }
    });

    // Only B was automated: every program still holds its own value of A.
    for (int program = 0; program < (int) programs.size(); ++program)
    {
        adapter->setCurrentProgram (program);
        EXPECT_EQ (plugin->getEffectState().currentProgram, program);
        EXPECT_FLOAT_EQ (adapter->getParameter (hostParameterA), 0.1f + 0.2f * (float) program);
    }

    deliverPendingMessages();

    recorded = listener.takeEvents();
    const auto programReports = std::count_if (recorded.begin(), recorded.end(), [] (auto& e)
    {
        return e.kind == RecordingListener::Kind::processorChanged && e.details.programChanged;
    });
    EXPECT_GT (programReports, 0) << "no program change reached the adapter's listeners";
}

/** Does with a value the adapter reports what JUCE's VST3 controller does on its
    message thread: hands it straight back through setParameter. Just before, as if
    another thread had got in between, the wrapped plug-in's value moves on, and
    another thread (the host's audio thread) sets a value of its own. */
class EchoingListener  : public juce::AudioProcessorListener
{
public:
    EchoingListener (TestPluginControl& p, float newer) : plugin (p), newerValue (newer) {}

    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float value) override
    {
        if (index != hostParameterA)
            return;

        plugin.fn.tp_setParameterValue (0, index, newerValue);
        ++echoes;

        if (auto* adapter = dynamic_cast<AdapterAudioProcessor*> (processor))
        {
            std::thread host ([=] { adapter->setParameter (hostParameterB, hostValue); });
            host.join();
            adapter->setParameter (index, value);
        }
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int echoes = 0;
    static constexpr float hostValue = 0.7f;

private:
    TestPluginControl& plugin;
    const float newerValue;
};

TEST_F (AdapterThreadTest, TheEchoOfAProgramsReportedValuesOverwritesNoNewerValue)
{
    plugin->setPrograms ({ "First", "Second" });
    plugin->fn.tp_setProgramParameterValue (1, hostParameterA, 0.3f);
    start();

    EchoingListener echo (*plugin, 0.9f);
    adapter->addListener (&echo);
    adapter->setCurrentProgram (1);
    adapter->removeListener (&echo);

    ASSERT_EQ (echo.echoes, 1) << "the new program's value was not reported";
    EXPECT_FLOAT_EQ (plugin->fn.tp_getParameterValue (0, hostParameterA), 0.9f);
    EXPECT_FLOAT_EQ (plugin->fn.tp_getParameterValue (0, hostParameterB), EchoingListener::hostValue)
        << "a value set on another thread during the report is the host's own";

    // Outside a report the host's values arrive as ever.
    adapter->setParameter (hostParameterA, 0.4f);
    EXPECT_FLOAT_EQ (plugin->fn.tp_getParameterValue (0, hostParameterA), 0.4f);
}

TEST_F (AdapterThreadTest, StateIsSavedWhileAudioRuns)
{
    // Hosts save their sessions from the message thread while audio goes on.
    plugin->setPrograms ({ "First", "Second" });
    audioParameters = { hostParameterB };
    start();
    adapter->setParameter (hostParameterA, 0.25f);
    AudioRun run;
    std::vector<juce::MemoryBlock> states;

    runWhileAudioRuns (run, [&]
    {
        for (int i = 0; i < stateSaves; ++i)
        {
            juce::MemoryBlock state;
            adapter->getStateInformation (state);
            states.push_back (state);
        }
    });

    // Every state carries the value nobody changed while it was taken.
    for (auto& state : states)
    {
        adapter->setParameter (hostParameterA, 0.9f);
        adapter->setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_FLOAT_EQ (adapter->getParameter (hostParameterA), 0.25f);
    }
}

} // namespace
