// The table the build generated from products/*.cmake against the written table of what
// the tests expect: a product file that drifts from what the tests take for granted fails
// here, by name and fact, rather than somewhere in a suite.

#include "TestProducts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport
{
namespace
{

TEST (Products, BuiltAsExpected)
{
    const auto& expected = expectedProductTable();

    for (auto& built : generatedProductTable())
    {
        SCOPED_TRACE (built.name);
        const auto found = std::find_if (expected.begin(), expected.end(), [&] (auto& p) { return p.name == built.name; });
        ASSERT_NE (found, expected.end()) << "products/" << built.name << ".cmake has no entry in tests/support/ExpectedProducts.cmake";

        EXPECT_EQ (built.version,         found->version);
        EXPECT_EQ (built.code,            found->code);
        EXPECT_EQ (built.subCategories,   found->subCategories);
        EXPECT_EQ (built.bankPrograms,    found->bankPrograms);
        EXPECT_EQ (built.bankSlots,       found->bankSlots);
        EXPECT_EQ (built.buses,           found->buses);
        EXPECT_EQ (built.channelConfigs,  found->channelConfigs);
        EXPECT_EQ (built.packageName,     found->packageName);
        EXPECT_EQ (built.wrappedFileName, found->wrappedFileName);
        EXPECT_EQ (built.standIn,         found->standIn);
    }

    EXPECT_EQ (generatedProductTable().size(), expected.size()) << "a product expected here has no product file";
    EXPECT_EQ (generatedManufacturerCode(), manufacturerCode());
}

} // namespace
} // namespace testsupport
