// vst3-host editor: the plug-in's editor as a Linux host shows it (embedded in an
// X11 window, serviced by the host's run loop), saved as a PNG screenshot.

#include "Host.h"
#include "HostError.h"
#include "PresetFile.h"

#include "HarnessError.h"
#include "Vst3Editor.h"

#include <cstdlib>
#include <ostream>

namespace vst3host
{

using namespace std::chrono_literals;

namespace
{
    // Only the component state of the preset file is handed over. A refusal is a HostError, not a
    // HarnessError, so it passes run's catch with exitPluginFailed intact.
    void restoreState (vst3harness::Vst3Plugin& plugin, const std::string& path)
    {
        const auto preset = PresetFile::read (path);

        if (plugin.restoreComponentState (preset.componentState) != Steinberg::kResultOk)
            throw HostError (exitPluginFailed, "the plug-in refuses the state in " + path);
    }

    /** Services the editor until its size settles and it has drawn something. */
    vst3harness::Image captureSettled (vst3harness::Vst3Editor& editor)
    {
        editor.runUntilSizeSettles (300ms, 10s);
        vst3harness::Image image;

        // A window that still shows only the host's black background has not drawn yet.
        editor.getFrame().runUntil ([&]
        {
            // 0xff000000 is opaque black, so a single pixel of another colour ends the wait: at
            // 400 by 300, 119999 black pixels out of 120000 pass. An empty capture keeps it
            // waiting.
            image = editor.getWindow().capture();
            return ! image.isEmpty() && image.count (0xff000000) < image.width * image.height;
        }, 5s);

        // The first pixels may belong to a half-drawn editor, so it is serviced a little longer
        // and captured afresh. The outcome of the wait above is not examined: an editor that stays
        // black is still returned, and run rejects only an empty image.
        editor.getFrame().runFor (200ms);
        return editor.getWindow().capture();
    }
}

//==============================================================================
static int run (const CommandLine& commandLine, Output output)
{
    const auto& bundlePath = commandLine.getArgument (0);
    // Dereferenced below without a check, which relies on the option being declared asRequired in
    // makeEditorCommand.
    const auto screenshot = commandLine.getValue ("--screenshot");

    checkBundle (bundlePath);

    if (std::getenv ("DISPLAY") == nullptr || ! vst3harness::HostWindow::isDisplayAvailable())
        throw HostError (exitDisplay, "no X display to show the editor on (set DISPLAY, or run under xvfb-run)");

    try
    {
        auto plugin = vst3harness::Vst3Plugin::create (vst3harness::Vst3Module::load (bundlePath));

        if (const auto state = commandLine.getValue ("--state"))
            restoreState (*plugin, *state);

        // The editor is made after the state is restored, so that it opens on the restored
        // plug-in.
        vst3harness::Vst3Editor editor (*plugin);

        if (! editor.supportsX11EmbedWindow())
            throw HostError (exitDisplay, "the editor does not embed in X11 windows (X11EmbedWindowID)");

        editor.attach();
        const auto image = captureSettled (editor);
        // Size and image are both taken while the editor is still attached; a missing size is
        // printed as 0 by 0.
        const auto size = editor.getSize();
        editor.detach();

        if (image.isEmpty())
            throw HostError (exitDisplay, "the editor's window never became visible");

        vst3harness::writePng (image, *screenshot);
        output.out << "Editor: " << (size ? size->getWidth() : 0) << " by " << (size ? size->getHeight() : 0)
                   << ", resizable by the host: " << (editor.canResize() == Steinberg::kResultTrue ? "yes" : "no")
                   << "; screenshot saved to " << *screenshot << "\n";
        return exitOk;
    }
    catch (const vst3harness::HarnessError& e)
    {
        // runHost takes an exit code only from a HostError, so a harness failure is turned into
        // one here.
        throw HostError (exitDisplay, std::string ("cannot show the editor: ") + e.what());
    }
}

// The argument's position and the option names must match what run looks up.
Command makeEditorCommand()
{
    return { "editor",
             { Argument::named ("BUNDLE.vst3") },
             { Option::text ("--screenshot", "OUT.png", "the PNG file the screenshot is saved to").asRequired(),
               Option::text ("--state", "FILE", "restores a state saved with \"state save\" first") },
             "Opens the editor as a Linux host does (embedded in an X11 window, served by the host's run loop), "
             "waits until its size settles and it has drawn, and saves a screenshot. Needs an X display (DISPLAY; "
             "xvfb-run -a gives one).",
             run };
}

} // namespace vst3host
