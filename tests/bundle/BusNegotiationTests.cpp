// What a host negotiates with a component before it activates it, and what it reads
// of the component's processing around that: bus arrangements, the mono input copy,
// latency and tail, and the transport after the component is gone.

#include "BundleTestSupport.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <sstream>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;
using Arrangements = std::vector<Vst::SpeakerArrangement>;
using testsupport::Buses;

constexpr auto stereo = Vst::SpeakerArr::kStereo;   // 0x3
constexpr auto mono = Vst::SpeakerArr::kMono;       // 0x80000
constexpr auto surround51 = Vst::SpeakerArr::k51;
constexpr auto disabled = Vst::SpeakerArr::kEmpty;

struct Proposal
{
    Arrangements inputs, outputs;
};

std::string describe (const Arrangements& arrangements)
{
    std::ostringstream text;
    text << "{";

    for (auto a : arrangements)
        text << " 0x" << std::hex << a;

    text << " }";
    return text.str();
}

//==============================================================================
/** A layout the proposals below are written for: the product's kind of buses and its
    preferred channel configurations. Every product with that layout gets them.
*/
struct Layout
{
    Buses buses;
    std::string channelConfigs;

    bool operator== (const Layout& other) const
    {
        return buses == other.buses && channelConfigs == other.channelConfigs;
    }
};

Layout layoutOf (const Product& product)     { return { product.buses, product.channelConfigs }; }

/** JUCE's default buses, 2 or 1 in and 2 out by the configurations. */
const Layout stereoOrMonoToStereo { Buses::preferredConfigurations, "{2, 2}, {1, 2}" };

/** The product's own: stereo in, a side-chain and stereo out. */
const Layout withSidechain { Buses::ownWithSidechain, "" };

/** The cases of a table for the products of that layout, with the test plug-in wrapped. */
std::vector<PluginCase> casesWith (const Layout& layout)
{
    std::vector<PluginCase> cases;

    for (auto& product : builtProducts())
        if (layout == layoutOf (product))
            cases.push_back ({ product, Wrapped::testPlugin });

    return cases;
}

/** One proposal to an inactive component, after an optional one that sets the scene,
    and the arrangements the host reads back after it.
*/
struct Proposals
{
    Layout layout;
    std::string name;
    std::optional<Proposal> before;
    Proposal proposal;
    tresult expectedResult;
    Arrangements inputsAfter, outputsAfter;
};

/** A row of proposals for one product of its layout. */
struct NegotiationCase : Proposals
{
    std::string product;
};

void PrintTo (const NegotiationCase& c, std::ostream* os)
{
    *os << c.product << " " << c.name;
}

const std::vector<Proposals>& proposalRows()
{
    static const std::vector<Proposals> rows {
        // What its channel configurations allow: 2 or 1 in, 2 out.
        { stereoOrMonoToStereo, "StereoToStereo", {}, { { stereo }, { stereo } }, kResultTrue, { stereo }, { stereo } },
        { stereoOrMonoToStereo, "MonoToStereo",   {}, { { mono }, { stereo } },   kResultTrue, { mono }, { stereo } },
        { stereoOrMonoToStereo, "StereoToMono",   {}, { { stereo }, { mono } },   kResultFalse, { stereo }, { stereo } },
        { stereoOrMonoToStereo, "MonoToMono",     {}, { { mono }, { mono } },     kResultFalse, { stereo }, { stereo } },
        { stereoOrMonoToStereo, "SixToSix",       {}, { { surround51 }, { surround51 } }, kResultFalse, { stereo }, { stereo } },
        { stereoOrMonoToStereo, "BackToStereo", Proposal { { mono }, { stereo } }, { { stereo }, { stereo } }, kResultTrue, { stereo }, { stereo } },
        { stereoOrMonoToStereo, "SixToSixAfterMono", Proposal { { mono }, { stereo } }, { { surround51 }, { surround51 } }, kResultFalse, { mono }, { stereo } },

        // A stereo main output fed by a stereo main input, whatever the side chain is.
        { withSidechain, "StereoToStereo",        {}, { { stereo, stereo }, { stereo } },     kResultTrue, { stereo, stereo }, { stereo } },
        { withSidechain, "MainBusesOnly",         {}, { { stereo }, { stereo } },             kResultTrue, { stereo, stereo }, { stereo } },
        { withSidechain, "MonoSideChain",         {}, { { stereo, mono }, { stereo } },       kResultTrue, { stereo, mono }, { stereo } },
        { withSidechain, "MonoToStereo",          {}, { { mono, stereo }, { stereo } },       kResultFalse, { stereo, stereo }, { stereo } },
        { withSidechain, "StereoToMono",          {}, { { stereo, stereo }, { mono } },       kResultFalse, { stereo, stereo }, { stereo } },
        { withSidechain, "MonoToMono",            {}, { { mono, stereo }, { mono } },         kResultFalse, { stereo, stereo }, { stereo } },
        { withSidechain, "DisabledMainInput",     {}, { { disabled, stereo }, { stereo } },   kResultFalse, { stereo, stereo }, { stereo } },
        { withSidechain, "SurroundMainOutput",    {}, { { stereo, stereo }, { surround51 } }, kResultFalse, { stereo, stereo }, { stereo } },

        // More buses than the component has: nothing may change, and the host is refused
        // (JUCE's own wrapper answered `false` there, which is kResultOk).
        { stereoOrMonoToStereo, "ExtraInputBus",   Proposal { { mono }, { stereo } }, { { stereo, stereo }, { stereo } }, kResultFalse, { mono }, { stereo } },
        { stereoOrMonoToStereo, "ExtraOutputBus",  Proposal { { mono }, { stereo } }, { { stereo }, { stereo, stereo } }, kResultFalse, { mono }, { stereo } },
        { withSidechain, "ExtraInputBus",  {}, { { stereo, mono, stereo }, { stereo } }, kResultFalse, { stereo, stereo }, { stereo } },
        { withSidechain, "ExtraOutputBus", {}, { { stereo, mono }, { stereo, stereo } }, kResultFalse, { stereo, stereo }, { stereo } },
    };

    return rows;
}

/** The rows of each built product's layout, product by product. */
std::vector<NegotiationCase> negotiationCases()
{
    std::vector<NegotiationCase> cases;

    for (auto& product : builtProducts())
        for (auto& row : proposalRows())
            if (row.layout == layoutOf (product))
                cases.push_back ({ row, product.name });

    return cases;
}

class BusNegotiationTest : public ::testing::TestWithParam<NegotiationCase>
{
protected:
    void SetUp() override
    {
        if (! testsupport::hasWrappedFolder())
            GTEST_SKIP() << "the bundles load from the system's folder of wrapped plug-ins";

        const auto bundle = findBuiltBundle (GetParam().product);
        ASSERT_FALSE (bundle.empty());

        wrapped = putWrapped (GetParam().product, Wrapped::testPlugin);
        module = Vst3Module::load (bundle);
        plugin = Vst3Plugin::create (module);
    }

    Arrangements readBack (Vst::BusDirection direction) const
    {
        Arrangements result;

        for (int bus = 0; bus < plugin->getBusCount (Vst::kAudio, direction); ++bus)
            result.push_back (plugin->getBusArrangement (direction, bus).value_or (-1));

        return result;
    }

    std::unique_ptr<WrappedFolder> wrapped;
    std::shared_ptr<Vst3Module> module;
    std::unique_ptr<Vst3Plugin> plugin;
};

TEST_P (BusNegotiationTest, HostReadsBackWhatTheComponentTook)
{
    const auto& c = GetParam();

    if (c.before.has_value())
    {
        ASSERT_EQ (plugin->setBusArrangements (c.before->inputs, c.before->outputs), kResultTrue);
    }

    EXPECT_EQ (plugin->setBusArrangements (c.proposal.inputs, c.proposal.outputs), c.expectedResult)
        << "proposed " << describe (c.proposal.inputs) << " -> " << describe (c.proposal.outputs);

    EXPECT_EQ (describe (readBack (Vst::kInput)), describe (c.inputsAfter));
    EXPECT_EQ (describe (readBack (Vst::kOutput)), describe (c.outputsAfter));

    // Whatever was negotiated, the component still starts with it.
    EXPECT_NO_THROW (plugin->startProcessing (Vst3Plugin::makeProcessSetup (48000.0, 128)));
}

std::string negotiationCaseName (const ::testing::TestParamInfo<NegotiationCase>& info)
{
    return info.param.product + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P (Proposals, BusNegotiationTest, ::testing::ValuesIn (negotiationCases()), negotiationCaseName);

//==============================================================================
class SideChainTest : public PluginTest {};

TEST_P (SideChainTest, SideChainTurnsOffAndOnWhileTheMainBusesStayStereo)
{
    createPlugin();
    constexpr int blockSize = 64;

    for (const bool active : { false, true, false, true })
    {
        SCOPED_TRACE (active ? "side chain on" : "side chain off");

        ASSERT_EQ (plugin->activateBus (Vst::kAudio, Vst::kInput, 1, active), kResultTrue);
        EXPECT_EQ (plugin->getBusArrangement (Vst::kInput, 0), std::optional<Vst::SpeakerArrangement> (stereo));
        EXPECT_EQ (plugin->getBusArrangement (Vst::kInput, 1), std::optional<Vst::SpeakerArrangement> (stereo));
        EXPECT_EQ (plugin->getBusArrangement (Vst::kOutput, 0), std::optional<Vst::SpeakerArrangement> (stereo));

        // Audio still goes through the main buses with the side chain in either state.
        plugin->startProcessing (Vst3Plugin::makeProcessSetup (48000.0, blockSize));
        auto buffers = plugin->createAudioBuffers (blockSize);
        fillWithTestSignal (*buffers, blockSize);
        ASSERT_EQ (plugin->process (*buffers, blockSize), kResultOk);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_FLOAT_EQ (buffers->getOutput (0, channel)[blockSize - 1], testSignal (0, channel, blockSize - 1));

        plugin->stopProcessing();
    }
}

INSTANTIATE_TEST_SUITE_P (Products, SideChainTest, ::testing::ValuesIn (casesWith (withSidechain)), pluginCaseName);

//==============================================================================
class BundleMonoInputTest : public PluginTest {};

TEST_P (BundleMonoInputTest, WrappedPluginHearsTheMonoInputOnBothChannelsInEveryBlock)
{
    constexpr int blockSize = 128;
    createPlugin();
    ASSERT_EQ (plugin->setBusArrangements ({ mono }, { stereo }), kResultTrue);
    plugin->startProcessing (Vst3Plugin::makeProcessSetup (44100.0, blockSize));

    auto buffers = plugin->createAudioBuffers (blockSize);
    ASSERT_EQ (buffers->getNumChannels (true, 0), 1);

    for (int blockNumber = 0; blockNumber < 3; ++blockNumber)
    {
        SCOPED_TRACE ("block " + std::to_string (blockNumber));

        // A different signal in each block, so that a copy made only once would show.
        for (int i = 0; i < blockSize; ++i)
            buffers->getInput (0, 0)[i] = testSignal (0, 0, i) * (float) (blockNumber + 1) * 0.5f;

        ASSERT_EQ (plugin->process (*buffers, blockSize), kResultOk);

        const auto left = testPlugin().getLastBlockInput (0);
        const auto right = testPlugin().getLastBlockInput (1);
        ASSERT_EQ (left.size(), (size_t) TP_RECORDED_SAMPLES);
        ASSERT_EQ (right.size(), left.size());

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_FLOAT_EQ ((float) left[i], buffers->getInput (0, 0)[i]) << "sample " << i;
            ASSERT_EQ (right[i], left[i]) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Products, BundleMonoInputTest, ::testing::ValuesIn (casesWith (stereoOrMonoToStereo)), pluginCaseName);

//==============================================================================
struct DelayCase
{
    int latency;
    long long tail;
};

class LatencyAndTailTest : public PluginTest {};

TEST_P (LatencyAndTailTest, HostReadsTheWrappedLatencyAndTail)
{
    constexpr double sampleRate = 48000.0;

    for (const auto [latency, tail] : { DelayCase { 0, 0 }, DelayCase { 441, 48000 }, DelayCase { 2048, 7 } })
    {
        SCOPED_TRACE ("latency " + std::to_string (latency) + ", tail " + std::to_string (tail));

        testPlugin().setLatency (latency);
        testPlugin().setTailSize (tail);
        createPlugin();

        ASSERT_EQ (plugin->setupProcessing (Vst3Plugin::makeProcessSetup (sampleRate, 256)), kResultOk);
        ASSERT_EQ (plugin->setActive (true), kResultOk);

        EXPECT_EQ (plugin->getProcessor().getLatencySamples(), (uint32) latency);

        // The wrapped plug-in's own tail, so that a host renders a reverb to its end
        // (no tail is kNoTail, 0).
        EXPECT_EQ (plugin->getProcessor().getTailSamples(), (uint32) tail);

        plugin.reset();
    }
}

INSTANTIATE_TEST_SUITE_P (Products, LatencyAndTailTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })),
                          pluginCaseName);

//==============================================================================
class ReleasedComponentTest : public PluginTest {};

TEST_P (ReleasedComponentTest, TimeRequestAfterTheComponentIsGoneTouchesNothingOfIt)
{
    constexpr int blockSize = 256;
    constexpr int kVstTempoValid = 1 << 10;

    createPlugin().startProcessing (Vst3Plugin::makeProcessSetup (44100.0, blockSize));
    plugin->getProcessContext().tempo = 97.0;
    plugin->getProcessContext().state |= Vst::ProcessContext::kTempoValid;

    auto buffers = plugin->createAudioBuffers (blockSize);
    ASSERT_EQ (plugin->process (*buffers, blockSize), kResultOk);

    // The controller keeps JUCE's processor, and so the adapter and the wrapped
    // instance, alive after the component goes.
    plugin->releaseComponent();
    ASSERT_GE (testPlugin().getLiveEffectCount(), 1);

    // JUCE's VST 2 hosting answers from the transport it copied for the last block;
    // the component's play head must not be reached (AddressSanitizer builds see it).
    const auto time = testPlugin().requestTimeInfo (0, kVstTempoValid);
    ASSERT_TRUE (time.answered);
    EXPECT_DOUBLE_EQ (time.tempo, 97.0);
    EXPECT_DOUBLE_EQ (time.sampleRate, 44100.0);

    // The controller is still usable on its own.
    EXPECT_GT (plugin->getParameterCount(), 0);
}

INSTANTIATE_TEST_SUITE_P (Products, ReleasedComponentTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
