/*
    The editor of the test plug-in: the X11 window (EditorWindow) and the effect's
    editor calls that use it (effEditOpen / effEditClose / effEditIdle, resizing).
*/

#include "TestPluginState.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

// Xlib last: its macros (None, Status, Bool ...) must not reach the headers above.
#include <X11/Xlib.h>

namespace testplugin
{

namespace
{
    // The shared connection and what the error handler needs, all under xLock.
    std::mutex xLock;
    Display* display = nullptr;
    int displayUsers = 0;
    XErrorHandler previousHandler = nullptr;
    bool errorSeen = false;

    int catchError (Display* source, XErrorEvent* event)
    {
        // The host's own connections keep the handler they had.
        if (source != display)
            return previousHandler != nullptr ? previousHandler (source, event) : 0;

        errorSeen = true;
        return 0;
    }

    /** Makes the requests and waits for the server to have handled them, with X
        errors on the plug-in's connection caught (the default handler would end the
        process); true when none failed. Xlib reports errors only when it reads from
        the connection, hence the XSync before the handler goes back. */
    template <typename Requests>
    bool makeCaughtRequests (Requests&& requests)
    {
        errorSeen = false;

        // Never taken for the one to forward to: that would forward to itself for ever.
        if (const auto current = XSetErrorHandler (catchError); current != catchError)
            previousHandler = current;

        requests();
        XSync (display, False);
        XSetErrorHandler (previousHandler);
        return ! std::exchange (errorSeen, false);
    }

    bool acquireDisplay()
    {
        if (displayUsers == 0)
            display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        ++displayUsers;
        return true;
    }

    void releaseDisplay()
    {
        if (--displayUsers > 0)
            return;

        XCloseDisplay (display);
        display = nullptr;
    }

    XColor makeColour (int rgb)
    {
        XColor colour {};
        colour.red   = (unsigned short) (((rgb >> 16) & 0xff) * 0x101);
        colour.green = (unsigned short) (((rgb >> 8) & 0xff) * 0x101);
        colour.blue  = (unsigned short) ((rgb & 0xff) * 0x101);
        colour.flags = DoRed | DoGreen | DoBlue;
        return colour;
    }

    /** Allocates the pixel of rgb in colormap (exact on true colour screens, the
        nearest cell otherwise); false, and black, when the map is full. */
    bool allocatePixel (Colormap colormap, int rgb, unsigned long& pixel)
    {
        auto colour = makeColour (rgb);
        const auto allocated = XAllocColor (display, colormap, &colour) != 0;
        pixel = allocated ? colour.pixel : BlackPixel (display, DefaultScreen (display));
        return allocated;
    }

    void freePixel (Colormap colormap, unsigned long pixel)
    {
        makeCaughtRequests ([&] { XFreeColors (display, colormap, &pixel, 1, 0); });
    }

    std::string toHex (unsigned long value)    { return formatLine ("0x%lx", value); }
}

//==============================================================================
EditorWindow::~EditorWindow()
{
    close();
}

std::string EditorWindow::open (unsigned long parentWindow, int width, int height, int rgb)
{
    const std::lock_guard<std::mutex> sl (xLock);

    if (window != 0)
        return "a window is open";

    if (parentWindow == 0)
        return "no parent window";

    if (! acquireDisplay())
        return "no X display";

    Window created = 0;

    const auto made = makeCaughtRequests ([&]
    {
        // The parent's screen gives the visual; its own visual may be one (say 32-bit
        // ARGB) that the colour could not be put into as simply.
        XWindowAttributes parentAttributes {};

        if (XGetWindowAttributes (display, parentWindow, &parentAttributes) == 0)
            return;

        auto* screen = parentAttributes.screen;
        colormap = DefaultColormapOfScreen (screen);
        pixelAllocated = allocatePixel (colormap, rgb, pixel);

        XSetWindowAttributes attributes {};
        attributes.background_pixel = pixel;
        attributes.border_pixel = pixel;
        attributes.colormap = colormap;

        created = XCreateWindow (display, parentWindow, 0, 0, (unsigned int) width, (unsigned int) height, 0,
                                 DefaultDepthOfScreen (screen), InputOutput, DefaultVisualOfScreen (screen),
                                 CWBackPixel | CWBorderPixel | CWColormap, &attributes);
        XMapWindow (display, created);
    });

    if (made && created != 0)
    {
        window = created;
        return {};
    }

    // The parent was no window, or went away meanwhile: undo whatever was made.
    if (created != 0)
        makeCaughtRequests ([&] { XDestroyWindow (display, created); });

    releaseLocked();
    return "bad parent window " + toHex (parentWindow);
}

void EditorWindow::close()
{
    const std::lock_guard<std::mutex> sl (xLock);
    closeLocked();
}

void EditorWindow::closeLocked()
{
    if (window == 0)
        return;

    // Fails quietly when the window has already gone with its parent.
    makeCaughtRequests ([&] { XDestroyWindow (display, window); });
    releaseLocked();
}

void EditorWindow::releaseLocked()
{
    if (pixelAllocated)
        freePixel (colormap, pixel);

    window = 0;
    pixelAllocated = false;
    releaseDisplay();
}

void EditorWindow::resize (int width, int height)
{
    const std::lock_guard<std::mutex> sl (xLock);

    if (window != 0)
        makeCaughtRequests ([&] { XResizeWindow (display, window, (unsigned int) width, (unsigned int) height); });
}

void EditorWindow::setColour (int rgb)
{
    const std::lock_guard<std::mutex> sl (xLock);

    if (window == 0)
        return;

    const auto oldPixel = pixel;
    const auto oldAllocated = std::exchange (pixelAllocated, allocatePixel (colormap, rgb, pixel));

    makeCaughtRequests ([&]
    {
        XSetWindowBackground (display, window, pixel);
        XClearWindow (display, window);
    });

    if (oldAllocated)
        freePixel (colormap, oldPixel);
}

bool EditorWindow::checkStillExists()
{
    const std::lock_guard<std::mutex> sl (xLock);

    if (window == 0)
        return true;

    XWindowAttributes attributes {};

    if (makeCaughtRequests ([&] { XGetWindowAttributes (display, window, &attributes); }))
        return true;

    // The window ids of this connection are not handed out again, so the error can
    // only mean that this window is gone.
    releaseLocked();
    return false;
}

EditorWindow::ServerView EditorWindow::askServer()
{
    const std::lock_guard<std::mutex> sl (xLock);
    ServerView view;

    if (window == 0)
        return view;

    XWindowAttributes attributes {};
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    const auto answered = makeCaughtRequests ([&]
    {
        if (XGetWindowAttributes (display, window, &attributes) != 0)
            XQueryTree (display, window, &root, &parent, &children, &numChildren);
    });

    if (children != nullptr)
        XFree (children);

    if (! answered)
        return view;

    view.exists = true;
    view.parent = parent;
    view.x = attributes.x;
    view.y = attributes.y;
    view.width = attributes.width;
    view.height = attributes.height;
    view.viewable = attributes.map_state == IsViewable;
    return view;
}

bool EditorWindow::isDisplayOpen()
{
    const std::lock_guard<std::mutex> sl (xLock);
    return display != nullptr;
}

//==============================================================================
namespace
{
    int clampSize (int size)                         { return std::clamp (size, 1, 32767); }
    short clampCoordinate (int value)                { return (short) std::clamp (value, -32768, 32767); }
}

VstIntPtr TestEffect::openEditor (void* parentWindow)
{
    state.editorOpen = 1;
    ++state.editorOpenCount;
    state.editorParent = parentWindow;

    // A host that opens again without closing gets a fresh window.
    destroyEditorWindow();

    const auto parent = (unsigned long) reinterpret_cast<uintptr_t> (parentWindow);
    const auto width = clampSize (rect.right - rect.left), height = clampSize (rect.bottom - rect.top);
    const auto problem = editor.open (parent, width, height, config.editorColour);
    auto& log = getRegistry().log;

    if (! problem.empty())
    {
        ++editorInfo.openRefusals;
        log.add (TP_LOG_EDITOR, formatLine ("[%d] editor refused: %s", id, problem.c_str()));
        return 0;
    }

    ++editorInfo.windowsCreated;
    editorInfo.window = editor.getWindow();
    editorInfo.parent = parent;
    editorInfo.width = width;
    editorInfo.height = height;
    editorInfo.colour = config.editorColour;
    log.add (TP_LOG_EDITOR, formatLine ("[%d] editor window=0x%lx parent=0x%lx size=%dx%d colour=0x%06x", id,
                                        editorInfo.window, parent, width, height, config.editorColour));

    if (config.resizeAfterOpenWidth > 0 && config.resizeAfterOpenHeight > 0)
        pendingResize = { config.resizeAfterOpenWidth, config.resizeAfterOpenHeight };

    return 1;
}

void TestEffect::closeEditor()
{
    state.editorOpen = 0;
    destroyEditorWindow();
}

void TestEffect::destroyEditorWindow()
{
    if (! editor.isOpen())
        return;

    editor.close();
    getRegistry().log.add (TP_LOG_EDITOR, formatLine ("[%d] editor destroyed window=0x%lx", id, editorInfo.window));
    editorInfo.window = 0;
}

void TestEffect::serviceEditor()
{
    if (editor.isOpen() && ! editor.checkStillExists())
    {
        getRegistry().log.add (TP_LOG_EDITOR, formatLine ("[%d] editor lost window=0x%lx", id, editorInfo.window));
        editorInfo.window = 0;
    }
}

void TestEffect::repaintEditor()
{
    if (! editor.isOpen() || editorInfo.colour == config.editorColour)
        return;

    editor.setColour (config.editorColour);
    editorInfo.colour = config.editorColour;
    getRegistry().log.add (TP_LOG_EDITOR, formatLine ("[%d] editor repainted window=0x%lx colour=0x%06x", id,
                                                      editorInfo.window, config.editorColour));
}

VstIntPtr TestEffect::resizeEditor (int width, int height)
{
    auto& registry = getRegistry();
    width = clampSize (width);
    height = clampSize (height);

    {
        const ScopedLock sl (registry.lock);

        if (! editor.isOpen())
            return 0;

        // The effect's own copy of the script keeps the new size when a live setting
        // rebuilds the rectangle.
        auto& r = config.editorRect;
        r.bottom = clampCoordinate (r.top + height);
        r.right = clampCoordinate (r.left + width);
        rect = r;

        editor.resize (width, height);
        editorInfo.width = width;
        editorInfo.height = height;
        ++editorInfo.sizeRequests;
        editorInfo.requestedWidth = width;
        editorInfo.requestedHeight = height;
        registry.log.add (TP_LOG_EDITOR, formatLine ("[%d] editor resized window=0x%lx size=%dx%d", id,
                                                     editorInfo.window, width, height));
    }

    const auto answer = callHost (vst2opcodes::audioMasterSizeWindow, width, height, nullptr, 0.0f);

    const ScopedLock sl (registry.lock);
    editorInfo.sizeAnswer = (long long) answer;
    return answer;
}

void TestEffect::fillEditorInfo (TestPluginEditorInfo& out)
{
    out = editorInfo;
    out.effectId = id;

    const auto view = editor.askServer();
    out.serverKnowsWindow = view.exists ? 1 : 0;
    out.serverParent = view.parent;
    out.serverX = view.x;
    out.serverY = view.y;
    out.serverWidth = view.width;
    out.serverHeight = view.height;
    out.viewable = view.viewable ? 1 : 0;
}

} // namespace testplugin
