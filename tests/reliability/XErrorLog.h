#pragma once

#include <mutex>
#include <string>
#include <vector>

/** The X error handler a host installs, for tests that put editors on an X display.

    JUCE installs an X error handler only in a standalone application and leaves the
    handler to the host in a plug-in, so without one Xlib ends the process on the
    first error. While an XErrorLog lives, errors are recorded instead; the handler
    that was there before comes back when it goes.
*/
class XErrorLog
{
public:
    struct Error
    {
        int errorCode = 0;           // BadAtom, BadWindow ...
        int requestCode = 0;         // the request that failed (X_ChangeProperty ...)
        unsigned long resource = 0;  // the resource the request named
    };

    XErrorLog();
    ~XErrorLog();

    XErrorLog (const XErrorLog&) = delete;
    XErrorLog& operator= (const XErrorLog&) = delete;

    std::vector<Error> getErrors() const;

    static std::string describe (const Error&);

    /** Whether the error is JUCE reading or writing a window property under an atom
        that only a window manager creates (WM_STATE, _NET_WM_...): JUCE looks these
        up without creating them and uses the answer None as it is, so on a display
        without a window manager, such as a bare Xvfb, its windows cause these errors. */
    static bool isPropertyOfAMissingWindowManager (const Error&);

    /** Whether the error is a request to clear a window that no longer exists. JUCE's
        editor of a VST 2 plug-in clears the plug-in's window when it paints, on JUCE's
        own connection, and does not flush that before telling the plug-in to close
        its editor; the plug-in destroys the window on its connection, and the late
        request then fails. */
    static bool isClearingAGoneWindow (const Error&);
};
