#pragma once

#include "TestProducts.h"
#include "WrappedFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace endtoend
{

namespace fs = std::filesystem;

using testsupport::Product;
using testsupport::StandIn;
using testsupport::Wrapped;
using testsupport::WrappedFolder;
using testsupport::builtProductWith;

/** The products this build made an adapter and a stand-in of. */
const std::vector<Product>& productsWithStandIns();

/** The folder the test build's adapters load their wrapped plug-ins from, with every
    product's stand-in in it for as long as the folder object lives.
*/
std::unique_ptr<WrappedFolder> putStandIns();

/** What every end-to-end test starts from: a fresh folder of the test's own in the build
    tree (kept after the run, to look at), and every product's stand-in in the folder the
    adapters load from. Skips where the build leaves that folder to the system.
*/
class StandInsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** A file in the test's own folder. */
    std::string file (const std::string& name) const;

    std::unique_ptr<WrappedFolder> standIns;
    fs::path folder;
};

/** The entry of a table of what the tests expect of each stand-in design (entries with
    a `design`) for the product's design; fails the test and gives nullptr without one.
*/
template <typename Entry>
const Entry* entryForDesignOf (const Product& product, const std::vector<Entry>& table)
{
    for (auto& entry : table)
        if (entry.design == product.standIn)
            return &entry;

    ADD_FAILURE() << "the tests expect nothing of the stand-in design of " << product.name;
    return nullptr;
}

} // namespace endtoend
