// What each entry point of the component, audio processor, controller, MIDI mapping,
// unit info and connection points answers to host input outside what the plug-in
// declared: indices, IDs, counts, rates, directions, values and null pointers, each
// row answered as docs/host-input.md says. A row that throws fails; one that crashes
// ends the test. The bundles compile JUCE's wrapper corrected (vst3/corrections).

#include "BundleTestSupport.h"
#include "JuceVst3Facts.h"

#include "Messages.h"
#include "ParameterChanges.h"

#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <cmath>
#include <limits>
#include <utility>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

// Puts calls with bad arguments into tables of closures, each with a label and the answer it must
// give, and runs them through expectAnswers against a live plug-in. Many tables also hold calls
// that must succeed, so an object that refuses everything fails as well. Where the answer alone
// would not show damage, the tests read values back from the controller or the wrapped plug-in.
// The suite runs with the test plug-in wrapped and with nothing wrapped, and wrappedIsThere guards
// the checks that need the former.
constexpr auto int32Max = std::numeric_limits<int32>::max();
constexpr auto int32Min = std::numeric_limits<int32>::min();
constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<double>::infinity();
// kInput is 0 and kOutput is 1, so 2 is the first value past the two directions.
constexpr Vst::BusDirection notADirection[] { 2, -1, 99 };
// One number serves as the ID of the program list and of the parameter that selects from it; the
// tests below pass it in both roles.
constexpr Vst::ProgramListID programListId = jucevst3::programParameterId;

/** A message as a careless host may make one: without an attribute list. */
class MessageWithoutAttributes final : public HostObject<Vst::IMessage>
{
public:
    explicit MessageWithoutAttributes (std::string id)  : messageId (std::move (id)) {}

    // The pointer refers to the string held here, so it is good until the next setMessageID or the
    // end of the message.
    FIDString PLUGIN_API getMessageID() override                    { return messageId.c_str(); }
    // A null ID becomes an empty string, because assigning a null pointer to a std::string is
    // undefined.
    void PLUGIN_API setMessageID (FIDString id) override            { messageId = id != nullptr ? id : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override        { return nullptr; }

private:
    std::string messageId;
};

// Builds the start of a row's label, to which the callers add the rest: "getBusCount" with
// direction 99 and type 0 ends up as "getBusCount, direction 99 type 0". A failing row can then be
// found without counting through the loops.
std::string withDirection (const char* call, Vst::BusDirection dir)
{
    return std::string (call) + ", direction " + std::to_string (dir);
}

//==============================================================================
class EntryPointTest : public PluginTest
{
protected:
    bool wrappedIsThere() const     { return GetParam().wrapped == Wrapped::testPlugin; }

    /** The plug-in with four programs when the test plug-in is wrapped, so that the
        controller has its program parameter.
    */
    Vst3Plugin& createWithPrograms()
    {
        // The count has to be set before createPlugin, so that the four programs are there when
        // the plug-in is created. With nothing wrapped there is no test plug-in to script, and the
        // plug-in is created as it is.
        if (wrappedIsThere())
            testPlugin().fn.tp_setProgramCount (4);

        return createPlugin();
    }

    // Takes the count from the product's expected buses and not from the component. A component
    // that counts wrongly therefore cannot shift the rows that use this number as the first index
    // past the end.
    int numBuses (bool isInput) const
    {
        return (int) (isInput ? expectedAudioInputs (product()) : expectedAudioOutputs (product())).size();
    }
};

//==============================================================================
TEST_P (EntryPointTest, BusesThatDoNotExistAreRefusedInEveryDirection)
{
    auto& component = createPlugin().getComponent();
    auto& processor = plugin->getProcessor();
    std::vector<AnsweredCall> rows;

    for (const auto dir : notADirection)
    {
        // The rows run after these loops have ended, so type and dir are captured by value;
        // component and processor outlive the table and are captured by reference.
        for (const auto type : { Vst::kAudio, Vst::kEvent })
        {
            // getBusCount returns a number of buses, not a result code. The cast makes it fit the
            // table, and the 0 expected here means no buses.
            rows.push_back ({ withDirection ("getBusCount", dir) + " type " + std::to_string (type),
                              [&, type, dir] { return (tresult) component.getBusCount (type, dir); }, 0 });
            rows.push_back ({ withDirection ("getBusInfo", dir) + " type " + std::to_string (type),
                              [&, type, dir] { Vst::BusInfo info {}; return component.getBusInfo (type, dir, 0, info); }, kResultFalse });
            rows.push_back ({ withDirection ("activateBus", dir) + " type " + std::to_string (type),
                              [&, type, dir] { return component.activateBus (type, dir, 0, true); }, kResultFalse });
        }

        rows.push_back ({ withDirection ("getBusArrangement", dir),
                          [&, dir] { Vst::SpeakerArrangement arr = 0; return processor.getBusArrangement (dir, 0, arr); }, kResultFalse });
    }

    for (const auto isInput : { true, false })
    {
        const auto dir = isInput ? Vst::kInput : Vst::kOutput;

        // The first index is the one just past the last bus: with a main input and a side chain,
        // buses 0 and 1 exist and 2 is refused. The two extremes are there for index checks whose
        // arithmetic would overflow.
        for (const int32 index : { numBuses (isInput), 99, -1, int32Max, int32Min })
        {
            const auto at = withDirection (" bus ", dir) + " index " + std::to_string (index);
            rows.push_back ({ "getBusInfo audio" + at, [&, dir, index] { Vst::BusInfo info {}; return component.getBusInfo (Vst::kAudio, dir, index, info); }, kResultFalse });
            rows.push_back ({ "activateBus audio" + at, [&, dir, index] { return component.activateBus (Vst::kAudio, dir, index, true); }, kResultFalse });
            rows.push_back ({ "getBusArrangement" + at, [&, dir, index] { Vst::SpeakerArrangement arr = 0; return processor.getBusArrangement (dir, index, arr); }, kResultFalse });
        }

        // Index 1 is past the end in both directions, since there is one event input and no event
        // output.
        rows.push_back ({ withDirection ("getBusInfo event bus 1", dir), [&, dir] { Vst::BusInfo info {}; return component.getBusInfo (Vst::kEvent, dir, 1, info); }, kResultFalse });
    }

    rows.push_back ({ "getBusInfo event output", [&] { Vst::BusInfo info {}; return component.getBusInfo (Vst::kEvent, Vst::kOutput, 0, info); }, kResultFalse });
    // kAudio is 0 and kEvent is 1, so 2 is the first value that is no media type.
    rows.push_back ({ "getBusInfo media type 2", [&] { Vst::BusInfo info {}; return component.getBusInfo (2, Vst::kInput, 0, info); }, kResultFalse });
    rows.push_back ({ "getBusCount media type 2", [&] { return (tresult) component.getBusCount (2, Vst::kInput); }, 0 });

    // What exists still answers.
    rows.push_back ({ "getBusCount audio input", [&] { return (tresult) component.getBusCount (Vst::kAudio, Vst::kInput); }, numBuses (true) });
    // Guards against passing by refusing everything: the same method that turned down the bad
    // indices must accept output 0.
    rows.push_back ({ "getBusArrangement output 0", [&] { Vst::SpeakerArrangement arr = 0; return processor.getBusArrangement (Vst::kOutput, 0, arr); }, kResultTrue });

    expectAnswers (rows);
}

TEST_P (EntryPointTest, ArrangementsForBusesThatDoNotExistAreRefused)
{
    createPlugin();
    auto& processor = plugin->getProcessor();

    // What the refusals leave in place is BusNegotiationTest's; here the answers.
    std::vector<Vst::SpeakerArrangement> stereo (4, Vst::SpeakerArr::kStereo);
    // The array has to be at least as long as the largest count passed, since the component may
    // read that many entries: two inputs and one more make 3 of the 4. The valid proposal comes
    // last, so it also shows that the refusals before it did not block a later one.
    const std::vector<AnsweredCall> rows {
        { "one input more than there are buses", [&] { return processor.setBusArrangements (stereo.data(), numBuses (true) + 1, stereo.data(), numBuses (false)); }, kResultFalse },
        { "one output more than there are buses", [&] { return processor.setBusArrangements (stereo.data(), numBuses (true), stereo.data(), numBuses (false) + 1); }, kResultFalse },
        { "a negative count of inputs", [&] { return processor.setBusArrangements (stereo.data(), -1, stereo.data(), numBuses (false)); }, kResultFalse },
        { "a negative count of outputs", [&] { return processor.setBusArrangements (stereo.data(), numBuses (true), stereo.data(), int32Min); }, kResultFalse },
        { "what there is, stereo", [&] { return processor.setBusArrangements (stereo.data(), numBuses (true), stereo.data(), numBuses (false)); }, kResultTrue },
    };

    expectAnswers (rows);
}

TEST_P (EntryPointTest, ARefusedSetupLeavesThePreviousOneInForce)
{
    createPlugin();
    auto& processor = plugin->getProcessor();
    std::vector<AnsweredCall> rows;

    // NaN needs a row of its own because comparisons with it are false, so a plain test for a rate
    // of zero or less would let it through. The block size of 512 is valid, which leaves the rate
    // as the reason for the refusal.
    for (const double rate : { 0.0, -44100.0, notANumber, infinity, -infinity })
        rows.push_back ({ "setupProcessing at " + std::to_string (rate) + " Hz",
                          [&processor, rate] { auto setup = Vst3Plugin::makeProcessSetup (rate, 512); return processor.setupProcessing (setup); }, kResultFalse });

    // Here the rate is valid and the block size is not. 96000 differs from both rates checked
    // below, so a setup that was refused but partly taken over would show up as a wrong sample
    // rate.
    for (const int32 blockSize : { 0, -1, int32Min })
        rows.push_back ({ "setupProcessing with blocks of " + std::to_string (blockSize),
                          [&processor, blockSize] { auto setup = Vst3Plugin::makeProcessSetup (96000.0, blockSize); return processor.setupProcessing (setup); }, kResultFalse });

    // Activating the plug-in makes the setup in force visible in the wrapped plug-in, so the state
    // is read between the two setActive calls. The plug-in is inactive again afterwards, as a host
    // must have it before the next setupProcessing. A failed ASSERT leaves this lambda, not the
    // test.
    const auto expectPreparedAt = [this] (float rate, int blockSize)
    {
        ASSERT_EQ (plugin->setActive (true), kResultOk);

        if (wrappedIsThere())
        {
            TestPluginEffectState state {};
            ASSERT_NE (testPlugin().fn.tp_getEffectState (0, &state), 0);
            // Exact comparison is fine here, because 44100 and 48000 are both represented exactly
            // in a float.
            EXPECT_EQ (state.sampleRate, rate);
            EXPECT_EQ (state.blockSize, blockSize);
        }

        ASSERT_EQ (plugin->setActive (false), kResultOk);
    };

    // Before any setup the wrapper's own one stands, then the host's last accepted one.
    expectAnswers (rows);
    expectPreparedAt (44100.0f, 1024);

    ASSERT_EQ (plugin->setupProcessing (Vst3Plugin::makeProcessSetup (48000.0, 256)), kResultTrue);
    // The same table runs again, now with an accepted setup to lose: 48000 Hz and 256 samples must
    // survive the refusals, and so must not fall back to the first values either.
    expectAnswers (rows);
    expectPreparedAt (48000.0f, 256);
}

TEST_P (EntryPointTest, BlocksLargerThanTheSetupAreInvalidArguments)
{
    constexpr int setupBlockSize = 64;
    createPlugin().startProcessing (Vst3Plugin::makeProcessSetup (44100.0, setupBlockSize));
    // The buffers hold 1024 samples, enough for the largest block asked for. A component that
    // wrongly processed such a block would then fail by its answer and not by running past the end
    // of the memory.
    const auto buffers = plugin->createAudioBuffers (16 * setupBlockSize);
    fillWithTestSignal (*buffers, 16 * setupBlockSize);

    // With a setup of 64 samples, blocks of 65 and 1024 are refused. The accepted blocks follow in
    // the same table, which shows that processing goes on after a refusal. An empty block is
    // valid, as a host may send one just to deliver parameter changes.
    const std::vector<AnsweredCall> rows {
        { "a block one sample larger", [&] { return plugin->process (*buffers, setupBlockSize + 1); }, kInvalidArgument },
        { "a block sixteen times larger", [&] { return plugin->process (*buffers, 16 * setupBlockSize); }, kInvalidArgument },
        { "a block of the setup's size", [&] { return plugin->process (*buffers, setupBlockSize); }, kResultTrue },
        { "an empty block", [&] { return plugin->process (*buffers, 0); }, kResultTrue },
    };

    expectAnswers (rows);
}

//==============================================================================
TEST_P (EntryPointTest, ParameterMethodsAnswerForTheListAlone)
{
    auto* controller = createWithPrograms().getController();
    const auto count = controller->getParameterCount();
    const Vst::ParamID unknownId = 0x7ffffffe;
    // The unknown ID is checked, not assumed: if a parameter had it, the refusals expected below
    // would be wrong.
    ASSERT_FALSE (plugin->findParameter (unknownId).has_value());
    const auto knownId = plugin->getParameterInfos().front().id;

    std::vector<AnsweredCall> rows;

    // The valid indices are 0 to count - 1, so count itself is the first to be refused; the row
    // after the loop asks for the last valid one.
    for (const int32 index : { count, count + 1, -1, int32Max, int32Min })
        rows.push_back ({ "getParameterInfo " + std::to_string (index),
                          [=] { Vst::ParameterInfo info {}; return controller->getParameterInfo (index, info); }, kResultFalse });

    rows.push_back ({ "getParameterInfo of the last", [=] { Vst::ParameterInfo info {}; return controller->getParameterInfo (count - 1, info); }, kResultTrue });
    rows.push_back ({ "getParamStringByValue of an unknown ID", [=] { Vst::String128 text {}; return controller->getParamStringByValue (unknownId, 0.5, text); }, kResultFalse });
    // The text is a well-formed "1" with its terminating zero, so the refusal can come from the ID
    // alone and not from the parsing.
    rows.push_back ({ "getParamValueByString of an unknown ID", [=] { Vst::TChar text[] = { '1', 0 }; Vst::ParamValue v = 0; return controller->getParamValueByString (unknownId, text, v); }, kResultFalse });
    rows.push_back ({ "setParamNormalized of an unknown ID", [=] { return controller->setParamNormalized (unknownId, 0.5); }, kResultFalse });
    rows.push_back ({ "setParamNormalized of a known ID", [=] { return controller->setParamNormalized (knownId, 0.5); }, kResultTrue });

    // Every parameter but the MIDI controllers' (all alike; the first stands for them)
    // gives a text for any value.
    Vst::ParamID firstMidiControllerId = 0;
    // Controller 0 of channel 0 on bus 0 yields the first ID of the MIDI controllers' parameters,
    // written through the reference argument. The loop below takes the others to follow it without
    // gaps.
    FUnknownPtr<Vst::IMidiMapping> (controller)->getMidiControllerAssignment (0, 0, 0, firstMidiControllerId);

    for (auto& info : plugin->getParameterInfos())
    {
        // The lower comparison is strict so that the first MIDI controller's parameter stays in.
        // The ones skipped run from firstMidiControllerId + 1 to firstMidiControllerId +
        // numMidiControllerParameters - 1.
        if (info.id > firstMidiControllerId && info.id < firstMidiControllerId + jucevst3::numMidiControllerParameters)
            continue;

        // Normalised values lie between 0 and 1, so -1 and 2 are the finite cases outside the
        // range. The ID is copied into the row, because info belongs to the loop and the rows run
        // after it.
        for (const double value : { notANumber, infinity, -1.0, 2.0 })
            rows.push_back ({ "getParamStringByValue of " + getTitle (info) + " at " + std::to_string (value),
                              [=, id = info.id] { Vst::String128 text {}; return controller->getParamStringByValue (id, value, text); }, kResultTrue });
    }

    expectAnswers (rows);

    // The three that answer with a value give one a host can use.
    EXPECT_EQ (controller->getParamNormalized (unknownId), 0.0);
    // For an unknown ID the two conversions hand the value back unchanged. 0.25 tells that apart
    // from a default of 0 and from a value held to 1.
    EXPECT_EQ (controller->normalizedParamToPlain (unknownId, 0.25), 0.25);
    EXPECT_EQ (controller->plainParamToNormalized (unknownId, 0.25), 0.25);
}

TEST_P (EntryPointTest, ValuesThatAreNotNumbersChangeNothingAndOthersAreHeldToTheRange)
{
    createWithPrograms();

    if (! wrappedIsThere())
        GTEST_SKIP() << "the values go to the wrapped plug-in";

    auto* controller = plugin->getController();
    const auto gainId = parameterIdForName ("Gain");
    ASSERT_EQ (controller->setParamNormalized (gainId, 0.25), kResultTrue);

    EXPECT_EQ (controller->setParamNormalized (gainId, notANumber), kInvalidArgument);
    // The refused value must have reached neither side, so the controller's value and the wrapped
    // plug-in's are both read. 0.25 is exact in float and double, which allows the strict
    // comparison.
    EXPECT_EQ (controller->getParamNormalized (gainId), 0.25);
    EXPECT_FLOAT_EQ (testPlugin().fn.tp_getParameterValue (0, 0), 0.25f);

    // The program parameter maps any value to a program of the list.
    for (auto [value, program] : std::vector<std::pair<double, double>> { { 1.0e300, 3.0 }, { -1.0e300, 0.0 }, { notANumber, 0.0 }, { 2.0, 3.0 } })
        EXPECT_EQ (controller->normalizedParamToPlain (programListId, value), program) << "value " << value;

    // With four programs the last one is 3, and 1.0e300 has to end there. Converting a number of
    // that size to an integer is undefined in C++, so it must be brought into range first; this
    // call takes the value all the way to the wrapped plug-in.
    ASSERT_EQ (controller->setParamNormalized (programListId, 1.0e300), kResultTrue);
    TestPluginEffectState state {};
    ASSERT_NE (testPlugin().fn.tp_getEffectState (0, &state), 0);
    EXPECT_EQ (state.currentProgram, 3);

    // The same through the parameter changes of a block.
    plugin->startProcessing (Vst3Plugin::makeProcessSetup (44100.0, 64));
    const auto buffers = plugin->createAudioBuffers (64);
    auto changes = makeHostObject<ParameterChanges>();
    // Read here and not taken to be the 0.25 from above, because the program change in between may
    // have brought parameter values of its own.
    const auto gainBefore = testPlugin().fn.tp_getParameterValue (0, 0);

    // The order matters: NaN comes first, while the gain still has the value read before. After it
    // 5.0 is held to 1 and -5.0 to 0, so each of the two moves the gain to an end of the range.
    for (auto [value, expected] : std::vector<std::pair<double, float>> { { notANumber, gainBefore }, { 5.0, 1.0f }, { -5.0, 0.0f } })
    {
        // The same object is used for each block, so the previous change is removed first;
        // otherwise a block would carry the earlier values too.
        changes->clear();
        changes->addChange (gainId, 0, value);
        EXPECT_EQ (plugin->process (*buffers, Vst3Plugin::Block { 64, changes.get() }), kResultTrue);
        EXPECT_FLOAT_EQ (testPlugin().fn.tp_getParameterValue (0, 0), expected) << "value " << value;
    }
}

//==============================================================================
TEST_P (EntryPointTest, UnitInfoAnswersForItsUnitsListsAndBusesAlone)
{
    createWithPrograms();
    // These pointers are held for the whole test because the rows keep raw pointers to the same
    // interfaces.
    const auto controllerUnits = plugin->queryController<Vst::IUnitInfo>();
    const auto componentUnits = plugin->queryComponent<Vst::IUnitInfo>();
    ASSERT_NE (controllerUnits.get(), nullptr);
    ASSERT_NE (componentUnits.get(), nullptr);

    std::vector<AnsweredCall> rows;

    // The component and the controller both offer unit info and must give the same answers, so one
    // set of rows is built for each, told apart by the prefix in the label.
    for (const auto& [side, unitInfo] : { std::pair<std::string, Vst::IUnitInfo*> { "controller ", controllerUnits.get() },
                                          std::pair<std::string, Vst::IUnitInfo*> { "component ", componentUnits.get() } })
    {
        // A plain copy of the pointer for the closures, since C++17 does not let a lambda capture
        // a structured binding.
        auto* const units = unitInfo;

        // The one unit has index 0, so 1 is the first index past it.
        for (const int32 index : { 1, -1, int32Max, int32Min })
            rows.push_back ({ side + "getUnitInfo " + std::to_string (index), [=] { Vst::UnitInfo info {}; return units->getUnitInfo (index, info); }, kResultFalse });

        for (const int32 index : { 1, -1, int32Min })
            rows.push_back ({ side + "getProgramListInfo " + std::to_string (index), [=] { Vst::ProgramListInfo info {}; return units->getProgramListInfo (index, info); }, kResultFalse });

        // createWithPrograms gives the wrapped case four programs, 0 to 3, so 4 is the first index
        // past them. With nothing wrapped these indices are refused too.
        for (const int32 index : { 4, -1, int32Max, int32Min })
            rows.push_back ({ side + "getProgramName " + std::to_string (index), [=] { Vst::String128 name {}; return units->getProgramName (programListId, index, name); }, kResultFalse });

        // Program 0 is the lowest index a list can have, so the row is about the list's ID.
        rows.push_back ({ side + "getProgramName of another list", [=] { Vst::String128 name {}; return units->getProgramName (programListId + 1, 0, name); }, kResultFalse });

        // The columns after the label are media type, direction, bus and channel. The channel rows
        // name a bus that exists and go just outside it: a stereo input has channels 0 and 1, so 2
        // is refused, and the event input has 0 to 15, so 16 is.
        const std::vector<std::tuple<const char*, Vst::MediaType, Vst::BusDirection, int32, int32>> buses {
            { "audio input 99", Vst::kAudio, Vst::kInput, 99, 0 },
            { "audio input -1", Vst::kAudio, Vst::kInput, -1, 0 },
            { "audio output 1", Vst::kAudio, Vst::kOutput, 1, 0 },
            { "audio input 0, channel 2", Vst::kAudio, Vst::kInput, 0, 2 },
            { "audio input 0, channel -1", Vst::kAudio, Vst::kInput, 0, -1 },
            { "audio, direction 2", Vst::kAudio, 2, 0, 0 },
            { "event output 0", Vst::kEvent, Vst::kOutput, 0, 0 },
            { "event input 1", Vst::kEvent, Vst::kInput, 1, 0 },
            { "event input 0, channel 16", Vst::kEvent, Vst::kInput, 0, 16 },
            { "media type 2", 2, Vst::kInput, 0, 0 },
        };

        // The four values are structured bindings as well, hence the captures that initialise
        // copies of them.
        for (auto [name, type, dir, bus, channel] : buses)
            rows.push_back ({ side + "getUnitByBus " + name, [=, type = type, dir = dir, bus = bus, channel = channel]
                              { Vst::UnitID unit = 12345; return units->getUnitByBus (type, dir, bus, channel, unit); }, kResultFalse });

        rows.push_back ({ side + "getUnitInfo 0", [=] { Vst::UnitInfo info {}; return units->getUnitInfo (0, info); }, kResultTrue });
        // Channel 1 is the last of the stereo output and 15, in the next row, the last of the
        // event input. Together with the refused channels above they fix the upper limit from both
        // sides.
        rows.push_back ({ side + "getUnitByBus audio output 0, channel 1", [=] { Vst::UnitID unit = 12345; return units->getUnitByBus (Vst::kAudio, Vst::kOutput, 0, 1, unit); }, kResultOk });
        rows.push_back ({ side + "getUnitByBus event input 0, channel 15", [=] { Vst::UnitID unit = 12345; return units->getUnitByBus (Vst::kEvent, Vst::kInput, 0, 15, unit); }, kResultOk });
    }

    expectAnswers (rows);
}

TEST_P (EntryPointTest, MidiMappingAnswersForItsOneEventBusAlone)
{
    createPlugin();
    // FUnknownPtr asks the controller for the interface and is null if it has none, hence the
    // check before the rows use it.
    FUnknownPtr<Vst::IMidiMapping> mapping (plugin->getController());
    ASSERT_NE (mapping.get(), nullptr);

    std::vector<AnsweredCall> rows;

    // Channel 0 and controller 7 are valid, as the row for bus 0 confirms, so the bus number is
    // the sole reason for these refusals.
    for (const int32 bus : { 1, 99, -1, int32Min })
        rows.push_back ({ "getMidiControllerAssignment on bus " + std::to_string (bus),
                          [&, bus] { Vst::ParamID id = 12345; return mapping->getMidiControllerAssignment (bus, 0, 7, id); }, kResultFalse });

    rows.push_back ({ "getMidiControllerAssignment on bus 0", [&] { Vst::ParamID id = 12345; return mapping->getMidiControllerAssignment (0, 0, 7, id); }, kResultTrue });

    expectAnswers (rows);
}

//==============================================================================
TEST_P (EntryPointTest, NullPointersAreInvalidArguments)
{
    auto* controller = createWithPrograms().getController();
    auto& component = plugin->getComponent();
    // The interfaces are queried once and kept in smart pointers for as long as the closures below
    // refer to them.
    const auto componentPeer = plugin->queryComponent<Vst::IConnectionPoint>();
    const auto controllerPeer = plugin->queryController<Vst::IConnectionPoint>();
    const auto componentUnits = plugin->queryComponent<Vst::IUnitInfo>();
    const auto controllerUnits = plugin->queryController<Vst::IUnitInfo>();
    const auto channelContext = plugin->queryController<Vst::ChannelContext::IInfoListener>();
    const auto parameterId = plugin->getParameterInfos().front().id;

    // Two rows repeat the text conversions for a MIDI controller's parameter, since an ordinary
    // parameter need not stand for those. Its ID is taken from the mapping and asserted, so that
    // the rows are not refused for an unknown ID.
    Vst::ParamID midiControllerId = 0;
    FUnknownPtr<Vst::IMidiMapping> mapping (controller);
    ASSERT_EQ (mapping->getMidiControllerAssignment (0, 0, 7, midiControllerId), kResultTrue);

    void* obj = nullptr;
    // The rows expect kInvalidArgument except for the controller's connect, which answers
    // kResultFalse. In the rows without an interface ID the address of obj is valid, so the
    // missing ID is the one thing wrong with the call.
    const std::vector<AnsweredCall> rows {
        { "component queryInterface into nothing",  [&] { return component.queryInterface (Vst::IComponent::iid, nullptr); }, kInvalidArgument },
        { "component queryInterface of no ID",      [&] { return component.queryInterface (nullptr, &obj); }, kInvalidArgument },
        { "component getControllerClassId",         [&] { return component.getControllerClassId (nullptr); }, kInvalidArgument },
        { "component connect",                      [&] { return componentPeer->connect (nullptr); }, kInvalidArgument },
        { "component notify",                       [&] { return componentPeer->notify (nullptr); }, kInvalidArgument },
        { "component setState",                     [&] { return component.setState (nullptr); }, kInvalidArgument },
        { "component getState",                     [&] { return component.getState (nullptr); }, kInvalidArgument },
        { "component getProgramName",               [&] { return componentUnits->getProgramName (programListId, 0, nullptr); }, kInvalidArgument },
        { "controller getProgramName",              [&] { return controllerUnits->getProgramName (programListId, 0, nullptr); }, kInvalidArgument },
        { "controller queryInterface into nothing", [&] { return controller->queryInterface (Vst::IEditController::iid, nullptr); }, kInvalidArgument },
        { "controller queryInterface of no ID",     [&] { return controller->queryInterface (nullptr, &obj); }, kInvalidArgument },
        { "controller connect",                     [&] { return controllerPeer->connect (nullptr); }, kResultFalse },
        { "controller notify",                      [&] { return controllerPeer->notify (nullptr); }, kInvalidArgument },
        { "controller getParamStringByValue",       [&] { return controller->getParamStringByValue (parameterId, 0.5, nullptr); }, kInvalidArgument },
        { "controller getParamValueByString",       [&] { Vst::ParamValue v = 0; return controller->getParamValueByString (parameterId, nullptr, v); }, kInvalidArgument },
        { "getParamValueByString, MIDI controller", [&] { Vst::ParamValue v = 0; return controller->getParamValueByString (midiControllerId, nullptr, v); }, kInvalidArgument },
        { "getParamStringByValue, MIDI controller", [&] { return controller->getParamStringByValue (midiControllerId, 0.5, nullptr); }, kInvalidArgument },
        { "controller setChannelContextInfos",      [&] { return channelContext->setChannelContextInfos (nullptr); }, kInvalidArgument },
    };

    expectAnswers (rows);
    // createView returns a pointer and not a result code, so it is checked outside the table.
    EXPECT_EQ (controller->createView (nullptr), nullptr);

    // The processor object the component hands out under JUCE's own interface ID.
    TUID processorIid { 0x01, 0x01, (char) 0xAB, (char) 0xAB, (char) 0xAB, (char) 0xCD, (char) 0xEF, 0x01 };
    // The first eight bytes of the ID are fixed. The manufacturer's four characters fill bytes 8
    // to 11 and the product's bytes 12 to 15, which completes the sixteen and makes the ID differ
    // with the product's code.
    std::copy_n (manufacturerCode().begin(), 4, processorIid + 8);
    std::copy_n (product().code.begin(), 4, processorIid + 12);
    ASSERT_EQ (component.queryInterface (processorIid, &obj), kResultOk);
    // queryInterface has already added a reference for the caller. Passing false takes that one
    // over without adding another, so the object is released exactly once when the pointer goes
    // out of scope.
    IPtr<FUnknown> processorObject (static_cast<FUnknown*> (obj), false);
    expectAnswers ({ { "JUCE's processor object queryInterface into nothing", [&] { return processorObject->queryInterface (FUnknown::iid, nullptr); }, kInvalidArgument } });
}

TEST_P (EntryPointTest, MessagesNamingNoControllerOfTheModuleAreRefused)
{
    // A component connected through proxies takes its controller from a message that
    // names the controller's address; any other number must not be taken for one.
    const auto componentId = module->getClassRecord (0).id;
    // Made straight from the module and not through createPlugin, so the test has connected no
    // controller to it and the messages below are the first it receives.
    const auto component = module->createInstance<Vst::IComponent> (componentId);
    ASSERT_NE (component.get(), nullptr);
    FUnknownPtr<Vst::IConnectionPoint> peer (component);
    ASSERT_NE (peer.get(), nullptr);

    std::vector<AnsweredCall> calls;

    // The message ID and the attribute's name are the genuine ones, which leaves the number as the
    // only thing wrong. A component that cast it to a pointer and used it would read from an
    // arbitrary address.
    for (const Steinberg::int64 address : { (Steinberg::int64) 0x1000, (Steinberg::int64) -1, (Steinberg::int64) 0 })
        calls.push_back ({ "notify naming " + std::to_string (address), [&peer, address]
                           {
                               // The message is created inside the closure, so each row builds its
                               // own when it runs.
                               auto message = makeHostObject<Message>();
                               message->setMessageID ("JuceVST3EditController");
                               message->getAttributes()->setInt ("JuceVST3EditController", address);
                               return peer->notify (message);
                           }, kResultFalse });

    calls.push_back ({ "notify of another message", [&peer]
                       {
                           auto message = makeHostObject<Message>();
                           message->setMessageID ("Something");
                           return peer->notify (message);
                       }, kResultFalse });

    // The ID is the one the component acts on, so it has reason to look for the attribute; the
    // null attribute list has to be noticed before it is used.
    calls.push_back ({ "notify of a message without attributes", [&peer]
                       { return peer->notify (makeHostObject<MessageWithoutAttributes> ("JuceVST3EditController")); }, kResultFalse });

    expectAnswers (calls);

    // The controller's own message still connects the two through proxies.
    createPlugin ({ PluginConnection::throughProxies });
    // A count above zero proves that messages really went through the proxy. Without it the next
    // check could pass for a plug-in connected in another way.
    EXPECT_GT (plugin->getControllerToComponentProxy()->getNumMessagesPassed(), 0);
    EXPECT_GT (plugin->getParameterCount(), 0) << "the controller found its processor";

    // The controller's side of the same rule. The VST 3 SDK's own base class reads a text
    // attribute from messages with the ID "TextMessage", so this ID leads to the attribute list,
    // which is null here.
    const auto controllerPeer = plugin->queryController<Vst::IConnectionPoint>();
    expectAnswers ({ { "controller notify of a text message without attributes",
                       [&] { return controllerPeer->notify (makeHostObject<MessageWithoutAttributes> ("TextMessage")); }, kResultFalse } });
}

INSTANTIATE_TEST_SUITE_P (Products, EntryPointTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin, Wrapped::missing })), pluginCaseName);

} // namespace
} // namespace bundletests
