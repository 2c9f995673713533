// A crafted private-data tree of JUCE's trailer is refused before JUCE's reader builds
// it: restoring a state whose tree has many small children (4 bytes each in the block,
// a tree each once built) allocates no more than restoring the state JUCE wrote.
// Counted with the benchmarks' counting allocator, which replaces malloc in this
// executable (and so in the bundle it loads); a sanitizer build leaves the test out.

#include "BundleTestSupport.h"

#include "JuceVst3Facts.h"
#include "MemoryStream.h"
#include "support/Counters.h"

#include <string>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

using Bytes = std::vector<std::uint8_t>;

class PrivateDataAllocationTest : public PluginTest
{
protected:
    /** The heap allocations this thread makes while the component restores the state. */
    std::uint64_t allocationsOfRestoring (const Bytes& state, tresult expected)
    {
        auto stream = makeHostObject<MemoryStream> (state);
        const auto before = bench::threadCounts();
        const auto result = plugin->getComponent().setState (stream);
        const auto counted = (bench::threadCounts() - before).allocations;
        EXPECT_EQ (result, expected);
        return counted;
    }
};

TEST_P (PrivateDataAllocationTest, AWideTreeIsRefusedBeforeItIsBuilt)
{
    if (! bench::countersAreActive())
        GTEST_SKIP() << "the counting allocator is not the process's";

    createPlugin();
    const auto saved = plugin->getComponentState();
    const auto juceWrote = allocationsOfRestoring (saved, kResultTrue);

    for (const std::uint32_t children : { 1u, 100000u })
    {
        SCOPED_TRACE (std::to_string (children) + " children");
        EXPECT_LE (allocationsOfRestoring (jucevst3::trailer::withSmallChildren (saved, children), kResultFalse), juceWrote);
    }

    EXPECT_EQ (plugin->getComponentState(), saved);
}

INSTANTIATE_TEST_SUITE_P (Products, PrivateDataAllocationTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })), pluginCaseName);

} // namespace
} // namespace bundletests
