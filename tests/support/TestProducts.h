#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport
{

namespace fs = std::filesystem;

/** A product this build made an adapter bundle of, and where its pieces are. */
struct Product
{
    std::string name, bundlePath;

    /** The product's stand-in VST 2 plug-in; empty when this build made none. */
    std::string standInPath;

    /** The file the bundle loads from the folder of wrapped plug-ins. */
    std::string wrappedFileName;
};

/** gtest prints product cases by name. */
void PrintTo (const Product& product, std::ostream* os);

/** Every product of this build, in the order the build lists them. */
const std::vector<Product>& builtProducts();

/** The product of that name; nullptr when this build made no bundle of it. */
const Product* findBuiltProduct (const std::string& name);

/** The product of that name; throws when this build made no bundle of it. */
const Product& builtProduct (const std::string& name);

//==============================================================================
/** False when the build left the bundles loading their wrapped plug-ins from the
    system's folder, which the tests never write.
*/
bool hasWrappedFolder();

/** The folder the bundles of this build load their wrapped plug-ins from. */
fs::path wrappedFolder();

/** Where the product's bundle looks for its wrapped plug-in. */
fs::path wrappedPath (const Product& product);

//==============================================================================
/** The scriptable VST 2 test plug-in. */
std::string testPluginPath();

/** A shared object without a VST 2 entry point. */
std::string noEntryPointModulePath();

/** The built vst3-host; empty when this build has none. */
std::string hostPath();

} // namespace testsupport
