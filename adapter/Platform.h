#pragma once

#include <juce_core/juce_core.h>

/** The few things the adapter asks of the operating system: where the maker's VST 2
    plug-ins are installed and which host has loaded us. Kept apart from the processor
    so that each platform's answer can be tested on any platform.
*/
namespace AdapterPlatform
{
    /** How a platform lays out its VST 2 folders below a root folder. */
    enum class FolderLayout
    {
        macOS,  // <root>/Audio/Plug-Ins/VST/<maker>, with root the system Library folder
        linuxSystem  // <root>/vst/<maker>, with root /usr/lib
    };

    /** The maker's VST 2 folder below the given root. Pure: touches no file. */
    juce::File composePluginFolder (const juce::File& root, FolderLayout layout, const juce::String& maker);

    /** The folder the delivered adapters load their wrapped plug-in from: the build
        setting when it names one, otherwise the platform's own folder. */
    juce::File defaultPluginFolder();

    /** True when the host application at this path is Pro Tools: its file name
        contains "Pro Tools", letter case ignored. */
    bool isProToolsPath (const juce::String& hostApplicationPath);

    /** True when the running host is Pro Tools. */
    bool isHostProTools();
}
