/*
 * Checks where wrapped plug-ins are looked for and which program names count as Pro Tools. Most
 * cases pass in their root, layout or path, so both folder layouts are checked in one build. The
 * default folder and the host check take no arguments: their results hang on the build setting and
 * on the running executable.
 */
#include "TestProducts.h"

#include <Platform.h>

#include <gtest/gtest.h>

using AdapterPlatform::FolderLayout;

TEST (PluginFolder, ComposedBelowThePlatformRoot)
{
    struct Case { const char* root; FolderLayout layout; const char* expected; };

    const Case cases[] = {
        { "/Library",  FolderLayout::macOS,       "/Library/Audio/Plug-Ins/VST/Quendal" },
        { "/usr/lib",  FolderLayout::linuxSystem, "/usr/lib/vst/Quendal" },
        { "/opt/root", FolderLayout::macOS,       "/opt/root/Audio/Plug-Ins/VST/Quendal" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AdapterPlatform::composePluginFolder (juce::File (c.root), c.layout, "Quendal").getFullPathName(),
                   juce::String (c.expected)) << c.root;
}

TEST (PluginFolder, TheMacOSPathOfEveryProduct)
{
    const auto folder = AdapterPlatform::composePluginFolder (juce::File ("/Library"), FolderLayout::macOS, "Quendal");
    // Without this an empty product list would let the loop pass with nothing checked.
    ASSERT_FALSE (testsupport::allProducts().empty());

    for (const auto& product : testsupport::allProducts())
    {
        // On macOS the wrapped plug-in is a .vst bundle of the same name.
        const auto bundle = testsupport::fs::path (product.wrappedFileName).replace_extension (".vst").string();
        EXPECT_EQ (folder.getChildFile (bundle).getFullPathName(),
                   juce::String ("/Library/Audio/Plug-Ins/VST/Quendal/" + bundle)) << product.name;
    }
}

TEST (PluginFolder, TheBuildSettingDecides)
{
    const juce::String configured (ADAPTER_PLUGIN_FOLDER);
    // An empty setting falls back to the folder the linuxSystem layout gives below /usr/lib.
    const auto expected = configured.isNotEmpty() ? juce::File (configured) : juce::File ("/usr/lib/vst/Quendal");

    EXPECT_EQ (AdapterPlatform::defaultPluginFolder(), expected);
}

TEST (HostDetection, ProToolsIsRecognisedByTheFileName)
{
    struct Case { const char* path; bool isProTools; };

    // Case is ignored and further text may follow, but the space between the words is required; an
    // empty path is no match.
    const Case cases[] = {
        { "/Applications/Pro Tools.app/Contents/MacOS/Pro Tools", true },
        { "/opt/avid/pro tools",                                  true },
        { "/usr/bin/PRO TOOLS Ultimate",                          true },
        { "/opt/Pro Tools/bin/reaper",                            false },   // only the file name counts
        { "/usr/bin/ProTools",                                    false },
        { "/usr/bin/bitwig-studio",                               false },
        { "",                                                     false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AdapterPlatform::isProToolsPath (c.path), c.isProTools) << c.path;
}

TEST (HostDetection, TheTestProgramIsNotProTools)
{
    // Holds only while the test executable's own file name lacks "Pro Tools", so the renamed copy
    // must leave this test out.
    EXPECT_FALSE (AdapterPlatform::isHostProTools());
}
