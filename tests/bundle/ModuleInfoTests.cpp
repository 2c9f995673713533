// The module info in each bundle: what a host reads of it without loading it must be
// what the loaded module's factory says, and its compatibility entry must name the
// class ID under which VST3 hosts know the product's VST 2 plug-in.

#include "BundleTestSupport.h"

#include "Strings.h"
#include "Vst2ClassId.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;
using nlohmann::json;

class ModuleInfoTest : public ::testing::TestWithParam<Product>
{
protected:
    void SetUp() override
    {
        const auto bundle = findBuiltBundle (GetParam().name);
        ASSERT_FALSE (bundle.empty()) << "this build made no bundle of " << GetParam().name;

        const auto path = std::filesystem::path (bundle) / "Contents" / "Resources" / "moduleinfo.json";
        std::ifstream file (path);
        ASSERT_TRUE (file.good()) << path << " is missing";

        // The strict reader: a file that only a JSON5 reader takes fails here.
        info = json::parse (file, nullptr, false);
        ASSERT_FALSE (info.is_discarded()) << path << " is not plain JSON";

        module = Vst3Module::load (bundle);
    }

    json info;
    std::shared_ptr<Vst3Module> module;
};

std::string joined (const json& strings, const char* separator)
{
    std::string result;

    for (auto& s : strings)
        result += (result.empty() ? "" : separator) + s.get<std::string>();

    return result;
}

TEST_P (ModuleInfoTest, NamesTheModuleAndItsFactoryAsTheFactoryReportsIt)
{
    EXPECT_EQ (info.at ("Name"), GetParam().name);
    EXPECT_EQ (info.at ("Version"), GetParam().version);

    const auto factory = module->getFactoryInfo();
    const auto& written = info.at ("Factory Info");
    EXPECT_EQ (written.at ("Vendor"), fromFixedAscii (factory.vendor, sizeof (factory.vendor)));
    EXPECT_EQ (written.at ("URL"), fromFixedAscii (factory.url, sizeof (factory.url)));
    EXPECT_EQ (written.at ("E-Mail"), fromFixedAscii (factory.email, sizeof (factory.email)));

    const auto& flags = written.at ("Flags");
    EXPECT_EQ (flags.at ("Unicode"), (factory.flags & PFactoryInfo::kUnicode) != 0);
    EXPECT_EQ (flags.at ("Classes Discardable"), (factory.flags & PFactoryInfo::kClassesDiscardable) != 0);
    EXPECT_EQ (flags.at ("Component Non Discardable"), (factory.flags & PFactoryInfo::kComponentNonDiscardable) != 0);
    EXPECT_EQ (factory.flags & ~(PFactoryInfo::kUnicode | PFactoryInfo::kClassesDiscardable | PFactoryInfo::kComponentNonDiscardable), 0)
        << "the factory reports a flag the module info has no entry for";
}

TEST_P (ModuleInfoTest, ListsEveryClassAsTheFactoryReportsIt)
{
    const auto& classes = info.at ("Classes");
    ASSERT_EQ ((int) classes.size(), module->getNumClasses());

    for (const auto& record : module->getClassRecords())
    {
        const auto& written = classes.at ((size_t) record.index);
        const auto& expected = record.info2;
        SCOPED_TRACE (written.dump());
        ASSERT_EQ (record.info2Result, kResultOk);

        EXPECT_EQ (written.at ("CID"), toHexString (record.id));
        EXPECT_EQ (written.at ("Category"), fromFixedAscii (expected.category, sizeof (expected.category)));
        EXPECT_EQ (written.at ("Name"), toUtf8 (record.infoW.name, PClassInfo::kNameSize));
        EXPECT_EQ (written.at ("Vendor"), toUtf8 (record.infoW.vendor, PClassInfo2::kVendorSize));
        EXPECT_EQ (written.at ("Version"), fromFixedAscii (expected.version, sizeof (expected.version)));
        EXPECT_EQ (written.at ("SDKVersion"), fromFixedAscii (expected.sdkVersion, sizeof (expected.sdkVersion)));
        EXPECT_EQ (joined (written.at ("Sub Categories"), "|"), fromFixedAscii (expected.subCategories, sizeof (expected.subCategories)));
        EXPECT_EQ (written.at ("Class Flags"), expected.classFlags);
        EXPECT_EQ (written.at ("Cardinality"), expected.cardinality);
        EXPECT_TRUE (written.at ("Snapshots").empty());
    }
}

TEST_P (ModuleInfoTest, TheComponentReplacesTheVst2PluginAndNothingElse)
{
    const auto component = module->findClass (kVstAudioEffectClass);
    ASSERT_TRUE (component.has_value());

    const auto& expectedOld = GetParam().replacedClassId;
    const auto& compatibility = info.at ("Compatibility");
    ASSERT_EQ (compatibility.size(), 1u);
    EXPECT_EQ (compatibility[0].at ("New"), toHexString (component->id));
    EXPECT_EQ (compatibility[0].at ("Old"), json::array ({ expectedOld }));

    // The adapter keeps its own identity: no class of the bundle takes the old ID.
    for (const auto& record : module->getClassRecords())
        EXPECT_NE (toHexString (record.id), expectedOld);
}

TEST_P (ModuleInfoTest, TheDocumentedRuleGivesTheReplacedIdAsSpeltOut)
{
    // The test's own rule against the ID written out in the product's expected facts:
    // "VST", the code, the name in lower case, zero bytes.
    EXPECT_EQ (vst2ComponentClassId (fourCharacterId (GetParam().code), GetParam().name), GetParam().replacedClassId);
}

TEST (ModuleInfoRule, OnlyTheFirstNineCharactersCountAndOnlyLettersChangeCase)
{
    EXPECT_EQ (vst2ComponentClassId (0x41624364, "Long Name-X9"), "565354416243646C6F6E67206E616D65");
}

INSTANTIATE_TEST_SUITE_P (Products, ModuleInfoTest, ::testing::ValuesIn (builtProducts()), productCaseName);

} // namespace
} // namespace bundletests
