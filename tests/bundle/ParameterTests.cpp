// Parameter values travelling between host and wrapped plug-in, and a state that
// carries them from one instance to the next.

#include "BundleTestSupport.h"

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

constexpr int blockSize = 256;
const std::vector<std::string> names { "Time", "Feedback", "Colour" };

class ParameterTest : public PluginTest
{
protected:
    void start()
    {
        testPlugin().setParameters (names);
        createPlugin().startProcessing (Vst3Plugin::makeProcessSetup (48000.0, blockSize));
        buffers = plugin->createAudioBuffers (blockSize);
    }

    tresult processWith (ParameterChanges* input, ParameterChanges* output)
    {
        Vst3Plugin::Block block { blockSize };
        block.inputParameterChanges = input;
        block.outputParameterChanges = output;
        return plugin->process (*buffers, block);
    }

    float wrappedValue (int index)
    {
        return testPlugin().fn.tp_getParameterValue (testPlugin().getLatestEffectId(), index);
    }

    std::unique_ptr<AudioBuffers> buffers;
};

TEST_P (ParameterTest, ValueSentWithABlockReachesTheWrappedPlugin)
{
    start();

    auto changes = makeHostObject<ParameterChanges>();
    changes->addChange (parameterIdForName ("Feedback"), 0, 0.25);
    changes->addChange (parameterIdForName ("Feedback"), 100, 0.75);

    ASSERT_EQ (processWith (changes, nullptr), kResultOk);

    // The wrapper applies the last point of the block.
    EXPECT_FLOAT_EQ (wrappedValue (1), 0.75f);
    EXPECT_FLOAT_EQ (wrappedValue (0), 0.0f);
    EXPECT_FLOAT_EQ (wrappedValue (2), 0.0f);
}

TEST_P (ParameterTest, ChangeMadeInTheWrappedPluginComesBackWithTheNextBlock)
{
    start();

    // Reported on this thread, which is not JUCE's message thread: the wrapper keeps
    // the value for the output changes of the next block.
    testPlugin().automate (0, 2, 0.5f);

    auto output = makeHostObject<ParameterChanges>();
    ASSERT_EQ (processWith (nullptr, output), kResultOk);

    Vst::ParamValue value = -1.0;
    ASSERT_TRUE (output->getLastValue (parameterIdForName ("Colour"), value));
    EXPECT_DOUBLE_EQ (value, 0.5);
    EXPECT_EQ (output->findQueue (parameterIdForName ("Time")), nullptr);

    // Reported once only.
    auto nextOutput = makeHostObject<ParameterChanges>();
    ASSERT_EQ (processWith (nullptr, nextOutput), kResultOk);
    EXPECT_EQ (nextOutput->findQueue (parameterIdForName ("Colour")), nullptr);
}

TEST_P (ParameterTest, StateTakesTheWrappedValuesToTheNextInstance)
{
    start();

    auto changes = makeHostObject<ParameterChanges>();
    changes->addChange (parameterIdForName ("Time"), 0, 0.125);
    changes->addChange (parameterIdForName ("Colour"), 0, 0.875);
    ASSERT_EQ (processWith (changes, nullptr), kResultOk);

    const auto state = plugin->getComponentState();
    ASSERT_FALSE (state.empty());
    plugin.reset();

    createPlugin();
    ASSERT_FLOAT_EQ (wrappedValue (0), 0.0f);

    plugin->getComponentHandler().clear();
    EXPECT_EQ (plugin->restoreComponentState (state), kResultTrue);

    EXPECT_FLOAT_EQ (wrappedValue (0), 0.125f);
    EXPECT_FLOAT_EQ (wrappedValue (2), 0.875f);

    // The controller takes the restored values over and asks the host to read them again.
    EXPECT_DOUBLE_EQ (plugin->getController()->getParamNormalized (parameterIdForName ("Time")), 0.125);
    EXPECT_DOUBLE_EQ (plugin->getController()->getParamNormalized (parameterIdForName ("Colour")), 0.875);
    EXPECT_NE (plugin->getComponentHandler().getCombinedRestartFlags() & Vst::kParamValuesChanged, 0);
}

INSTANTIATE_TEST_SUITE_P (Products, ParameterTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
