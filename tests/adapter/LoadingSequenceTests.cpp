#include "AdapterTestTools.h"
#include "Vst2Opcodes.h"

// What the wrapped plug-in receives while an adapter is constructed, read from the
// test plug-in's log.
//
// The adapter's own steps are: load at 44,100 Hz (the adapter's own rate is still 0,
// which the plug-in must never be told) and block size 0, prepare with the same values,
// set the main buses to stereo and disable the others, hand over its play head (null
// until a host sets one), register as listener, ask once for the editor rectangle (effEditGetRect, 13),
// and build the name table (effGetParamName, 8, in index order). Buses, play head and
// listener stay inside JUCE's instance and leave no line in the log; the tests check
// their outcome on the instance instead.
//
// JUCE's VST 2 hosting adds calls of its own around those steps:
// - while loading: effIdentify (22), effSetSampleRate (10) with the given rate,
//   effSetBlockSize (11) with the block size raised to at least 32, effOpen (0); the
//   bus query effGetSpeakerArrangement (69), effGetInputProperties (33),
//   effGetOutputProperties (34) and, for a plug-in without default layouts, an
//   effSetSpeakerArrangement (42) and the same query again; effCanBeAutomated (26) for
//   every parameter; effCanDo (51) "bypass"; then a second effIdentify and a second
//   effOpen; effSetProgram (2) to program 0 (or effGetProgram (3) and effSetProgram
//   with more than one program); effConnectInput (31) and effConnectOutput (32) for
//   every pin, last pin first; effGetPlugCategory (35); effGetProgramNameIndexed (29);
//   effCanDo "receiveVstMidiEvent";
// - while preparing: effSetSpeakerArrangement (42) with the current main layouts,
//   effCanDo "receiveVstMidiEvent", effSetSampleRate, effSetBlockSize with the block
//   size raised to at least 16, effMainsChanged (12) on, for a plug-in without an
//   editor two setParameter calls on parameter 0 (moved and put back), and
//   effStartProcess (71).
// Without a .vstxml file beside the plug-in JUCE caches no parameter names, so every
// name the adapter asks for reaches the plug-in.

namespace
{
    using namespace vst2opcodes;

    struct Step
    {
        const char* what;
        std::function<bool (const LoggedCall&)> matches;
    };

    Step dispatch (const char* what, int opcode, std::function<bool (const LoggedCall&)> also = {})
    {
        return { what, [=] (const LoggedCall& c) { return c.isDispatch (opcode) && (also == nullptr || also (c)); } };
    }

    /** Where each step occurs, each after the one before; -1 from the first missing one on. */
    std::vector<int> findInOrder (const std::vector<LoggedCall>& calls, const std::vector<Step>& steps)
    {
        std::vector<int> positions;
        size_t next = 0;

        for (auto& step : steps)
        {
            while (next < calls.size() && ! step.matches (calls[next]))
                ++next;

            positions.push_back (next < calls.size() ? (int) next++ : -1);
        }

        return positions;
    }

    int firstIndexOf (const std::vector<LoggedCall>& calls, int opcode)
    {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].isDispatch (opcode))
                return (int) i;

        return -1;
    }

    const char* wrapperName (juce::AudioProcessor::WrapperType type)
    {
        return juce::AudioProcessor::getWrapperTypeDescription (type);
    }
}

//==============================================================================
TEST_F (AdapterTest, ConstructionReachesTheWrappedPluginInTheAdaptersOrder)
{
    using WT = juce::AudioProcessor::WrapperType;

    struct Case
    {
        WT type;
        int numParameters;
        int nameRequestsPerParameter;   // table build: the name, and under AU and AAX the validity test and AAX's raw name
    };

    const Case cases[] = {
        { WT::wrapperType_VST3,      3, 1 },
        { WT::wrapperType_VST3,      0, 0 },
        { WT::wrapperType_VST3,      1, 1 },
        { WT::wrapperType_AudioUnit, 3, 2 },
        { WT::wrapperType_AAX,       3, 3 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::string (wrapperName (c.type)) + ", parameters: " + std::to_string (c.numParameters));

        auto folder = testsupport::WrappedFolder::temporary();
        auto& control = folder.putTestPlugin (thisProduct());
        control.setParameterCount (c.numParameters);
        control.setLogCategory (TP_LOG_GET_PARAMETER, false);

        auto adapter = createAdapter (folder, c.type);
        ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();

        const auto calls = loggedCalls (control);
        const auto opt = [] (double v) { return [=] (const LoggedCall& call) { return call.opt == v; }; };
        const auto value = [] (double v) { return [=] (const LoggedCall& call) { return call.value == v; }; };

        std::vector<Step> steps {
            dispatch ("loading: sample rate 44100", effSetSampleRate, opt (44100.0)),
            dispatch ("loading: block size 0, raised by JUCE to 32", effSetBlockSize, value (32)),
            dispatch ("loading: the effect is opened", effOpen),
            dispatch ("preparation: sample rate 44100", effSetSampleRate, opt (44100.0)),
            dispatch ("preparation: block size 0, raised by JUCE to 16", effSetBlockSize, value (16)),
            dispatch ("preparation: processing switched on", effMainsChanged, value (1)),
            dispatch ("preparation: processing started", effStartProcess),
            dispatch ("the editor rectangle", effEditGetRect, [] (auto& call) { return call.index == 0 && call.value == 0; }),
        };

        const auto positions = findInOrder (calls, steps);

        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_GE (positions[i], 0) << "missing, or out of order: " << steps[i].what;

        EXPECT_EQ (countDispatches (calls, effEditGetRect), 1);
        EXPECT_TRUE (std::none_of (calls.begin(), calls.end(), [] (auto& call) { return call.isDispatch (effSetSampleRate) && call.opt <= 0.0; }))
            << "the plug-in was told a rate of 0";

        // JUCE asks for no name of its own; every name request comes after the
        // rectangle, from the table build, in index order.
        const auto rect = firstIndexOf (calls, effEditGetRect);
        ASSERT_GE (rect, 0);
        EXPECT_EQ (countDispatches ({ calls.begin(), calls.begin() + rect }, effGetParamName), 0);

        std::vector<int> expectedIndices, indicesAfterRect;

        for (int k = 0; k < c.numParameters; ++k)
            expectedIndices.insert (expectedIndices.end(), (size_t) c.nameRequestsPerParameter, k);

        for (size_t i = (size_t) rect + 1; i < calls.size(); ++i)
        {
            EXPECT_TRUE (calls[i].isDispatch (effGetParamName)) << "after the table build began: " << calls[i].line;
            indicesAfterRect.push_back (calls[i].index);
        }

        EXPECT_EQ (indicesAfterRect, expectedIndices);
    }
}

TEST_F (LoadedAdapterTest, TheInstanceIsLeftAt44100WithTheAdapterListening)
{
    plugin->setParameters ({ "Time", "Feedback" });
    load();
    auto& instance = *adapter->getWrappedPlugin();

    EXPECT_EQ (instance.getSampleRate(), 44100.0);
    EXPECT_EQ (instance.getBlockSize(), 0);
    EXPECT_EQ (plugin->getEffectState().sampleRate, 44100.0f);

    // The host's own rate reaches the plug-in at every preparation.
    for (auto rate : { 48000.0, 96000.0 })
    {
        adapter->prepareToPlay (rate, 512);
        EXPECT_EQ (instance.getSampleRate(), rate);
        EXPECT_EQ (plugin->getEffectState().sampleRate, (float) rate);
    }

    // The adapter hears the instance: a change the plug-in reports reaches the
    // adapter's own listeners.
    RecordingListener listener;
    adapter->addListener (&listener);
    plugin->automate (0, 1, 0.25f);
    adapter->removeListener (&listener);

    const auto events = listener.takeEvents();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].kind, RecordingListener::Kind::parameterChanged);
    EXPECT_EQ (events[0].index, 1);
}

TEST_F (AdapterTest, TheWrappedMainBusesBecomeStereoAfterPreparation)
{
    struct Case
    {
        const char* what;
        int channels;
        int speakerArrangement;           // 0: the test plug-in's default pins
        const char* preparedArrangement;  // what construction's preparation hands over
    };

    // VST 2 speaker arrangement types: 1 stereo, 11 four channels (4.0 music).
    const Case cases[] = {
        { "a stereo plug-in",                      2, 0,  "in=1/2 out=1/2" },
        { "one bus of four channels in and out",   4, 11, "in=11/4 out=11/4" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto folder = testsupport::WrappedFolder::temporary();
        auto& control = folder.putTestPlugin (thisProduct());
        control.setChannelCounts (c.channels, c.channels);

        if (c.speakerArrangement != 0)
        {
            control.fn.tp_setPinProperties (1, 0, "In", TP_PIN_IS_ACTIVE | TP_PIN_USE_SPEAKER, c.speakerArrangement);
            control.fn.tp_setPinProperties (0, 0, "Out", TP_PIN_IS_ACTIVE | TP_PIN_USE_SPEAKER, c.speakerArrangement);
        }

        auto adapter = createAdapter (folder);
        ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();
        auto& instance = *adapter->getWrappedPlugin();

        // Preparation came first: it still handed over the plug-in's own layout.
        const auto arrangements = control.findLogLines ({ "effSetSpeakerArrangement(42)" });
        ASSERT_FALSE (arrangements.empty());
        EXPECT_NE (arrangements.back().find (c.preparedArrangement), std::string::npos) << arrangements.back();

        ASSERT_EQ (instance.getBusCount (true), 1);
        ASSERT_EQ (instance.getBusCount (false), 1);
        EXPECT_EQ (instance.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
        EXPECT_EQ (instance.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

        // The next preparation hands the stereo layout to the plug-in.
        control.clearLog();
        adapter->prepareToPlay (44100.0, 256);
        const auto next = control.findLogLines ({ "effSetSpeakerArrangement(42)" });
        ASSERT_EQ (next.size(), 1u);
        EXPECT_NE (next[0].find ("in=1/2 out=1/2"), std::string::npos) << next[0];
    }
}
