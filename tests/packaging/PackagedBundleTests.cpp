// The bundle as a user gets it from the package, loaded through the VST3 harness: the
// product as built, which loads its wrapped plug-in from the platform's folder,
// /usr/lib/vst/Quendal, and from nowhere else. The machine's folders are changed only
// in a mount namespace of the test process's own (PrivateFolders).

#include "JuceVst3Facts.h"
#include "PackageTestSupport.h"
#include "PrivateFolders.h"

#include "PackagePaths.h"
#include "Strings.h"
#include "TestProducts.h"
#include "WrappedFolder.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"

#include <TestPluginControl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace packagetests
{
namespace
{

using namespace vst3harness;

/** What a host reads of one class record, in one line. */
std::string describe (const ClassRecord& record)
{
    std::ostringstream text;
    text << toHexString (record.id) << " " << record.getCategory() << " \"" << record.getName() << "\" "
         << fromFixedAscii (record.info2.subCategories, sizeof (record.info2.subCategories)) << " "
         << fromFixedAscii (record.info2.vendor, sizeof (record.info2.vendor)) << " "
         << fromFixedAscii (record.info2.version, sizeof (record.info2.version)) << " "
         << fromFixedAscii (record.info2.sdkVersion, sizeof (record.info2.sdkVersion)) << " flags "
         << record.info2.classFlags << " cardinality " << record.info.cardinality;
    return text.str();
}

std::vector<std::string> describeClasses (const fs::path& bundle)
{
    std::vector<std::string> classes;

    for (auto& record : Vst3Module::load (bundle.string())->getClassRecords())
        classes.push_back (describe (record));

    return classes;
}

std::vector<std::string> parameterTitles (Vst3Plugin& plugin)
{
    std::vector<std::string> titles;

    for (auto& info : plugin.getParameterInfos())
        titles.push_back (getTitle (info));

    return titles;
}

const std::vector<std::string> testPluginParameters { "Gain", "Mix", "Switch", "Mode" };

bool beginsWith (const std::vector<std::string>& titles, const std::vector<std::string>& first)
{
    return titles.size() >= first.size() && std::equal (first.begin(), first.end(), titles.begin());
}

//==============================================================================
class PackagedBundleTest : public ::testing::TestWithParam<Product>
{
protected:
    void SetUp() override
    {
        root = freshFolder ("extracted");
        extractPackage (GetParam(), root);
        bundle = root / bundleInPackage (GetParam());
        ASSERT_TRUE (fs::is_directory (bundle)) << "no " << bundle << " from " << packageFile (GetParam());
    }

    /** Gives the process folders of its own, with an empty platform folder of wrapped
        plug-ins. Empty when it has them; otherwise why the machine allows it none.
    */
    std::string makePrivateFolders()
    {
        if (auto why = PrivateFolders::enter (freshFolder ("folders")); ! why.empty())
            return why;

        for (auto* folder : { "/usr/lib", "/usr/local/lib" })
            if (fs::is_directory (folder))
                if (auto why = PrivateFolders::shadow (folder); ! why.empty())
                    return why;

        return PrivateFolders::makeEmpty (platformFolder);
    }

    /** Puts a copy of the test plug-in under the product's wrapped file name into the
        folder, which is put back as it was after the test.
    */
    fs::path putTestPlugin (const fs::path& folder)
    {
        const auto& product = testsupport::builtProduct (GetParam().name);
        wrappedFolders.push_back (std::make_unique<testsupport::WrappedFolder> (folder));
        wrappedFolders.back()->put (product, testsupport::Wrapped::testPlugin);
        return wrappedFolders.back()->pathOf (product);
    }

    const fs::path platformFolder { "/usr/lib/vst/Quendal" };
    fs::path root, bundle;
    std::vector<std::unique_ptr<testsupport::WrappedFolder>> wrappedFolders;
};

TEST_P (PackagedBundleTest, HasTheFactoryAndClassesOfTheBuiltProduct)
{
    const auto built = testBuildBundle (GetParam());
    if (built.empty())
        GTEST_SKIP() << "this test build made no bundle of " << GetParam().name;

    const auto classes = describeClasses (bundle);
    ASSERT_EQ (classes.size(), 2u);
    EXPECT_EQ (classes, describeClasses (built));
    EXPECT_NE (classes.front().find ("\"" + GetParam().name + "\" Fx|"), std::string::npos) << classes.front();
    EXPECT_NE (classes.front().find (" Quendal " + GetParam().version + " "), std::string::npos) << classes.front();
}

TEST_P (PackagedBundleTest, BinaryNamesNoFolderOfTheCheckout)
{
    // A bundle built to load its wrapped plug-in from a build tree carries that path.
    std::ostringstream bytes;
    bytes << std::ifstream (Vst3Module::getBinaryPath (bundle.string()), std::ios::binary).rdbuf();

    EXPECT_EQ (bytes.str().find (packagepaths::sourceDir), std::string::npos);
}

TEST_P (PackagedBundleTest, LoadsTheWrappedPluginFromThePlatformsFolder)
{
    if (const auto why = makePrivateFolders(); ! why.empty())
    {
        GTEST_SKIP() << "cannot show where the bundle looks on this machine: " << why;
    }

    TestPluginControl testPlugin (putTestPlugin (platformFolder).string());
    testPlugin.reset();

    auto plugin = Vst3Plugin::create (Vst3Module::load (bundle.string()));
    const auto titles = parameterTitles (*plugin);

    EXPECT_TRUE (beginsWith (titles, testPluginParameters)) << ::testing::PrintToString (titles);
    EXPECT_NE (testPlugin.getLogText().find ("VSTPluginMain"), std::string::npos);
}

TEST_P (PackagedBundleTest, StaysNeutralWithTheWrappedPluginAnywhereElse)
{
    if (const auto why = makePrivateFolders(); ! why.empty())
    {
        GTEST_SKIP() << "cannot show where the bundle looks on this machine: " << why;
    }

    // The other folders where VST 2 plug-ins live, and where a build would have put them.
    const auto home = freshFolder ("home");
    setenv ("HOME", home.c_str(), 1);
    std::vector<fs::path> elsewhere { home / ".vst/Quendal", fs::path (packagepaths::releaseDir) / "Quendal", bundle.parent_path() };
    if (fs::is_directory ("/usr/local/lib"))
        elsewhere.push_back ("/usr/local/lib/vst/Quendal");

    for (auto& folder : elsewhere)
        putTestPlugin (folder);

    auto plugin = Vst3Plugin::create (Vst3Module::load (bundle.string()));
    const auto titles = parameterTitles (*plugin);

    EXPECT_FALSE (beginsWith (titles, testPluginParameters)) << ::testing::PrintToString (titles);
    EXPECT_EQ (titles.front(), jucevst3::bypassParameterTitle) << "JUCE's own parameters alone";
}

INSTANTIATE_TEST_SUITE_P (Products, PackagedBundleTest, ::testing::ValuesIn (allProducts()), productCaseName);

} // namespace
} // namespace packagetests
