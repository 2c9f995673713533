// A thousand lives of each bundle in one process, as a host that loads a plug-in,
// uses it and unloads it again and again: nothing may be left behind.

#include "BundleTestSupport.h"
#include "ReliabilitySupport.h"

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

constexpr int blockSize = 256;
constexpr int blocksPerValue = 2;

/** The value the cycle saves in its state; another one is set before the restore. */
double savedValueFor (int cycle)     { return 0.05 + 0.9 * (cycle % 19) / 18.0; }
double overwrittenValueFor (int cycle) { return 1.0 - savedValueFor (cycle); }

class BundleRepetitionTest : public ::testing::TestWithParam<PluginCase>
{
protected:
    void SetUp() override
    {
        if (! testsupport::hasWrappedFolder())
            GTEST_SKIP() << "the bundles load from the system's folder of wrapped plug-ins";

        bundle = findBuiltBundle (GetParam().product.name);
        ASSERT_FALSE (bundle.empty()) << "this build made no bundle of " << GetParam().product.name;

        wrapped = putWrapped (GetParam().product.name, GetParam().wrapped);
    }

    bool wrappedIsThere() const     { return GetParam().wrapped == Wrapped::testPlugin; }

    /** Processes blocks that give the wrapped plug-in's first parameter the value. */
    void processWithValue (Vst3Plugin& plugin, AudioBuffers& buffers, double value)
    {
        for (int i = 0; i < blocksPerValue; ++i)
        {
            auto changes = makeHostObject<ParameterChanges>();

            if (wrappedIsThere())
                changes->addChange (gainId, 0, value);

            Vst3Plugin::Block block { blockSize };
            block.inputParameterChanges = changes;
            ASSERT_EQ (plugin.process (buffers, block), kResultOk);
        }
    }

    /** One life: load, create, prepare, process, save, restore, destroy, unload. */
    void runCycle (int cycle)
    {
        auto module = Vst3Module::load (bundle);
        auto plugin = Vst3Plugin::create (module);
        plugin->startProcessing (Vst3Plugin::makeProcessSetup (48000.0, blockSize));

        auto buffers = plugin->createAudioBuffers (blockSize);
        fillWithTestSignal (*buffers, blockSize);

        processWithValue (*plugin, *buffers, savedValueFor (cycle));
        const auto state = plugin->getComponentState();
        processWithValue (*plugin, *buffers, overwrittenValueFor (cycle));

        ASSERT_EQ (plugin->restoreComponentState (state), kResultTrue);

        if (wrappedIsThere())
        {
            auto& control = testPluginIn (*wrapped, GetParam().product.name);
            ASSERT_FLOAT_EQ (control.fn.tp_getParameterValue (control.getLatestEffectId(), 0),
                             (float) savedValueFor (cycle));
        }

        plugin.reset();
        module.reset();

        if (wrappedIsThere())
        {
            auto& control = testPluginIn (*wrapped, GetParam().product.name);
            ASSERT_EQ (control.getLiveEffectCount(), 0) << "the wrapped plug-in outlived its adapter";

            // The log would grow with every cycle: it is the test plug-in's memory, not ours.
            control.clearLog();
            control.clearRecords();
        }
    }

    const Vst::ParamID gainId = parameterIdForName ("Gain");
    std::string bundle;
    std::unique_ptr<WrappedFolder> wrapped;
};

TEST_P (BundleRepetitionTest, AThousandLivesLeaveNothingBehind)
{
    const auto figures = reliability::repeatCycles ([this] (int cycle) { runCycle (cycle); });
    reliability::expectNoGrowth (figures, GetParam().product.name + ", wrapped plug-in " + toString (GetParam().wrapped));
}

INSTANTIATE_TEST_SUITE_P (Products, BundleRepetitionTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin, Wrapped::missing })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
