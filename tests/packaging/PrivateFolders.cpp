#include "PrivateFolders.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace packagetests
{

namespace fs = std::filesystem;

fs::path PrivateFolders::scratchFolder;
int PrivateFolders::shadows = 0;

namespace
{
    std::string failure (const std::string& what)
    {
        return what + ": " + std::strerror (errno);
    }
}

std::string PrivateFolders::enter (const fs::path& scratch)
{
    if (unshare (CLONE_NEWNS) != 0)
        return failure ("no mount namespace of our own (unshare)");

    // Private from here on: no mount made below travels back to the machine's namespace.
    if (mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure ("cannot make the mounts private");

    fs::create_directories (scratch);

    if (mount ("tmpfs", scratch.c_str(), "tmpfs", 0, "mode=0755") != 0)
        return failure ("no tmpfs on " + scratch.string());

    scratchFolder = scratch;
    return {};
}

std::string PrivateFolders::shadow (const fs::path& folder)
{
    const auto base = scratchFolder / ("shadow-" + std::to_string (shadows++));
    const auto upper = base / "upper", work = base / "work";
    fs::create_directories (upper);
    fs::create_directories (work);

    const auto options = "lowerdir=" + folder.string() + ",upperdir=" + upper.string() + ",workdir=" + work.string();

    if (mount ("overlay", folder.c_str(), "overlay", 0, options.c_str()) != 0)
        return failure ("no overlay on " + folder.string());

    return {};
}

std::string PrivateFolders::makeEmpty (const fs::path& folder)
{
    fs::create_directories (folder);

    if (mount ("tmpfs", folder.c_str(), "tmpfs", 0, "mode=0755") != 0)
        return failure ("no tmpfs on " + folder.string());

    return {};
}

} // namespace packagetests
