// Sixty-four instances of a bundle in one process, as a large session holds them,
// each processing its blocks in turn: every instance keeps its own wrapped plug-in,
// its own values and its own state.

#include "BundleTestSupport.h"

#include <cmath>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

constexpr int numInstances = 64;
constexpr int numRounds = 16;
constexpr int blockSize = 256;

/** A different value for every instance within a round (7 and 64 share no factor). */
double valueFor (int instance, int round)   { return ((7 * instance + 3 * round) % 64) / 63.0; }

class ManyInstancesTest : public PluginTest
{
protected:
    bool wrappedIsThere() const     { return GetParam().wrapped == Wrapped::testPlugin; }

    void createInstances()
    {
        for (int i = 0; i < numInstances; ++i)
        {
            instances.push_back (Vst3Plugin::create (module));
            instances.back()->startProcessing (Vst3Plugin::makeProcessSetup (44100.0, blockSize));
            buffers.push_back (instances.back()->createAudioBuffers (blockSize));
            fillWithTestSignal (*buffers.back(), blockSize);
        }

        if (wrappedIsThere())
        {
            // One wrapped effect per instance, made in the order of the instances.
            ASSERT_EQ (testPlugin().getLiveEffectCount(), numInstances);

            for (int i = 0; i < numInstances; ++i)
                effects.push_back (testPlugin().fn.tp_getLiveEffectId (i));
        }
    }

    /** One block for every instance, one after the other; with changes, each block
        gives the wrapped plug-in's first parameter the instance's value of the round. */
    void processInTurn (int round, bool withChanges = true)
    {
        for (int i = 0; i < numInstances; ++i)
        {
            auto changes = makeHostObject<ParameterChanges>();

            if (wrappedIsThere() && withChanges)
                changes->addChange (gainId, 0, valueFor (i, round));

            buffers[(size_t) i]->fillOutputs (9.0f);
            Vst3Plugin::Block block { blockSize };
            block.inputParameterChanges = changes;
            ASSERT_EQ (instances[(size_t) i]->process (*buffers[(size_t) i], block), kResultOk) << "instance " << i;
            ASSERT_TRUE (outputIsInput (*buffers[(size_t) i])) << "instance " << i << ", round " << round;
        }
    }

    /** The default test plug-in passes its input on, and so does the adapter without it. */
    static ::testing::AssertionResult outputIsInput (AudioBuffers& audio)
    {
        for (int channel = 0; channel < audio.getNumChannels (false, 0); ++channel)
            for (int s = 0; s < blockSize; ++s)
                if (std::abs (audio.getOutput (0, channel)[s] - testSignal (0, channel, s)) > 1.0e-6f)
                    return ::testing::AssertionFailure() << "channel " << channel << " sample " << s
                                                         << ": " << audio.getOutput (0, channel)[s];

        return ::testing::AssertionSuccess();
    }

    float wrappedGain (int instance)
    {
        return testPlugin().fn.tp_getParameterValue (effects[(size_t) instance], 0);
    }

    const Vst::ParamID gainId = parameterIdForName ("Gain");
    std::vector<std::unique_ptr<Vst3Plugin>> instances;
    std::vector<std::unique_ptr<AudioBuffers>> buffers;
    std::vector<int> effects;
};

TEST_P (ManyInstancesTest, SixtyFourInstancesProcessInTurnAndKeepTheirOwnState)
{
    ASSERT_NO_FATAL_FAILURE (createInstances());

    for (int round = 0; round < numRounds; ++round)
    {
        ASSERT_NO_FATAL_FAILURE (processInTurn (round));

        if (wrappedIsThere())
        {
            for (int i = 0; i < numInstances; ++i)
                ASSERT_FLOAT_EQ (wrappedGain (i), (float) valueFor (i, round)) << "instance " << i << ", round " << round;
        }
    }

    // Each instance's state, handed to the instance at the other end of the row.
    std::vector<std::vector<std::uint8_t>> states;

    for (auto& instance : instances)
        states.push_back (instance->getComponentState());

    for (int i = 0; i < numInstances; ++i)
        ASSERT_EQ (instances[(size_t) (numInstances - 1 - i)]->restoreComponentState (states[(size_t) i]), kResultTrue);

    ASSERT_NO_FATAL_FAILURE (processInTurn (numRounds, false));

    if (wrappedIsThere())
    {
        for (int i = 0; i < numInstances; ++i)
            EXPECT_FLOAT_EQ (wrappedGain (numInstances - 1 - i), (float) valueFor (i, numRounds - 1)) << "instance " << i;
    }

    instances.clear();
    module.reset();

    if (wrappedIsThere())
    {
        EXPECT_EQ (testPlugin().getLiveEffectCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Products, ManyInstancesTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin, Wrapped::missing })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
