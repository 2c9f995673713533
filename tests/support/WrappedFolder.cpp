#include "WrappedFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

namespace testsupport
{

const char* toString (Wrapped what)
{
    switch (what)
    {
        case Wrapped::missing:           return "missing";
        case Wrapped::testPlugin:        return "testPlugin";
        case Wrapped::standIn:           return "standIn";
        case Wrapped::notASharedObject:  return "notASharedObject";
        case Wrapped::folder:            return "folder";
        case Wrapped::noEntryPoint:      return "noEntryPoint";
    }

    return "?";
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

        fs::copy (from, to, fs::copy_options::copy_symlinks | fs::copy_options::recursive);
        fs::remove_all (from);
    }
}

WrappedFolder::WrappedFolder (fs::path folderToUse)
    : WrappedFolder (std::move (folderToUse), false)
{
}

WrappedFolder::WrappedFolder (fs::path folderToUse, bool isTemporary)
    : folder (std::move (folderToUse)), temporaryFolder (isTemporary)
{
    if (folder.empty())
        throw std::runtime_error ("the bundles load from the system's folder, which the tests leave alone");

    // Beside the folder, so that setting aside is a rename on the same file system.
    keepFolder = folder.parent_path() / (folder.filename().string() + ".set-aside-" + std::to_string (getpid()));
    createdFolder = fs::create_directories (folder);
}

WrappedFolder WrappedFolder::temporary()
{
    // mkdtemp makes the folder under a name that was free, in one step.
    auto name = (fs::temp_directory_path() / (std::string (temporaryNamePrefix) + "XXXXXX")).string();

    if (mkdtemp (name.data()) == nullptr)
        throw std::runtime_error ("cannot make a temporary folder: " + std::string (std::strerror (errno)));

    return WrappedFolder (name, true);
}

WrappedFolder::~WrappedFolder()
{
    // A reset frees the effects a host turned away without closing them (those with a
    // wrong magic number), which the library would otherwise drop unfreed when it is
    // unloaded. The controls hold their libraries open; they go first, then the files.
    for (auto& entry : controls)
        entry.second->reset();

    controls.clear();

    std::error_code ignored;

    for (auto& path : touched)
        fs::remove_all (path, ignored);

    for (auto& entry : setAsideFiles)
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

    if (temporaryFolder)
        fs::remove_all (folder, ignored);
    else if (createdFolder && fs::is_empty (folder, ignored))
        fs::remove (folder, ignored);
}

fs::path WrappedFolder::pathOf (const Product& product) const
{
    return folder / product.wrappedFileName;
}

void WrappedFolder::setAside (const fs::path& path)
{
    if (std::find (touched.begin(), touched.end(), path) != touched.end())
        return;

    touched.push_back (path);

    if (! isThere (path))
        return;

    fs::create_directories (keepFolder);
    const auto keptAt = keepFolder / path.filename();
    move (path, keptAt);
    setAsideFiles.push_back ({ path, keptAt });
}

void WrappedFolder::remove (const Product& product)
{
    controls.erase (product.name);
    setAside (pathOf (product));
    fs::remove_all (pathOf (product));
}

void WrappedFolder::put (const Product& product, Wrapped what)
{
    remove (product);
    const auto path = pathOf (product);

    switch (what)
    {
        case Wrapped::missing:           break;
        case Wrapped::testPlugin:        fs::copy_file (testPluginPath(), path); break;
        case Wrapped::standIn:           fs::copy_file (product.standInPath, path); break;
        case Wrapped::notASharedObject:  std::ofstream (path) << "This is a text file, not a plug-in.\n"; break;
        case Wrapped::folder:            fs::create_directories (path / "Contents"); break;
        case Wrapped::noEntryPoint:      fs::copy_file (noEntryPointModulePath(), path); break;
    }
}

TestPluginControl& WrappedFolder::putTestPlugin (const Product& product)
{
    put (product, Wrapped::testPlugin);
    auto& control = controls[product.name];
    control = std::make_unique<TestPluginControl> (pathOf (product).string());
    control->reset();
    return *control;
}

TestPluginControl& WrappedFolder::getTestPlugin (const Product& product)
{
    auto found = controls.find (product.name);

    if (found == controls.end())
        throw std::logic_error ("the test plug-in is not in place for " + product.name);

    return *found->second;
}

} // namespace testsupport
