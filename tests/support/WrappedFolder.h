#pragma once

#include "TestProducts.h"

#include <TestPluginControl.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

/** What a test puts under a product's file name in a folder of wrapped plug-ins. */
enum class Wrapped
{
    missing,            // nothing under the name
    testPlugin,         // a copy of the scriptable test plug-in
    standIn,            // a copy of the product's stand-in
    notASharedObject,   // a text file that no loader takes
    folder,             // a folder, as a macOS bundle would be
    noEntryPoint        // a shared object without a VST 2 entry point
};

const char* toString (Wrapped what);

/** A folder from which bundles load their wrapped plug-ins, and what the test puts
    into it under the products' file names.

    What it finds under a product's file name is moved aside the first time the test
    puts something there and moved back when this object goes; a folder it had to
    create is removed again. The folder ends as it was found, and only the products'
    own file names in it are ever touched. A temporary folder is the test's alone and
    goes with all it holds.
*/
class WrappedFolder
{
public:
    /** The folder of this build's bundles unless the test names another. Throws when
        the build left the bundles loading from the system's folder.
    */
    explicit WrappedFolder (fs::path folderToUse = wrappedFolder());

    /** A new folder of the test's own for code that is told where to load from, as an
        adapter created in the test's process is. Its name is one no other process has:
        tests run as parallel processes (ctest -j).
    */
    static WrappedFolder temporary();

    /** How a temporary folder's name begins, by which a profile tells the wrapped
        plug-in's code from the rest. */
    static constexpr const char* temporaryNamePrefix = "wrapped-plugins-";

    ~WrappedFolder();

    WrappedFolder (const WrappedFolder&) = delete;
    WrappedFolder& operator= (const WrappedFolder&) = delete;

    const fs::path& getFolder() const noexcept      { return folder; }

    /** Where a bundle of the product looks for its wrapped plug-in in this folder. */
    fs::path pathOf (const Product& product) const;

    /** Replaces what is under the product's file name; always a fresh file, since
        writing into one that a process still maps would change the code under its feet.
    */
    void put (const Product& product, Wrapped what);

    /** Puts the test plug-in in place and opens its control interface on the copy
        (the instance a bundle of this process will get), its script reset.
    */
    TestPluginControl& putTestPlugin (const Product& product);

    /** The control of the test plug-in put there last; throws when there is none. */
    TestPluginControl& getTestPlugin (const Product& product);

    void remove (const Product& product);

private:
    WrappedFolder (fs::path folderToUse, bool isTemporary);

    void setAside (const fs::path& path);

    struct SetAside
    {
        fs::path original, keptAt;
    };

    fs::path folder, keepFolder;
    bool createdFolder = false, temporaryFolder = false;
    std::vector<SetAside> setAsideFiles;
    std::vector<fs::path> touched;
    std::map<std::string, std::unique_ptr<TestPluginControl>> controls;
};

} // namespace testsupport
