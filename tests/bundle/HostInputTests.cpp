// What a host hands a bundle that JUCE's VST3 wrapper reads before the adapter sees
// it: damaged saved states, states in short reads, MIDI-controller queries out of
// range. The bundles compile the wrapper corrected (vst3/corrections); each case here
// fails with JUCE's own.

#include "BundleTestSupport.h"
#include "JuceVst3Facts.h"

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
/** The wrapper's trailer behind the adapter's block (jucevst3::trailer), its tree or its
    size field replaced. */
const auto& trailerMarker = jucevst3::trailer::marker;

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
    const auto treeSize = jucevst3::trailer::treeSize (state);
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

/** The tree JUCE writes there, bypassed or not. */
Bytes bypassTree (bool bypassed)
{
    Bytes tree;
    append (tree, "JUCEPrivateData");
    tree.insert (tree.end(), { 1, 1 });
    append (tree, "Bypass");
    tree.insert (tree.end(), { 1, 1, (std::uint8_t) (bypassed ? 2 : 3), 0 });
    return tree;
}

/** Many children of one-letter types, nothing else: 4 bytes each in the block, a whole
    tree each once JUCE's reader has built them. */
Bytes smallChildren (int count)
{
    Bytes children;

    for (int i = 0; i < count; ++i)
        children.insert (children.end(), { 'c', 0, 0, 0 });

    return children;
}

/** JUCE's tree with its bytes changed at one place: the last byte of the property's
    name, its value or the type's first letter. */
Bytes bypassTreeWith (size_t offset, std::uint8_t value)
{
    auto tree = bypassTree (true);
    tree[offset] = value;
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
    { "TreeSizeOneTooLarge",  [] (const Bytes& s) { return withRecordedTreeSize (s, jucevst3::trailer::treeSize (s) + 1); } },
    { "TreeSizeOneTooSmall",  [] (const Bytes& s) { return withRecordedTreeSize (s, jucevst3::trailer::treeSize (s) - 1); } },
    { "TreeSizeOfTheBlock",   [] (const Bytes& s) { return withRecordedTreeSize (s, s.size()); } },
    { "TreeSizeNegative",     [] (const Bytes& s) { return withRecordedTreeSize (s, (std::uint64_t) -1); } },
    { "TreeSizeLeavesNoZeros",[] (const Bytes& s) { return withRecordedTreeSize (s, s.size() - trailerMarker.size() - 8 - 4); } },
    { "OnlyTheTrailersEnd",   [] (const Bytes& s) { return Bytes (s.end() - (std::ptrdiff_t) (trailerMarker.size() + 12), s.end()); } },
    { "HugeChildCount",       [] (const Bytes& s) { return withTree (s, privateTree (0x7fffffff)); } },
    { "ArrayLongerThanBlock", [] (const Bytes& s) { return withTree (s, treeWithLongArray (1u << 20)); } },
    { "DeeplyNestedChildren", [] (const Bytes& s) { return withTree (s, privateTree (1, nestedChildren (300000))); } },
    // Well formed, but wider or deeper than what JUCE writes, or another property.
    { "OneChild",             [] (const Bytes& s) { return withTree (s, privateTree (1, smallChildren (1))); } },
    { "ManySmallChildren",    [] (const Bytes& s) { return withTree (s, privateTree (100000, smallChildren (100000))); } },
    { "TwoLevelsOfChildren",  [] (const Bytes& s) { return withTree (s, privateTree (1, nestedChildren (2))); } },
    { "AnotherType",          [] (const Bytes& s) { return withTree (s, bypassTreeWith (0, 'X')); } },
    { "AnotherProperty",      [] (const Bytes& s) { return withTree (s, bypassTreeWith (23, 'X')); } },
    { "ABypassOfAnotherType", [] (const Bytes& s) { return withTree (s, bypassTreeWith (27, 5)); } },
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

    Vst::ParamID bypassId() const   { return bypassParameterId (*plugin); }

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

TEST_P (HostInputTest, EveryStateJuceWritesRestoresByteForByte)
{
    const auto saved = saveScene();
    ASSERT_EQ (withTree (saved, bypassTree (true)), saved);

    // The adapter's block alone, as a host keeps it from a plug-in without JUCE's
    // trailer, and an empty private block, as JUCE writes it for a processor with a
    // bypass of its own: both leave the bypass as it stands.
    const auto adaptersBlock = Bytes (saved.begin(), saved.end() - (std::ptrdiff_t) (trailerMarker.size() + 8 + jucevst3::trailer::treeSize (saved) + 8));
    auto emptyPrivateBlock = adaptersBlock;
    emptyPrivateBlock.resize (emptyPrivateBlock.size() + 16);
    emptyPrivateBlock.insert (emptyPrivateBlock.end(), trailerMarker.begin(), trailerMarker.end());

    const std::pair<const char*, Bytes> shapes[] {
        { "the bypass on",            saved },
        { "the bypass off",           withTree (saved, bypassTree (false)) },
        { "an empty private block",   emptyPrivateBlock },
        { "no trailer",               adaptersBlock },
    };

    for (const auto& [what, state] : shapes)
    {
        SCOPED_TRACE (what);
        disturbScene();
        ASSERT_NE (plugin->getComponentState(), saved);

        ASSERT_EQ (setState (state), kResultTrue);
        EXPECT_EQ (plugin->getComponentState(), state.size() < saved.size() ? withTree (saved, bypassTree (false)) : state);
        EXPECT_FLOAT_EQ (testPlugin().fn.tp_getParameterValue (0, 2), 0.75f);
    }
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
