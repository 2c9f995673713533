#include "StandIns.h"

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

} // namespace endtoend
