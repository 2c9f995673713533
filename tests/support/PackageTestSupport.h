#pragma once

#include "ProgramRun.h"
#include "TestProducts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace packagetests
{

namespace fs = std::filesystem;

using testsupport::Product;
using testsupport::allProducts;
using testsupport::productCaseName;

/** The .deb the release build made for the product: <package>_<version>_<architecture>.deb. */
fs::path packageFile (const Product& product);

/** The bundle as the release build made it, before packaging. */
fs::path releaseBundle (const Product& product);

/** The same product's bundle from this test build; empty when it made none. */
fs::path testBuildBundle (const Product& product);

/** Where a package puts the product's bundle, below its root. */
fs::path bundleInPackage (const Product& product);

/** An empty folder of the running test's own in the build tree. */
fs::path freshFolder (const std::string& name);

/** Unpacks the package into root with dpkg-deb -x. */
void extractPackage (const Product& product, const fs::path& root);

/** Every entry below root, by its path relative to root ("usr/lib/" for a folder),
    with what it holds: the bytes of a file, "" for a folder.
*/
std::map<std::string, std::string> readTree (const fs::path& root);

/** Runs a program that must succeed; fails the test (and gives "") when it does not. */
std::string outputOf (const std::vector<std::string>& args);

} // namespace packagetests
