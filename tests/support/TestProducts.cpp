#include "TestProducts.h"

#include "BuiltProducts.h"

#include <stdexcept>

namespace testsupport
{

void PrintTo (const Product& product, std::ostream* os)
{
    *os << product.name;
}

const std::vector<Product>& builtProducts()
{
    static const std::vector<Product> products = []
    {
        std::vector<Product> result;

        for (auto& entry : builtproducts::products)
            result.push_back ({ entry.name, entry.bundlePath, entry.standInPath, entry.wrappedFileName });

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

//==============================================================================
bool hasWrappedFolder()                     { return ! wrappedFolder().empty(); }
fs::path wrappedFolder()                    { return builtproducts::wrappedFolder; }
fs::path wrappedPath (const Product& p)     { return wrappedFolder() / p.wrappedFileName; }

//==============================================================================
std::string testPluginPath()                { return builtproducts::testPlugin; }
std::string noEntryPointModulePath()        { return builtproducts::noEntryPointModule; }
std::string hostPath()                      { return builtproducts::host; }

} // namespace testsupport
