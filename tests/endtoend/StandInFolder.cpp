#include "StandInFolder.h"

#include "EndToEndPaths.h"

#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace endtoend
{

const std::vector<Product>& allProducts()
{
    static const std::vector<Product> products = []
    {
        std::vector<Product> result;

        for (auto& entry : endtoendpaths::products)
            result.push_back ({ entry.name, entry.bundlePath, entry.standInPath });

        return result;
    }();

    return products;
}

const Product& findProduct (const std::string& name)
{
    for (auto& product : allProducts())
        if (product.name == name)
            return product;

    throw std::runtime_error ("this build made no adapter and stand-in of " + name);
}

//==============================================================================
namespace
{
    bool isThere (const fs::path& path)
    {
        // A dangling symbolic link is something to put back too.
        return fs::exists (fs::symlink_status (path));
    }

    /** A rename, or a copy where the two lie on different file systems. */
    void move (const fs::path& from, const fs::path& to)
    {
        std::error_code error;
        fs::rename (from, to, error);

        if (! error)
            return;

        fs::copy (from, to, fs::copy_options::copy_symlinks);
        fs::remove (from);
    }
}

StandInFolder::StandInFolder()
    : folder (endtoendpaths::wrappedFolder),
      keepFolder (fs::path (endtoendpaths::workFolder) / ("set-aside-" + std::to_string (getpid())))
{
    if (! isConfigured())
        throw std::runtime_error ("the adapters load from the system's folder, which the tests leave alone");

    createdFolder = fs::create_directories (folder);
    fs::create_directories (keepFolder);

    for (auto& product : allProducts())
    {
        const auto path = getWrappedPath (product);

        if (isThere (path))
        {
            const auto keptAt = keepFolder / path.filename();
            move (path, keptAt);
            setAside.push_back ({ path, keptAt });
        }

        install (product);
    }
}

StandInFolder::~StandInFolder()
{
    std::error_code ignored;

    for (auto& product : allProducts())
        fs::remove (getWrappedPath (product), ignored);

    for (auto& entry : setAside)
    {
        try
        {
            move (entry.keptAt, entry.original);
        }
        catch (const std::exception& e)
        {
            std::cerr << "cannot put " << entry.original << " back from " << entry.keptAt << ": " << e.what() << "\n";
        }
    }

    fs::remove (keepFolder, ignored);

    if (createdFolder && fs::is_empty (folder, ignored))
        fs::remove (folder, ignored);
}

bool StandInFolder::isConfigured()
{
    return std::string (endtoendpaths::wrappedFolder).size() > 0;
}

fs::path StandInFolder::getWrappedPath (const Product& product)
{
    return fs::path (endtoendpaths::wrappedFolder) / (product.name + ".so");
}

void StandInFolder::install (const Product& product)
{
    remove (product);
    fs::copy_file (product.standInPath, getWrappedPath (product));
}

void StandInFolder::remove (const Product& product)
{
    fs::remove (getWrappedPath (product));
}

} // namespace endtoend
