// What a host hands a bundle that JUCE's VST3 wrapper reads before the adapter sees
// it: damaged saved states, states in short reads, MIDI-controller queries out of
// range. The bundles compile the wrapper corrected (vst3/corrections); each case here
// fails with JUCE's own.

#include "BundleTestSupport.h"

#include "MemoryStream.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

using Bytes = std::vector<std::uint8_t>;

//==============================================================================
/** The wrapper's trailer behind the adapter's block: 8 zero bytes, a value tree, the
    tree's size as a little-endian 64-bit number, then "JUCEPrivateData".
*/
const std::string trailerMarker = "JUCEPrivateData";

std::uint64_t recordedTreeSize (const Bytes& state)
{
    const auto sizeAt = state.size() - trailerMarker.size() - 8;
    std::uint64_t size = 0;

    for (size_t i = 0; i < 8; ++i)
        size |= (std::uint64_t) state[sizeAt + i] << (8 * i);

    return size;
}

Bytes withRecordedTreeSize (Bytes state, std::uint64_t size)
{
    const auto sizeAt = state.size() - trailerMarker.size() - 8;

    for (size_t i = 0; i < 8; ++i)
        state[sizeAt + i] = (std::uint8_t) (size >> (8 * i));

    return state;
}

/** The adapter's block with a trailer around the given tree bytes. */
Bytes withTree (const Bytes& state, const Bytes& tree)
{
    const auto treeSize = recordedTreeSize (state);
    Bytes result (state.begin(), state.end() - (std::ptrdiff_t) (trailerMarker.size() + 8 + treeSize));
    result.insert (result.end(), tree.begin(), tree.end());
    result.resize (result.size() + 8);
    result.insert (result.end(), trailerMarker.begin(), trailerMarker.end());
    return withRecordedTreeSize (result, tree.size());
}

void append (Bytes& bytes, const std::string& text)
{
    bytes.insert (bytes.end(), text.begin(), text.end());
    bytes.push_back (0);
}

/** A count as InputStream::readCompressedInt reads it: four bytes after their number. */
void appendCount (Bytes& bytes, std::uint32_t count)
{
    bytes.push_back (4);

    for (int i = 0; i < 4; ++i)
        bytes.push_back ((std::uint8_t) (count >> (8 * i)));
}

/** The tree JUCE writes there, "JUCEPrivateData" with a boolean "Bypass"; then its
    child count, and what the case puts after it.
*/
Bytes privateTree (std::uint32_t numChildren, const Bytes& children = {})
{
    Bytes tree;
    append (tree, "JUCEPrivateData");
    tree.insert (tree.end(), { 1, 1 });              // one property
    append (tree, "Bypass");
    tree.insert (tree.end(), { 1, 1, 2 });           // one byte: true
    appendCount (tree, numChildren);
    tree.insert (tree.end(), children.begin(), children.end());
    return tree;
}

/** A tree whose Bypass is an array that announces more elements than follow. */
Bytes treeWithLongArray (std::uint32_t numElements)
{
    Bytes tree;
    append (tree, "JUCEPrivateData");
    tree.insert (tree.end(), { 1, 1 });
    append (tree, "Bypass");
    tree.insert (tree.end(), { 1, 6, 7 });           // six bytes: an array marker and its count
    appendCount (tree, numElements);
    tree.push_back (0);
    return tree;
}

/** Children nested inside one another, each a one-letter type, nothing else. */
Bytes nestedChildren (int depth)
{
    Bytes children;

    for (int i = 0; i < depth; ++i)
        children.insert (children.end(), { 'c', 0, 0, 1, 1 });   // type, no properties, one child

    children.back() = 0;                                           // the innermost has none
    children.erase (children.end() - 2);
    return children;
}

struct DamageCase
{
    const char* name;
    std::function<Bytes (const Bytes&)> damage;
};

const std::vector<DamageCase> damageCases {
    { "TreeSizeOneTooLarge",  [] (const Bytes& s) { return withRecordedTreeSize (s, recordedTreeSize (s) + 1); } },
    { "TreeSizeOneTooSmall",  [] (const Bytes& s) { return withRecordedTreeSize (s, recordedTreeSize (s) - 1); } },
    { "TreeSizeOfTheBlock",   [] (const Bytes& s) { return withRecordedTreeSize (s, s.size()); } },
    { "TreeSizeNegative",     [] (const Bytes& s) { return withRecordedTreeSize (s, (std::uint64_t) -1); } },
    { "TreeSizeLeavesNoZeros",[] (const Bytes& s) { return withRecordedTreeSize (s, s.size() - trailerMarker.size() - 8 - 4); } },
    { "OnlyTheTrailersEnd",   [] (const Bytes& s) { return Bytes (s.end() - (std::ptrdiff_t) (trailerMarker.size() + 12), s.end()); } },
    { "HugeChildCount",       [] (const Bytes& s) { return withTree (s, privateTree (0x7fffffff)); } },
    { "ArrayLongerThanBlock", [] (const Bytes& s) { return withTree (s, treeWithLongArray (1u << 20)); } },
    { "DeeplyNestedChildren", [] (const Bytes& s) { return withTree (s, privateTree (1, nestedChildren (300000))); } },
};

//==============================================================================
class HostInputTest : public PluginTest
{
protected:
    /** Sets a few of the wrapped plug-in's values and the bypass, and saves. */
    Bytes saveScene()
    {
        createPlugin();
        testPlugin().fn.tp_setParameterValue (0, 0, 0.25f);
        testPlugin().fn.tp_setParameterValue (0, 2, 0.75f);
        plugin->getController()->setParamNormalized (bypassId(), 1.0);
        return plugin->getComponentState();
    }

    void disturbScene()
    {
        testPlugin().fn.tp_setParameterValue (0, 0, 0.5f);
        testPlugin().fn.tp_setParameterValue (0, 2, 0.125f);
        plugin->getController()->setParamNormalized (bypassId(), 0.0);
    }

    Vst::ParamID bypassId() const
    {
        for (auto& info : plugin->getParameterInfos())
            if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
                return info.id;

        ADD_FAILURE() << "no bypass parameter";
        return 0;
    }

    tresult setState (const Bytes& state, int maxBytesPerRead = std::numeric_limits<int>::max())
    {
        auto stream = makeHostObject<MemoryStream> (state);
        stream->setMaxBytesPerRead (maxBytesPerRead);
        return plugin->getComponent().setState (stream);
    }
};

//==============================================================================
TEST_P (HostInputTest, DamagedTrailersAreRefusedAndChangeNothing)
{
    const auto saved = saveScene();
    ASSERT_EQ (std::string (saved.end() - (std::ptrdiff_t) trailerMarker.size(), saved.end()), trailerMarker);

    for (auto& damageCase : damageCases)
    {
        SCOPED_TRACE (damageCase.name);
        disturbScene();
        const auto before = plugin->getComponentState();
        ASSERT_NE (before, saved);

        EXPECT_EQ (setState (damageCase.damage (saved)), kResultFalse);
        EXPECT_EQ (plugin->getComponentState(), before);
        EXPECT_FLOAT_EQ (testPlugin().fn.tp_getParameterValue (0, 0), 0.5f);
    }
}

TEST_P (HostInputTest, ValidStateWithTheBypassRestoresByteForByte)
{
    const auto saved = saveScene();
    Bytes bypassOn;
    append (bypassOn, "JUCEPrivateData");
    bypassOn.insert (bypassOn.end(), { 1, 1 });
    append (bypassOn, "Bypass");
    bypassOn.insert (bypassOn.end(), { 1, 1, 2, 0 });
    ASSERT_EQ (withTree (saved, bypassOn), saved);

    disturbScene();
    ASSERT_NE (plugin->getComponentState(), saved);

    ASSERT_EQ (setState (saved), kResultTrue);
    EXPECT_EQ (plugin->getComponentState(), saved);
}

TEST_P (HostInputTest, StateInShortReadsRestoresAsInOneRead)
{
    const auto saved = saveScene();

    for (const int bytesPerRead : { 1, 7 })
    {
        disturbScene();
        ASSERT_NE (plugin->getComponentState(), saved);

        EXPECT_EQ (setState (saved, bytesPerRead), kResultTrue) << bytesPerRead << "-byte reads";
        EXPECT_EQ (plugin->getComponentState(), saved) << bytesPerRead << "-byte reads";
        EXPECT_FLOAT_EQ (testPlugin().fn.tp_getParameterValue (0, 2), 0.75f) << bytesPerRead << "-byte reads";
    }
}

TEST_P (HostInputTest, MidiControllerAssignmentsOutsideTheTableAreNone)
{
    createPlugin();
    FUnknownPtr<Vst::IMidiMapping> mapping (plugin->getController());
    ASSERT_NE (mapping.get(), nullptr);

    Vst::ParamID id = 0;
    ASSERT_EQ (mapping->getMidiControllerAssignment (0, 15, Vst::kCountCtrlNumber - 1, id), kResultTrue);
    EXPECT_TRUE (plugin->findParameter (id).has_value());

    const std::vector<std::pair<int, int>> outside {
        { 16, 0 }, { -1, 0 }, { 0, Vst::kCountCtrlNumber }, { 0, -1 }, { 32767, 32767 }
    };

    for (auto [channel, controller] : outside)
    {
        id = 12345;
        EXPECT_EQ (mapping->getMidiControllerAssignment (0, (int16) channel, (Vst::CtrlNumber) controller, id), kResultFalse)
            << "channel " << channel << ", controller " << controller;
        EXPECT_EQ (id, 12345u);
    }
}

INSTANTIATE_TEST_SUITE_P (Products, HostInputTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })), pluginCaseName);

} // namespace
} // namespace bundletests
