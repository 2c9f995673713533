// What the bundle's shared object exports to the loader of a host.

#include "BundleTestSupport.h"

#include "ElfSymbols.h"

#include <filesystem>

namespace bundletests
{
namespace
{

using namespace vst3harness;

class ExportTest : public ::testing::TestWithParam<Product> {};

TEST_P (ExportTest, BundleKeepsItsBinaryWhereLinuxHostsLookForIt)
{
    const auto bundle = findBuiltBundle (GetParam().name);
    ASSERT_FALSE (bundle.empty());

    EXPECT_EQ (std::filesystem::path (bundle).filename(), GetParam().name + ".vst3");
    EXPECT_TRUE (isElfFile (Vst3Module::getBinaryPath (bundle))) << Vst3Module::getBinaryPath (bundle);
}

TEST_P (ExportTest, BinaryExportsTheEntryPointsAndNothingElse)
{
    const auto bundle = findBuiltBundle (GetParam().name);
    ASSERT_FALSE (bundle.empty());

    // Anything more would let the loader bind another plug-in's or the host's symbols
    // to this copy of JUCE, or this one's to theirs.
    const std::vector<std::string> expected { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
    EXPECT_EQ (readExportedSymbols (Vst3Module::getBinaryPath (bundle)), expected);
}

INSTANTIATE_TEST_SUITE_P (Products, ExportTest, ::testing::ValuesIn (builtProducts()), productCaseName);

} // namespace
} // namespace bundletests
