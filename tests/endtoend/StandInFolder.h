#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace endtoend
{

namespace fs = std::filesystem;

/** A product this build made an adapter and a stand-in of. */
struct Product
{
    std::string name, bundlePath, standInPath;
};

const std::vector<Product>& allProducts();
const Product& findProduct (const std::string& name);

/** The folder the test build's adapters load their wrapped plug-ins from, with the
    products' stand-ins in it for as long as this object lives.

    What it finds there under a product's file name is moved aside first and put back
    at the end, and a folder it had to create is removed again: the folder ends as it
    was found. Only the products' own file names are ever touched.
*/
class StandInFolder
{
public:
    /** Sets aside what is there and installs every product's stand-in. */
    StandInFolder();
    ~StandInFolder();

    StandInFolder (const StandInFolder&) = delete;
    StandInFolder& operator= (const StandInFolder&) = delete;

    /** False when the build left the adapters loading from the system's folder,
        which the tests never write.
    */
    static bool isConfigured();

    /** Where the product's adapter looks for its wrapped plug-in. */
    static fs::path getWrappedPath (const Product& product);

    void install (const Product& product);
    void remove (const Product& product);

private:
    struct SetAside
    {
        fs::path original, keptAt;
    };

    fs::path folder, keepFolder;
    bool createdFolder = false;
    std::vector<SetAside> setAside;
};

} // namespace endtoend
