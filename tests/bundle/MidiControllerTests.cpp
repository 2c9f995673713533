// The parameters JUCE's VST3 wrapper shows for MIDI controllers, which the corrected
// wrapper answers from its controller table instead of holding a parameter object for
// each: what a host reads of them, their values and texts, and a host's change of one
// reaching the wrapped plug-in as the controller message it stands for.

#include "BundleTestSupport.h"
#include "JuceVst3Facts.h"

#include "Strings.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

using jucevst3::MidiControllerScheme;
using jucevst3::numMidiChannels;
using jucevst3::numMidiControllers;

// The tests walk the controllers with plain int counters and cast them to Vst::CtrlNumber, and
// they address aftertouch and pitch bend by the SDK's constants. A table of another width would
// shift every index worked out below.
static_assert (numMidiControllers == Vst::kCountCtrlNumber, "JUCE's controller parameters cover the SDK's controller numbers");

// SetUp creates no plug-in here, so each test calls createPlugin itself, and does so before
// anything that reads the plug-in.
class MidiControllerTest : public PluginTest
{
protected:
    bool wrapsAPlugin() const   { return GetParam().wrapped == Wrapped::testPlugin; }

    // Needs a created plug-in, because the controllers' IDs are worked out from its parameter
    // count and from whether a plug-in is wrapped.
    MidiControllerScheme scheme()
    {
        return MidiControllerScheme::forParameters (plugin->getParameterCount(), wrapsAPlugin());
    }
};

TEST_P (MidiControllerTest, InfosAndMappingFollowJucesScheme)
{
    createPlugin();
    const auto expected = scheme();
    const auto infos = plugin->getParameterInfos();
    // Fatal on purpose: the loops below index infos by position and rely on this exact size.
    ASSERT_EQ ((int) infos.size(), expected.numOwnParameters + jucevst3::numMidiControllerParameters);

    // The bypass, among the controller's own parameters.
    const auto bypass = std::find_if (infos.begin(), infos.begin() + expected.numOwnParameters,
                                      [] (const auto& info) { return (info.flags & Vst::ParameterInfo::kIsBypass) != 0; });
    // The search stops where the controllers' entries begin. Without this check, a missing bypass
    // would let the next line read the first controller entry as if it were the bypass.
    ASSERT_NE (bypass, infos.begin() + expected.numOwnParameters);
    // With a wrapped plug-in the bypass has its own position in the list as its ID; without one it
    // has a fixed ID.
    EXPECT_EQ (bypass->id, wrapsAPlugin() ? (Vst::ParamID) (bypass - infos.begin()) : jucevst3::bypassParameterIdWithoutIndex);

    FUnknownPtr<Vst::IMidiMapping> mapping (plugin->getController());
    ASSERT_NE (mapping.get(), nullptr);

    for (int channel = 0; channel < numMidiChannels; ++channel)
    {
        for (int controller = 0; controller < numMidiControllers; ++controller)
        {
            // The controllers follow the plug-in's own parameters, one channel after another. With
            // 130 controllers to a channel, controller 7 on the fourth channel (channel 3) is at
            // numOwnParameters + 3 * 130 + 7, or 397 past the own ones.
            const auto& info = infos[(size_t) (expected.numOwnParameters + channel * numMidiControllers + controller)];
            const auto title = jucevst3::midiControllerTitle (channel, controller);

            // ASSERT rather than EXPECT, so that a shifted table stops at its first wrong entry
            // instead of reporting each of the many that follow.
            ASSERT_EQ (getTitle (info), title);
            ASSERT_EQ (info.id, expected.idOf (channel, controller)) << title;
            ASSERT_EQ (getShortTitle (info), "") << title;
            ASSERT_EQ (getUnits (info), "") << title;
            ASSERT_EQ (info.stepCount, 0) << title;
            ASSERT_EQ (info.defaultNormalizedValue, 0.0) << title;
            ASSERT_EQ (info.unitId, Vst::kRootUnitId) << title;
            ASSERT_EQ (info.flags, 0) << title;

            // The one event input bus; other buses have no assignment (EntryPointTests).
            Vst::ParamID id = 0;
            ASSERT_EQ (mapping->getMidiControllerAssignment (0, (int16) channel, (Vst::CtrlNumber) controller, id), kResultTrue) << title;
            ASSERT_EQ (id, info.id) << title;
        }
    }

    // The nearest indices outside the list on either side: one past the last entry, and -1.
    Vst::ParameterInfo info {};
    EXPECT_EQ (plugin->getController()->getParameterInfo ((int32) infos.size(), info), kResultFalse);
    EXPECT_EQ (plugin->getController()->getParameterInfo (-1, info), kResultFalse);
}

TEST_P (MidiControllerTest, ValuesAreClampedAndTextsAreFloatsOfFourDecimals)
{
    createPlugin();
    const auto expected = scheme();
    auto& controller = *plugin->getController();

    // The first entry of the table, one from the middle and the very last.
    for (const auto id : { expected.idOf (0, 0), expected.idOf (7, 64), expected.idOf (15, Vst::kPitchBend) })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (controller.getParamNormalized (id), 0.0);

        // Each value read differs from the one before it (0, then 0.25, 1, 0, 1), so a set that
        // did nothing would show. A value out of range is clamped and still answered with
        // kResultTrue.
        const std::vector<std::pair<double, double>> setAndRead { { 0.25, 0.25 }, { 1.5, 1.0 }, { -0.5, 0.0 }, { 1.0, 1.0 } };

        for (auto [set, read] : setAndRead)
        {
            EXPECT_EQ (controller.setParamNormalized (id, set), kResultTrue) << set;
            EXPECT_EQ (controller.getParamNormalized (id), read) << set;
        }

        EXPECT_EQ (plugin->getParameterText (id, 0.25), "0.2500");
        EXPECT_EQ (plugin->getParameterText (id, 1.0 / 3.0), "0.3333");
        EXPECT_EQ (plugin->getParameterText (id, 1.0), "1.0000");

        Vst::String128 text {};
        // Starts outside the normalized range, so a call that reports success without writing the
        // value fails the comparison.
        Vst::ParamValue value = -1.0;
        copyToUtf16 ("0.3", text, 128);
        EXPECT_EQ (controller.getParamValueByString (id, text, value), kResultTrue);
        EXPECT_DOUBLE_EQ (value, 0.3);
        copyToUtf16 ("loud", text, 128);
        EXPECT_EQ (controller.getParamValueByString (id, text, value), kResultFalse);

        // Plain and normalized values are the same for these parameters, so both conversions must
        // return the number unchanged.
        EXPECT_EQ (controller.normalizedParamToPlain (id, 0.3), 0.3);
        EXPECT_EQ (controller.plainParamToNormalized (id, 0.3), 0.3);
    }
}

INSTANTIATE_TEST_SUITE_P (Products, MidiControllerTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::missing, Wrapped::testPlugin })),
                          pluginCaseName);

//==============================================================================
class WrappedMidiControllerTest : public MidiControllerTest {};

TEST_P (WrappedMidiControllerTest, AHostsChangeReachesTheWrappedPluginAsItsControllerMessage)
{
    constexpr int blockSize = 256;
    createPlugin().startProcessing (Vst3Plugin::makeProcessSetup (44100.0, blockSize));
    auto buffers = plugin->createAudioBuffers (blockSize);
    const auto expected = scheme();

    auto changes = makeHostObject<ParameterChanges>();
    // The arguments are the parameter's ID, the sample offset in the block and the normalized
    // value. The offsets differ, so the test also shows that each message keeps its own position.
    changes->addChange (expected.idOf (3, 7), 12, 0.5);                    // controller 7 on channel 4
    changes->addChange (expected.idOf (0, Vst::kAfterTouch), 40, 0.25);    // channel pressure on channel 1
    changes->addChange (expected.idOf (15, Vst::kPitchBend), 100, 0.75);   // pitch bend on channel 16

    Vst3Plugin::Block block { blockSize };
    block.inputParameterChanges = changes;
    ASSERT_EQ (plugin->process (*buffers, block), kResultOk);

    // The low half of a status byte is the channel counted from 0, so channel 4 gives 0xb3. The
    // values work out as 0.5 * 128 = 64 and 0.25 * 128 = 32; for pitch bend, 0.75 * 0x4000 =
    // 12288, which is 96 * 128 + 0, hence the bytes 0 and 96.
    struct Message
    {
        int deltaFrames;
        unsigned char status, data1, data2;
    };

    // JUCE's conversion: value * 128 for controllers and pressure, value * 0x4000 for
    // pitch bend (least significant seven bits first).
    const std::vector<Message> messages { { 12, 0xb3, 7, 64 }, { 40, 0xd0, 32, 0 }, { 100, 0xef, 0, 96 } };
    const auto received = testPlugin().getMidiEvents();
    // Fatal, since the loop indexes received by the expected count; it also catches additional
    // messages.
    ASSERT_EQ (received.size(), messages.size());

    for (size_t i = 0; i < messages.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (received[i].type, 1);
        EXPECT_EQ (received[i].deltaFrames, messages[i].deltaFrames);
        EXPECT_EQ (received[i].data[0], messages[i].status);
        EXPECT_EQ (received[i].data[1], messages[i].data1);
        EXPECT_EQ (received[i].data[2], messages[i].data2);
    }
}

// Only the test plug-in records the MIDI events it receives, so this suite leaves out the case
// without a wrapped plug-in. That is why it has a fixture of its own.
INSTANTIATE_TEST_SUITE_P (Products, WrappedMidiControllerTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
