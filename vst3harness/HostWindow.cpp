#include "HostWindow.h"

#include "HarnessError.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <iterator>

namespace vst3harness
{

struct HostWindow::Connection
{
    Display* display = nullptr;
    Window window = 0;
};

namespace
{
    /** The shift that brings a visual's colour mask down to its lowest bit. */
    int lowestBit (unsigned long mask)
    {
        int shift = 0;

        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }

        return shift;
    }

    std::uint32_t toRgb (unsigned long pixel, const XImage& image)
    {
        const auto channel = [pixel] (unsigned long mask)
        {
            const auto value = (pixel & mask) >> lowestBit (mask);
            const auto maximum = mask >> lowestBit (mask);
            return maximum == 0 ? 0u : (std::uint32_t) (value * 255 / maximum);
        };

        return 0xff000000u | (channel (image.red_mask) << 16) | (channel (image.green_mask) << 8) | channel (image.blue_mask);
    }

    void waitForMap (Display* display, Window window)
    {
        for (XEvent event; ;)
        {
            XWindowEvent (display, window, StructureNotifyMask, &event);

            if (event.type == MapNotify)
                return;
        }
    }
}

namespace
{
    /** The harness's lasting connection: open from the first use to the process's end.
        A connection that closed while it was the server's only client would reset
        the server (Xvfb's default) and take the atoms along.
    */
    Display* getLastingConnection()
    {
        static Display* const display = []
        {
            auto* opened = XOpenDisplay (nullptr);

            if (opened != nullptr)
            {
                const char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
                                        "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
                                        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_FRAME_EXTENTS" };
                Atom atoms[std::size (names)];
                XInternAtoms (opened, const_cast<char**> (names), (int) std::size (names), False, atoms);
                XSync (opened, False);
            }

            return opened;
        }();

        return display;
    }
}

void prepareDisplayForPlugins()
{
    getLastingConnection();
}

HostWindow::HostWindow (int width, int height, const std::string& title)
    : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);

    if (connection->display == nullptr)
        throw HarnessError ("no X display (is DISPLAY set?)");

    auto* display = connection->display;
    const auto screen = DefaultScreen (display);

    connection->window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0,
                                              (unsigned) std::max (1, width), (unsigned) std::max (1, height), 0,
                                              BlackPixel (display, screen), BlackPixel (display, screen));
    XStoreName (display, connection->window, title.c_str());

    // As any host's top-level window: the window manager may ask it to close. This
    // also makes the atoms exist on a bare server, where JUCE's X11 code (in the
    // plug-in) takes WM_PROTOCOLS only if it exists and fails on a missing one.
    auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols (display, connection->window, &deleteWindow, 1);
    XSelectInput (display, connection->window, StructureNotifyMask);
    XMapWindow (display, connection->window);
    waitForMap (display, connection->window);
}

HostWindow::~HostWindow()
{
    XDestroyWindow (connection->display, connection->window);
    XCloseDisplay (connection->display);
}

bool HostWindow::isDisplayAvailable()
{
    return getLastingConnection() != nullptr;
}

unsigned long HostWindow::getId() const noexcept
{
    return connection->window;
}

void HostWindow::resize (int width, int height)
{
    XResizeWindow (connection->display, connection->window, (unsigned) std::max (1, width), (unsigned) std::max (1, height));
    sync();
}

HostWindow::Geometry HostWindow::getGeometry() const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (connection->display, connection->window, &attributes);
    return { attributes.x, attributes.y, attributes.width, attributes.height, attributes.map_state == IsViewable };
}

std::vector<unsigned long> HostWindow::getChildren() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;
    std::vector<unsigned long> result;

    if (XQueryTree (connection->display, connection->window, &root, &parent, &children, &numChildren) != 0)
    {
        result.assign (children, children + numChildren);
        XFree (children);
    }

    return result;
}

Image HostWindow::capture() const
{
    sync();
    const auto geometry = getGeometry();
    auto* display = connection->display;
    const auto screen = DefaultScreen (display);

    // XGetImage fails (BadMatch) for any part off the screen or a window not viewable.
    const auto width = std::min (geometry.width, DisplayWidth (display, screen) - geometry.x);
    const auto height = std::min (geometry.height, DisplayHeight (display, screen) - geometry.y);

    if (! geometry.viewable || width <= 0 || height <= 0)
        return {};

    auto* image = XGetImage (display, connection->window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    Image result;
    result.width = width;
    result.height = height;
    result.pixels.reserve ((std::size_t) (width * height));

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.pixels.push_back (toRgb (XGetPixel (image, x, y), *image));

    XDestroyImage (image);
    return result;
}

void HostWindow::sync() const
{
    XSync (connection->display, False);
}

} // namespace vst3harness
