// What a product's Debian package holds and says of itself, and lintian's verdict on it.

#include "PackageTestSupport.h"

#include "PackagePaths.h"

#include <set>
#include <sstream>

namespace packagetests
{
namespace
{

/** Path (as dpkg-deb -c prints it, "./usr/") against owner and mode ("root/root drwxr-xr-x"). */
using Listing = std::map<std::string, std::string>;

Listing listPackage (const Product& product)
{
    Listing listing;
    std::istringstream lines (outputOf ({ packagepaths::dpkgDeb, "-c", packageFile (product).string() }));
    std::string mode, owner, size, date, time, path;

    while (lines >> mode >> owner >> size >> date >> time >> path)
        listing[path] = owner + " " + mode;

    return listing;
}

/** The fields of the package's control file. */
std::map<std::string, std::string> controlFields (const Product& product)
{
    std::map<std::string, std::string> fields;
    std::istringstream lines (outputOf ({ packagepaths::dpkgDeb, "-f", packageFile (product).string() }));
    std::string name;

    for (std::string line; std::getline (lines, line);)
    {
        if (! line.empty() && line.front() == ' ')
        {
            fields[name] += "\n" + line.substr (1);
            continue;
        }

        const auto colon = line.find (": ");
        name = line.substr (0, colon);
        fields[name] = colon == std::string::npos ? "" : line.substr (colon + 2);
    }

    return fields;
}

/** The package names of a Depends field, without their versions. */
std::set<std::string> dependedOn (const std::string& depends)
{
    std::set<std::string> names;
    std::istringstream entries (depends);

    for (std::string entry; std::getline (entries, entry, ',');)
    {
        std::istringstream words (entry);
        std::string name;
        words >> name;
        names.insert (name);
    }

    return names;
}

//==============================================================================
class PackageTest : public ::testing::TestWithParam<Product>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (fs::exists (packageFile (GetParam()))) << packageFile (GetParam()) << " was not made";
    }
};

TEST_P (PackageTest, HoldsExactlyTheBundleAndItsDocsAsRootWithDebiansModes)
{
    const auto& product = GetParam();
    const std::string folder = "root/root drwxr-xr-x", file = "root/root -rw-r--r--";
    const auto docs = "./usr/share/doc/" + product.packageName + "/";
    const auto bundle = "./" + bundleInPackage (product).string() + "/";

    Listing expected {
        { "./usr/", folder }, { "./usr/lib/", folder }, { "./usr/lib/vst3/", folder }, { bundle, folder },
        { "./usr/share/", folder }, { "./usr/share/doc/", folder }, { docs, folder },
        { docs + "copyright", file }, { docs + "changelog.gz", file }
    };

    // Whatever the bundle holds, as the release build made it.
    for (auto& [path, bytes] : readTree (releaseBundle (product)))
        expected[bundle + path] = path.back() == '/' ? folder : file;

    EXPECT_EQ (listPackage (product), expected);
}

TEST_P (PackageTest, ControlFieldsNameTheProductAndWhatItNeeds)
{
    const auto& product = GetParam();
    auto fields = controlFields (product);

    EXPECT_EQ (fields["Package"], product.packageName);
    EXPECT_EQ (fields["Version"], product.version);
    EXPECT_EQ (fields["Architecture"] + "\n", outputOf ({ packagepaths::dpkg, "--print-architecture" }));
    EXPECT_EQ (fields["Section"], "sound");
    EXPECT_EQ (fields["Maintainer"], "Quendal <support@quendal.example>");
    EXPECT_EQ (fields["Homepage"], "https://quendal.example");

    // What dpkg-shlibdeps found in the binary, and the X11 libraries JUCE opens itself.
    const auto depends = dependedOn (fields["Depends"]);
    for (auto* needed : { "libc6", "libstdc++6", "libfreetype6", "libx11-6", "libxext6", "libxcursor1", "libxinerama1", "libxrandr2" })
        EXPECT_EQ (depends.count (needed), 1u) << needed << " missing from " << fields["Depends"];

    // The changelog's newest entry is this version.
    const auto root = freshFolder ("extracted");
    extractPackage (product, root);
    const auto changelog = outputOf ({ packagepaths::gzip, "-dc", (root / "usr/share/doc" / product.packageName / "changelog.gz").string() });
    EXPECT_EQ (changelog.rfind (product.packageName + " (" + product.version + ") ", 0), 0u) << changelog;

    // The long description says where the wrapped plug-in must be.
    EXPECT_NE (fields["Description"].find ("\n"), std::string::npos);
    EXPECT_NE (fields["Description"].find ("/usr/lib/vst/Quendal/" + product.name + ".so"), std::string::npos)
        << fields["Description"];
}

TEST_P (PackageTest, LintianFindsNoErrorAndNoWarning)
{
    // Run as root, lintian warns about that on stderr; its findings are on stdout.
    const auto result = testsupport::runProgram ({ packagepaths::lintian, packageFile (GetParam()).string() });
    ASSERT_TRUE (result.exitCode == 0 || result.exitCode == 1) << ::testing::PrintToString (result);

    std::istringstream lines (result.out);
    for (std::string line; std::getline (lines, line);)
        EXPECT_TRUE (line.rfind ("E: ", 0) != 0 && line.rfind ("W: ", 0) != 0) << line;
}

INSTANTIATE_TEST_SUITE_P (Products, PackageTest, ::testing::ValuesIn (allProducts()), productCaseName);

//==============================================================================
TEST (InstallTest, CmakeInstallGivesThePackagesTreesWithoutTheirDocs)
{
    const auto prefix = freshFolder ("install");
    outputOf ({ packagepaths::cmakeCommand, "--install", packagepaths::releaseDir, "--strip", "--prefix", prefix.string() });

    const auto packages = freshFolder ("install-packages");
    for (auto& product : allProducts())
        extractPackage (product, packages);

    auto expected = readTree (packages / "usr");
    for (auto entry = expected.begin(); entry != expected.end();)
        entry = entry->first.rfind ("share/", 0) == 0 ? expected.erase (entry) : std::next (entry);

    // File by file and byte for byte: the same stripped binaries.
    const auto installed = readTree (prefix);
    EXPECT_EQ (installed.size(), expected.size());

    for (auto& [path, bytes] : expected)
    {
        const auto found = installed.find (path);
        ASSERT_NE (found, installed.end()) << path << " was not installed";
        EXPECT_TRUE (found->second == bytes) << path << " differs from the package's";
    }
}

} // namespace
} // namespace packagetests
