#pragma once

#include "Image.h"

#include <memory>
#include <string>
#include <vector>

namespace vst3harness
{

/** Makes sure the X display (if there is one) has the atoms that a window manager
    and a host's toolkit create at start-up, WM_PROTOCOLS and the like, and keeps
    one connection open for the rest of the process so that the server keeps them.

    A plug-in's toolkit may look them up once, when its module loads: JUCE's X11
    code takes WM_PROTOCOLS only if it exists then, and on a bare server (Xvfb
    without a window manager) later fails to create any window. Vst3Module::load
    calls this first, as a host's display would be up before it loads plug-ins.
    Without a display it does nothing.
*/
void prepareDisplayForPlugins();

/** A top-level X11 window of the host's, for a plug-in view to embed itself in
    (kPlatformTypeX11EmbedWindowID). It has an X connection of its own, so Xlib's
    state stays apart from the plug-in's, and Xlib stays out of this header.
*/
class HostWindow
{
public:
    /** Opens the display named by DISPLAY and maps the window at 0, 0. Throws
        HarnessError without a display.
    */
    HostWindow (int width, int height, const std::string& title = "VST3 harness");
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    /** Whether an X display can be opened (DISPLAY set and reachable). */
    static bool isDisplayAvailable();

    /** The window's X id, as a view's attached() takes it. */
    unsigned long getId() const noexcept;

    void resize (int width, int height);

    struct Geometry
    {
        int x = 0, y = 0, width = 0, height = 0;
        bool viewable = false;
    };

    /** The window as the X server sees it now. */
    Geometry getGeometry() const;

    /** The child windows the server knows inside this window (a view's own). */
    std::vector<unsigned long> getChildren() const;

    /** What the screen shows of the window, its children included: the part on
        screen, or an empty image while the window is not viewable.
    */
    Image capture() const;

    /** Waits until the server has handled every request of this connection. */
    void sync() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace vst3harness
