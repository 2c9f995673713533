#include "StandIns.h"

#include "TestFolder.h"

#include <algorithm>
#include <iterator>

namespace endtoend
{

const std::vector<Product>& productsWithStandIns()
{
    static const std::vector<Product> products = []
    {
        std::vector<Product> result;
        const auto& built = testsupport::builtProducts();
        std::copy_if (built.begin(), built.end(), std::back_inserter (result),
                      [] (auto& product) { return ! product.standInPath.empty(); });
        return result;
    }();

    return products;
}

std::unique_ptr<WrappedFolder> putStandIns()
{
    auto folder = std::make_unique<WrappedFolder>();

    for (auto& product : productsWithStandIns())
        folder->put (product, Wrapped::standIn);

    return folder;
}

//==============================================================================
void StandInsTest::SetUp()
{
    if (! testsupport::hasWrappedFolder())
        GTEST_SKIP() << "the adapters load from the system's folder of wrapped plug-ins, which the tests leave alone";

    folder = testsupport::freshTestFolder (ENDTOEND_WORK_FOLDER);
    standIns = putStandIns();
}

void StandInsTest::TearDown()
{
    standIns.reset();
}

std::string StandInsTest::file (const std::string& name) const
{
    return (folder / name).string();
}

} // namespace endtoend
