#pragma once

#include <stdexcept>
#include <string>

namespace vst3host
{

/** The exit codes of vst3-host, one per kind of failure, so that scripts can tell
    a broken bundle from a typing mistake. The help text lists them.
*/
enum ExitCode
{
    exitOk            = 0,
    exitPluginFailed  = 1,  // the plug-in refused a setup, a state or a call the host needs
    exitUsage         = 2,  // unknown command or option, missing or malformed argument
    exitBundle        = 3,  // the bundle is missing or cannot be loaded
    exitFile          = 4,  // an audio, MIDI or state file cannot be read or written
    exitUnknownName   = 5,  // no parameter or program of that name, or a value it refuses
    exitDisplay       = 6,  // no X display, or the editor cannot be shown

    // compare: what the release check found, when it ran to the end.
    exitCompareDiffers        = 7,   // a section differs: the adapter does not present the plug-in exactly
    exitOnlyOldProjectsDiffer = 8,   // every other section matches; old projects will not find the adapter
    exitNonDeterministic      = 9,   // two direct instances of the plug-in give different audio
    exitVst2NotLoaded         = 10   // the VST 2 plug-in could not be loaded, directly or by the adapter
};

/** A failure that ends the run with a message for the user and an exit code. */
class HostError : public std::runtime_error
{
public:
    HostError (ExitCode codeToUse, const std::string& message)
        : std::runtime_error (message), code (codeToUse)
    {
    }

    ExitCode getExitCode() const noexcept   { return code; }

private:
    ExitCode code;
};

} // namespace vst3host
