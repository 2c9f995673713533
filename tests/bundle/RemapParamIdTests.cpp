// A host that moves an old project from the VST 2 product to the adapter remaps the
// project's automation through the controller's IRemapParamID: the VST 2 plug-in's
// parameter index becomes the adapter's parameter ID at that index, the one the host
// sees. After restoring a handed-over state the controller tells the host so, once.

#include "BundleTestSupport.h"

#include "MemoryStream.h"
#include "RemapParamID.h"
#include "Vst2Banks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

/** The class IDs the bundle's module info names as those its component replaces. */
std::vector<ClassId> replacedClassIds (const std::string& product)
{
    std::ifstream file (std::filesystem::path (findBuiltBundle (product)) / "Contents" / "Resources" / "moduleinfo.json");
    const auto info = nlohmann::json::parse (file);
    std::vector<ClassId> ids;

    for (const auto& entry : info.at ("Compatibility"))
    {
        for (const auto& old : entry.at ("Old"))
        {
            const auto hex = old.get<std::string>();
            ClassId id {};

            for (size_t i = 0; i < id.size(); ++i)
                id[i] = (std::uint8_t) std::stoul (hex.substr (2 * i, 2), nullptr, 16);

            ids.push_back (id);
        }
    }

    return ids;
}

class RemapParamIdTest : public PluginTest
{
protected:
    IPtr<Vst::IRemapParamID> remapping() const    { return plugin->queryController<Vst::IRemapParamID>(); }

    /** What the controller answers for the parameter of that index of that class. */
    std::optional<Vst::ParamID> remapped (const ClassId& classId, Vst::ParamID oldId) const
    {
        TUID tuid;
        copyToTuid (classId, tuid);
        Vst::ParamID newId = 12345;
        const auto result = remapping()->getCompatibleParamID (tuid, oldId, newId);

        if (result != kResultTrue)
        {
            EXPECT_EQ (result, kResultFalse);
            EXPECT_EQ (newId, 12345u) << "an ID given with a refusal";
            return {};
        }

        return newId;
    }

    /** Every index of the wrapped plug-in maps to the ID the host sees at that index;
        the indices outside and other classes map to nothing. */
    void expectEveryIndexMapsToTheIdTheHostSees (int numWrappedParameters)
    {
        ASSERT_NE (remapping(), nullptr);
        const auto infos = plugin->getParameterInfos();
        ASSERT_GT ((int) infos.size(), numWrappedParameters);
        const auto classIds = replacedClassIds (product().name);
        ASSERT_FALSE (classIds.empty());

        for (const auto& classId : classIds)
        {
            for (int index = 0; index < numWrappedParameters; ++index)
                EXPECT_EQ (remapped (classId, (Vst::ParamID) index), infos[(size_t) index].id) << "index " << index;

            for (const auto outside : { (Vst::ParamID) -1, (Vst::ParamID) numWrappedParameters, (Vst::ParamID) INT32_MAX })
                EXPECT_FALSE (remapped (classId, outside).has_value()) << "index " << outside;

            auto other = classId;
            other[15] ^= 1;
            EXPECT_FALSE (remapped (other, 0).has_value());
            EXPECT_FALSE (remapped (toClassId (Vst::IComponent::iid), 0).has_value());
        }
    }

    int countMappingRestarts() const
    {
        int count = 0;

        for (const auto flags : plugin->getComponentHandler().getRestartFlags())
            count += (flags & Vst::kParamIDMappingChanged) != 0 ? 1 : 0;

        return count;
    }
};

//==============================================================================
using RemapTestPluginTest = RemapParamIdTest;

TEST_P (RemapTestPluginTest, EveryIndexMapsToTheIdTheHostSeesAlsoForCollidingNames)
{
    const std::vector<std::string> names { "Gain", "Mix", "Gain", "Tone", "Gain", "" , "Mix" };
    testPlugin().setParameterCount ((int) names.size());

    for (size_t i = 0; i < names.size(); ++i)
        testPlugin().setParameterName ((int) i, names[i]);

    createPlugin();
    expectEveryIndexMapsToTheIdTheHostSees ((int) names.size());
}

TEST_P (RemapTestPluginTest, AHandedOverRestoreRaisesTheMappingOnceAndTheAdaptersOwnNone)
{
    testPlugin().fn.tp_setProgramCount (4);
    testPlugin().setProgramChunks (true);
    createPlugin();
    const auto own = plugin->getComponentState();

    // The plug-in's bank chunk in a bank file of version 2, as a VST 2 host stores it.
    const auto effectId = testPlugin().fn.tp_getLatestEffectId();
    const vst2banks::Bank bank { 0x54506c67, 1, 2, {}, testPlugin().getCurrentChunk (effectId, 0), 4 };
    const auto bankFile = vst2banks::writeBank (bank);

    const std::pair<const char*, std::vector<std::uint8_t>> handedOver[] {
        { "behind the header", vst2banks::withHandoverHeader (bankFile, false) },
        { "the bank alone",    bankFile },
    };

    for (const auto& [what, state] : handedOver)
    {
        SCOPED_TRACE (what);
        plugin->getComponentHandler().clear();
        ASSERT_EQ (plugin->restoreComponentState (state), kResultOk);
        EXPECT_EQ (countMappingRestarts(), 1);

        // The host restores the controller's view again (a second setComponentState):
        // nothing more to remap.
        auto stream = makeHostObject<MemoryStream> (state);
        plugin->getController()->setComponentState (stream);
        EXPECT_EQ (countMappingRestarts(), 1);

        plugin->getComponentHandler().clear();
        ASSERT_EQ (plugin->restoreComponentState (own), kResultOk);
        EXPECT_EQ (countMappingRestarts(), 0);
        EXPECT_NE (plugin->getComponentHandler().getRestartFlags().size(), 0u) << "the values are still reported";
    }
}

INSTANTIATE_TEST_SUITE_P (Products, RemapTestPluginTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })), pluginCaseName);

//==============================================================================
using RemapWithoutPluginTest = RemapParamIdTest;

TEST_P (RemapWithoutPluginTest, NothingMapsWithoutAWrappedPlugin)
{
    createPlugin();
    ASSERT_NE (remapping(), nullptr);
    const auto classIds = replacedClassIds (product().name);
    ASSERT_FALSE (classIds.empty());

    for (const auto& classId : classIds)
        for (const auto index : { (Vst::ParamID) 0, (Vst::ParamID) 1, (Vst::ParamID) -1 })
            EXPECT_FALSE (remapped (classId, index).has_value()) << "index " << index;
}

INSTANTIATE_TEST_SUITE_P (Products, RemapWithoutPluginTest, ::testing::ValuesIn (casesFor ({ Wrapped::missing })), pluginCaseName);

//==============================================================================
/** A real VST 2 plug-in of Debian's (dpf-plugins-vst) under the product's file name. */
using RemapRealPluginTest = RemapParamIdTest;

constexpr const char* realPlugin = "/usr/lib/vst/MaGigaverb-vst.so";

TEST_P (RemapRealPluginTest, EveryIndexOfARealPluginMapsToTheIdTheHostSees)
{
    if (! std::filesystem::exists (realPlugin))
        GTEST_SKIP() << realPlugin << " is not installed (Debian package dpf-plugins-vst)";

    std::filesystem::copy_file (realPlugin, wrapped->pathOf (testsupport::builtProduct (product().name)));
    createPlugin();

    // The wrapped plug-in's parameters come first, JUCE's bypass right behind them.
    const auto infos = plugin->getParameterInfos();
    const auto bypass = std::find_if (infos.begin(), infos.end(),
                                      [] (auto& info) { return (info.flags & Vst::ParameterInfo::kIsBypass) != 0; });
    ASSERT_NE (bypass, infos.end());
    ASSERT_GT (bypass - infos.begin(), 0);
    expectEveryIndexMapsToTheIdTheHostSees ((int) (bypass - infos.begin()));
}

INSTANTIATE_TEST_SUITE_P (Products, RemapRealPluginTest, ::testing::ValuesIn (casesFor ({ Wrapped::missing })), pluginCaseName);

} // namespace
} // namespace bundletests
