#pragma once

#include "TestProducts.h"
#include "WrappedFolder.h"

#include <memory>
#include <string>
#include <vector>

namespace endtoend
{

namespace fs = std::filesystem;

using testsupport::Product;
using testsupport::Wrapped;
using testsupport::WrappedFolder;

/** The products this build made an adapter and a stand-in of. */
const std::vector<Product>& productsWithStandIns();
const Product& findProduct (const std::string& name);

/** The folder the test build's adapters load their wrapped plug-ins from, with every
    product's stand-in in it for as long as the folder object lives.
*/
std::unique_ptr<WrappedFolder> putStandIns();

} // namespace endtoend
