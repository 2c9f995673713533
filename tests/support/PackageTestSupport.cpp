#include "PackageTestSupport.h"

#include "PackagePaths.h"
#include "TestFolder.h"
#include "TestProducts.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace packagetests
{

fs::path packageFile (const Product& product)
{
    static const auto architecture = [] () -> std::string
    {
        auto text = testsupport::runProgram ({ packagepaths::dpkg, "--print-architecture" }).out;
        return text.substr (0, text.find ('\n'));
    }();

    return fs::path (packagepaths::packageDir) / (product.packageName + "_" + product.version + "_" + architecture + ".deb");
}

fs::path testBuildBundle (const Product& product)
{
    const auto* built = testsupport::findBuiltProduct (product.name);
    return built != nullptr ? fs::path (built->bundlePath) : fs::path();
}

fs::path releaseBundle (const Product& product)
{
    // The release preset builds the Release configuration, whatever this build's is.
    return fs::path (packagepaths::releaseDir) / (product.name + "_artefacts") / "Release" / "VST3" / (product.name + ".vst3");
}

fs::path bundleInPackage (const Product& product)
{
    return fs::path ("usr/lib/vst3") / (product.name + ".vst3");
}

fs::path freshFolder (const std::string& name)
{
    return testsupport::freshTestFolder (packagepaths::scratchDir, name);
}

void extractPackage (const Product& product, const fs::path& root)
{
    outputOf ({ packagepaths::dpkgDeb, "-x", packageFile (product).string(), root.string() });
}

std::map<std::string, std::string> readTree (const fs::path& root)
{
    std::map<std::string, std::string> tree;

    for (auto& entry : fs::recursive_directory_iterator (root))
    {
        auto path = fs::relative (entry.path(), root).string();

        if (entry.is_directory())
        {
            tree[path + "/"] = {};
            continue;
        }

        std::ostringstream bytes;
        bytes << std::ifstream (entry.path(), std::ios::binary).rdbuf();
        tree[path] = bytes.str();
    }

    return tree;
}

std::string outputOf (const std::vector<std::string>& args)
{
    const auto result = testsupport::runProgram (args);
    EXPECT_EQ (result.exitCode, 0) << args.front() << ":\n" << ::testing::PrintToString (result);
    return result.exitCode == 0 ? result.out : std::string();
}

} // namespace packagetests
