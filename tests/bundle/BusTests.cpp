// The buses a host finds on a component right after creating it.

#include "BundleTestSupport.h"

#include "pluginterfaces/vst/vstspeaker.h"

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

// Checks the buses that a newly created component reports, with the test plug-in wrapped and with
// nothing wrapped. One test compares the audio buses with the product's expected list through
// expectAudioBuses, once for each direction; the other reads the event buses. Both create their
// own plug-in through the fixture and read without starting to process.
class BusTest : public PluginTest {};

void expectAudioBuses (Vst3Plugin& plugin, Vst::BusDirection direction, const std::vector<ExpectedBus>& expected)
{
    // A wrong count ends this helper but not the test that called it, because a fatal GoogleTest
    // assertion returns from its own function alone. The outputs are therefore still checked when
    // the inputs fail.
    ASSERT_EQ (plugin.getBusCount (Vst::kAudio, direction), (int) expected.size());

    for (int i = 0; i < (int) expected.size(); ++i)
    {
        SCOPED_TRACE ((direction == Vst::kInput ? "input bus " : "output bus ") + std::to_string (i));

        const auto info = plugin.getBusInfo (Vst::kAudio, direction, i);
        ASSERT_TRUE (info.has_value());
        EXPECT_EQ (info->mediaType, Vst::kAudio);
        EXPECT_EQ (info->direction, direction);
        EXPECT_EQ (getName (*info), expected[(size_t) i].name);
        EXPECT_EQ (info->busType, expected[(size_t) i].type);
        EXPECT_EQ (info->channelCount, 2);
        // The flags are compared as a whole, so a bus with a further flag beside kDefaultActive
        // fails too.
        EXPECT_EQ (info->flags, (uint32) Vst::BusInfo::kDefaultActive);
        // Two channels do not make a bus stereo, as other arrangements have two as well, so the
        // arrangement is read besides the count.
        EXPECT_EQ (plugin.getBusArrangement (direction, i), std::optional<Vst::SpeakerArrangement> (Vst::SpeakerArr::kStereo));
    }

    // One past the last bus is no bus.
    EXPECT_FALSE (plugin.getBusInfo (Vst::kAudio, direction, (int) expected.size()).has_value());
    EXPECT_FALSE (plugin.getBusInfo (Vst::kAudio, direction, -1).has_value());
}

TEST_P (BusTest, AudioBusesAreStereoAndOnRightAfterCreation)
{
    // Read before the host activates anything, as a host reads them to decide.
    PluginOptions options;
    options.activateDefaultBuses = false;
    createPlugin (options);

    {
        SCOPED_TRACE ("inputs");
        expectAudioBuses (*plugin, Vst::kInput, expectedAudioInputs (product()));
    }
    {
        SCOPED_TRACE ("outputs");
        expectAudioBuses (*plugin, Vst::kOutput, expectedAudioOutputs (product()));
    }
}

TEST_P (BusTest, OneMidiInputAndNoEventOutput)
{
    createPlugin();

    ASSERT_EQ (plugin->getBusCount (Vst::kEvent, Vst::kInput), 1);
    const auto info = plugin->getBusInfo (Vst::kEvent, Vst::kInput, 0);
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->mediaType, Vst::kEvent);
    EXPECT_EQ (info->direction, Vst::kInput);
    EXPECT_EQ (info->busType, Vst::kMain);
    EXPECT_EQ (info->channelCount, 16);
    EXPECT_EQ (info->flags, (uint32) Vst::BusInfo::kDefaultActive);

    EXPECT_EQ (plugin->getBusCount (Vst::kEvent, Vst::kOutput), 0);
    EXPECT_FALSE (plugin->getBusInfo (Vst::kEvent, Vst::kOutput, 0).has_value());
    // The one event input has index 0, so 1 is the first index past it.
    EXPECT_FALSE (plugin->getBusInfo (Vst::kEvent, Vst::kInput, 1).has_value());
}

INSTANTIATE_TEST_SUITE_P (Products, BusTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::missing, Wrapped::testPlugin })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
