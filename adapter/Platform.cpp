/*
 * Platform conditionals stay in the two functions without arguments, which the adapter calls while
 * it loads the wrapped plug-in; the two that take arguments compile on every platform.
 */
#include "Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace AdapterPlatform
{

juce::File composePluginFolder (const juce::File& root, FolderLayout layout, const juce::String& maker)
{
    if (layout == FolderLayout::macOS)
        return root.getChildFile ("Audio").getChildFile ("Plug-Ins").getChildFile ("VST").getChildFile (maker);

    return root.getChildFile ("vst").getChildFile (maker);
}

juce::File defaultPluginFolder()
{
    const juce::String configured (ADAPTER_PLUGIN_FOLDER);

    // juce::File expects an absolute path here and asserts on a relative one in debug builds.
    if (configured.isNotEmpty())
        return juce::File (configured);

   #if JUCE_MAC
    return composePluginFolder (juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory),
                                FolderLayout::macOS, JucePlugin_Manufacturer);
   #else
    // For a maker X this gives /usr/lib/vst/X.
    return composePluginFolder (juce::File ("/usr/lib"), FolderLayout::linuxSystem, JucePlugin_Manufacturer);
   #endif
}

bool isProToolsPath (const juce::String& hostApplicationPath)
{
    // Only the last path component counts: "/opt/Pro Tools/host" gives false, "/opt/pro tools"
    // gives true.
    return juce::File (hostApplicationPath).getFileName().containsIgnoreCase ("Pro Tools");
}

bool isHostProTools()
{
   #if JUCE_MAC || JUCE_WINDOWS
    return juce::PluginHostType().isProTools();
   #else
    // JUCE recognises Pro Tools only on the platforms it ships for.
    return isProToolsPath (juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName());
   #endif
}

} // namespace AdapterPlatform
