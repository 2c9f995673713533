#include "FakePointer.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

// The XTEST calls, declared here: their header belongs to a development package that
// the machines need not have, while the library comes with the X utilities.
using FakeMotionEvent = int (*) (Display*, int screen, int x, int y, unsigned long delay);
using FakeButtonEvent = int (*) (Display*, unsigned int button, Bool isPress, unsigned long delay);

struct FakePointer::Xlib
{
    template <typename Function>
    bool find (void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function> (dlsym (library, name));
        return function != nullptr;
    }

    void* x11 = dlopen ("libX11.so.6", RTLD_NOW);
    void* xtest = dlopen ("libXtst.so.6", RTLD_NOW);
    Display* display = nullptr;

    decltype (&XOpenDisplay) openDisplay = nullptr;
    decltype (&XCloseDisplay) closeDisplay = nullptr;
    decltype (&XFlush) flush = nullptr;
    decltype (&XQueryTree) queryTree = nullptr;
    decltype (&XGetWindowAttributes) getAttributes = nullptr;
    decltype (&XFree) free = nullptr;
    FakeMotionEvent fakeMotion = nullptr;
    FakeButtonEvent fakeButton = nullptr;
};

FakePointer::FakePointer() : xlib (std::make_unique<Xlib>())
{
    auto& x = *xlib;

    if (x.x11 == nullptr || x.xtest == nullptr)
        return;

    const auto found = x.find (x.x11, "XOpenDisplay", x.openDisplay)
                    && x.find (x.x11, "XCloseDisplay", x.closeDisplay)
                    && x.find (x.x11, "XFlush", x.flush)
                    && x.find (x.x11, "XQueryTree", x.queryTree)
                    && x.find (x.x11, "XGetWindowAttributes", x.getAttributes)
                    && x.find (x.x11, "XFree", x.free)
                    && x.find (x.xtest, "XTestFakeMotionEvent", x.fakeMotion)
                    && x.find (x.xtest, "XTestFakeButtonEvent", x.fakeButton);

    if (found)
        x.display = x.openDisplay (nullptr);
}

FakePointer::~FakePointer()
{
    auto& x = *xlib;

    if (x.display != nullptr)
        x.closeDisplay (x.display);

    if (x.xtest != nullptr)
        dlclose (x.xtest);

    if (x.x11 != nullptr)
        dlclose (x.x11);
}

bool FakePointer::isAvailable() const
{
    return xlib->display != nullptr;
}

void FakePointer::moveTo (int screenX, int screenY)
{
    xlib->fakeMotion (xlib->display, -1, screenX, screenY, CurrentTime);
    xlib->flush (xlib->display);
}

void FakePointer::press (bool down)
{
    xlib->fakeButton (xlib->display, Button1, down ? True : False, CurrentTime);
    xlib->flush (xlib->display);
}

bool FakePointer::hasViewableChild (void* nativeWindowHandle) const
{
    auto& x = *xlib;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    if (x.queryTree (x.display, (Window) nativeWindowHandle, &root, &parent, &children, &numChildren) == 0)
        return false;

    bool viewable = false;

    for (unsigned int i = 0; i < numChildren && ! viewable; ++i)
    {
        XWindowAttributes attributes {};
        viewable = x.getAttributes (x.display, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
    }

    if (children != nullptr)
        x.free (children);

    return viewable;
}
