#pragma once

#include <filesystem>
#include <string>

namespace packagetests
{

/** Lets a test process put files into the machine's own folders (/usr/lib/vst and the
    like) that only it sees: it moves into a mount namespace of its own, in which each
    shadowed folder is an overlay whose changes go to a scratch folder, itself a tmpfs.
    Nothing reaches the machine's folders, and all of it goes with the process.

    Enter before the process starts a thread (a loaded bundle starts some): the kernel
    gives a threaded process no namespace of its own.
*/
class PrivateFolders
{
public:
    /** Empty when the process now has its own mounts; otherwise why it has not. */
    static std::string enter (const std::filesystem::path& scratch);

    /** Makes the existing folder writable for this process alone. Empty when it is;
        otherwise why not.
    */
    static std::string shadow (const std::filesystem::path& folder);

    /** Creates the folder inside a shadowed one and mounts an empty tmpfs on it, so that
        nothing the machine holds there is seen.
    */
    static std::string makeEmpty (const std::filesystem::path& folder);

private:
    static std::filesystem::path scratchFolder;
    static int shadows;
};

} // namespace packagetests
