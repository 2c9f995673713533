#pragma once

#include <memory>

/** A mouse that the X server moves and clicks itself (its XTEST extension), so that a
    plug-in's copy of JUCE receives the same events as from a real mouse. Xlib and the
    XTEST library are loaded at run time; without them, or without a display, the
    pointer is not available.
*/
class FakePointer
{
public:
    FakePointer();
    ~FakePointer();

    bool isAvailable() const;

    void moveTo (int screenX, int screenY);
    void press (bool down);

    /** Whether a window of someone else's, such as a plug-in's editor, is mapped and
        viewable inside the given window. */
    bool hasViewableChild (void* nativeWindowHandle) const;

private:
    struct Xlib;
    std::unique_ptr<Xlib> xlib;
};
