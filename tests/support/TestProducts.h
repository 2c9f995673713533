#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport
{

namespace fs = std::filesystem;

/** How a product's adapter lays out its audio buses. */
enum class Buses
{
    preferredConfigurations,    ///< JUCE's default buses, chosen by the product's preferred channel configurations
    ownWithSidechain            ///< the product's own: an input, a side-chain and an output
};

/** The stand-in VST 2 plug-in built in the place of a product's own (standins/). */
enum class StandIn
{
    none,
    delay,      ///< standins/ambrel: echoes with tempo sync and ping-pong
    reverb      ///< standins/corvisk: a reverb with its size, pre-delay and freeze
};

/** A product: the facts its product file gives, and where this build put its pieces. */
struct Product
{
    std::string name, version;
    std::string code;               ///< the plug-in code; the VST 2 unique ID is it read big-endian
    std::string subCategories;      ///< the VST3 subcategories, joined with '|'
    int bankPrograms, bankSlots;    ///< the wrapped plug-in's programs, and parameter slots per program
    Buses buses;
    std::string channelConfigs;     ///< the preferred channel configurations as written, e.g. "{2, 2}, {1, 2}"
    std::string packageName;        ///< the Debian package
    std::string wrappedFileName;    ///< the file the bundle loads from the folder of wrapped plug-ins
    StandIn standIn;

    /** The processor's class ID, and the one VST3 hosts derive from the VST 2 plug-in,
        which the adapter takes the place of: 32 hex digits. Only the written table has
        them; the build derives them inside JUCE. */
    std::string componentClassId, replacedClassId;

    /** The bundle this build made, and the product's stand-in VST 2 plug-in; empty
        where this build made none. */
    std::string bundlePath, standInPath;
};

/** gtest prints product cases by name. */
void PrintTo (const Product& product, std::ostream* os);
void PrintTo (const Product* product, std::ostream* os);

/** A test name suffix for a product case. */
std::string productCaseName (const ::testing::TestParamInfo<Product>& info);

/** Every product there is a product file of, with what the tests expect of it (never
    what the build says) and where this build put its pieces, in file order. */
const std::vector<Product>& allProducts();

/** Those of allProducts this build made an adapter bundle of. */
const std::vector<Product>& builtProducts();

/** Those of builtProducts with that stand-in design, or with that kind of buses. */
std::vector<Product> builtProductsWith (StandIn design);
std::vector<Product> builtProductsWith (Buses buses);

/** The first of builtProducts with that stand-in design; throws when there is none. */
const Product& builtProductWith (StandIn design);

/** The manufacturer's four-character code, which every product's class IDs carry. */
std::string manufacturerCode();

/** The product of that name; nullptr when this build made no bundle of it. */
const Product* findBuiltProduct (const std::string& name);

/** The product of that name; throws when this build made no bundle of it. */
const Product& builtProduct (const std::string& name);

/** The product of that name whether or not this build made its bundle; throws when
    there is no product file of it. */
const Product& anyProduct (const std::string& name);

/** The facts the product files gave the build (BuiltProducts.h), as they are, and
    those the tests expect (ExpectedProducts.cmake), for the test that compares the two. */
const std::vector<Product>& generatedProductTable();
const std::vector<Product>& expectedProductTable();
std::string generatedManufacturerCode();

/** The number of audio input buses the product's adapter has. */
int numInputBuses (const Product& product);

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
