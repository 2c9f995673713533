#include "TestProducts.h"

#include "BuiltProducts.h"
#include "ExpectedProducts.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace testsupport
{

void PrintTo (const Product& product, std::ostream* os)
{
    *os << product.name;
}

void PrintTo (const Product* product, std::ostream* os)
{
    *os << product->name;
}

std::string productCaseName (const ::testing::TestParamInfo<Product>& info)
{
    return info.param.name;
}

const std::vector<Product>& generatedProductTable()
{
    return builtproducts::products();
}

const std::vector<Product>& expectedProductTable()
{
    return expectedproducts::products();
}

std::string generatedManufacturerCode()
{
    return builtproducts::manufacturerCode;
}

std::string manufacturerCode()
{
    return expectedproducts::manufacturerCode;
}

const std::vector<Product>& allProducts()
{
    static const std::vector<Product> products = []
    {
        std::vector<Product> result;

        for (auto& generated : generatedProductTable())
        {
            const auto& expected = expectedProductTable();
            const auto found = std::find_if (expected.begin(), expected.end(),
                                             [&] (auto& p) { return p.name == generated.name; });

            if (found == expected.end())
                throw std::runtime_error ("products/" + generated.name + ".cmake has no entry in "
                                          "tests/support/ExpectedProducts.cmake");

            auto product = *found;
            product.bundlePath = generated.bundlePath;
            product.standInPath = generated.standInPath;
            result.push_back (product);
        }

        return result;
    }();

    return products;
}

const std::vector<Product>& builtProducts()
{
    // A build may make only some of the products (ADAPTER_ONLY_PRODUCTS).
    static const std::vector<Product> products = []
    {
        std::vector<Product> result;
        std::copy_if (allProducts().begin(), allProducts().end(), std::back_inserter (result),
                      [] (auto& product) { return ! product.bundlePath.empty(); });
        return result;
    }();

    return products;
}

const Product* findBuiltProduct (const std::string& name)
{
    for (auto& product : builtProducts())
        if (product.name == name)
            return &product;

    return nullptr;
}

const Product& builtProduct (const std::string& name)
{
    if (const auto* product = findBuiltProduct (name))
        return *product;

    throw std::runtime_error ("this build made no bundle of " + name);
}

namespace
{
    template <typename Test>
    std::vector<Product> builtProductsWhere (Test&& test)
    {
        std::vector<Product> result;
        std::copy_if (builtProducts().begin(), builtProducts().end(), std::back_inserter (result), test);
        return result;
    }
}

std::vector<Product> builtProductsWith (StandIn design)
{
    return builtProductsWhere ([=] (auto& product) { return product.standIn == design; });
}

std::vector<Product> builtProductsWith (Buses buses)
{
    return builtProductsWhere ([=] (auto& product) { return product.buses == buses; });
}

const Product& builtProductWith (StandIn design)
{
    for (auto& product : builtProducts())
        if (product.standIn == design)
            return product;

    throw std::runtime_error ("this build made no bundle of a product with that stand-in");
}

const Product& anyProduct (const std::string& name)
{
    for (auto& product : allProducts())
        if (product.name == name)
            return product;

    throw std::runtime_error ("there is no product file of " + name);
}

int numInputBuses (const Product& product)
{
    return product.buses == Buses::ownWithSidechain ? 2 : 1;
}

//==============================================================================
bool hasWrappedFolder()                     { return ! wrappedFolder().empty(); }
fs::path wrappedFolder()                    { return builtproducts::wrappedFolder; }
fs::path wrappedPath (const Product& p)     { return wrappedFolder() / p.wrappedFileName; }

//==============================================================================
std::string testPluginPath()                { return builtproducts::testPlugin; }
std::string noEntryPointModulePath()        { return builtproducts::noEntryPointModule; }
std::string hostPath()                      { return builtproducts::host; }

} // namespace testsupport
