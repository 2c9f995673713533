// The delay stand-in through its adapter, driven in-process through the harness: with
// Tempo Sync on, the echoes of an impulse come a note value apart at the tempo the
// host's process context gives, and with it off at the delay time, whatever the tempo.

#include "EndToEndAdapterTest.h"
#include "Signals.h"

#include <cmath>

namespace endtoend
{
namespace
{

using namespace Steinberg;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct TempoCase
{
    std::string name;
    bool sync;
    int noteValue;          // the index of the stand-in's note value, or -1 for the one it loads with (1/8)
    double tempo;
    double delaySeconds;
};

void PrintTo (const TempoCase& c, std::ostream* os)    { *os << c.name; }

class TempoTest : public EndToEndAdapterTest, public ::testing::WithParamInterface<TempoCase>
{
protected:
    /** The left output of blocks of the input: silence, then an impulse at the start
        of the block that begins at impulse, then silence again.
    */
    std::vector<float> run (vst3harness::ParameterChanges& firstChanges, int impulse, int length)
    {
        auto buffers = plugin->createAudioBuffers (blockSize);
        vst3harness::ParameterChanges none;
        std::vector<float> left;

        for (int position = 0; position < length; position += blockSize)
        {
            for (int channel = 0; channel < buffers->getNumChannels (true, 0); ++channel)
                std::fill_n (buffers->getInput (0, channel), blockSize, 0.0f);

            if (position == impulse)
                for (int channel = 0; channel < buffers->getNumChannels (true, 0); ++channel)
                    buffers->getInput (0, channel)[0] = 1.0f;

            vst3harness::Vst3Plugin::Block block { blockSize, position == 0 ? &firstChanges : &none };
            EXPECT_EQ (plugin->process (*buffers, block), kResultOk);
            left.insert (left.end(), buffers->getOutput (0, 0), buffers->getOutput (0, 0) + blockSize);
        }

        return left;
    }
};

TEST_P (TempoTest, EchoesComeANoteValueApartAtTheContextsTempo)
{
    const auto& c = GetParam();
    createPlugin (builtProductWith (StandIn::delay));
    plugin->startProcessing (vst3harness::Vst3Plugin::makeProcessSetup (rate, blockSize));
    plugin->getProcessContext().tempo = c.tempo;

    // As a host automates: the controller's value and the change in the next block.
    vst3harness::ParameterChanges changes;
    const auto set = [&] (const std::string& title, double value)
    {
        const auto id = findParameterId (title);
        plugin->getController()->setParamNormalized (id, value);
        changes.addChange (id, 0, value);
    };

    set ("Tempo Sync", c.sync ? 1.0 : 0.0);

    if (c.noteValue >= 0)
        set ("Note Value", c.noteValue / 13.0);     // fourteen note values

    // A second for the stand-in to glide to the new time, then the impulse.
    const auto impulse = 94 * blockSize;
    const auto delay = (int) std::lround (c.delaySeconds * rate);
    const auto left = run (changes, impulse, impulse + 3 * delay + delay / 2 + blockSize);

    EXPECT_LT (peakOf (left, impulse + 1, impulse + delay - 1), 1.0e-5f) << "nothing before the first echo";
    const auto echoes = findEchoes (left, impulse, delay, 3);

    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR (echoes[(size_t) k].position, impulse + (k + 1) * delay, 1) << "echo " << k + 1;
        EXPECT_GT (echoes[(size_t) k].level, 0.005f) << "echo " << k + 1;
    }
}

// The note values run 1/32 ... 1/8 (index 5) ... 1/4 (index 8) ... 1/1 (index 13).
INSTANTIATE_TEST_SUITE_P (Delay, TempoTest, ::testing::Values (
    TempoCase { "SyncOffKeepsTheDelayTime", false, -1, 90.0,  0.350 },
    TempoCase { "EighthAt120Bpm",           true,  -1, 120.0, 0.250 },
    TempoCase { "EighthAt90Bpm",            true,  -1, 90.0,  1.0 / 3.0 },
    TempoCase { "QuarterAt100Bpm",          true,   8, 100.0, 0.600 }),
    [] (const auto& testCase) { return testCase.param.name; });

} // namespace
} // namespace endtoend
