#include "XErrorLog.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace
{
    std::mutex lock;
    std::vector<XErrorLog::Error> recorded;
    XErrorHandler previousHandler = nullptr;

    int recordError (Display*, XErrorEvent* event)
    {
        const std::lock_guard<std::mutex> guard (lock);
        recorded.push_back ({ event->error_code, event->request_code, event->resourceid });
        return 0;
    }
}

XErrorLog::XErrorLog()
{
    const std::lock_guard<std::mutex> guard (lock);
    recorded.clear();
    previousHandler = XSetErrorHandler (recordError);
}

XErrorLog::~XErrorLog()
{
    XSetErrorHandler (previousHandler);
}

std::vector<XErrorLog::Error> XErrorLog::getErrors() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return recorded;
}

std::string XErrorLog::describe (const Error& error)
{
    return "X error " + std::to_string (error.errorCode) + " of request " + std::to_string (error.requestCode)
         + " on resource " + std::to_string (error.resource);
}

bool XErrorLog::isPropertyOfAMissingWindowManager (const Error& error)
{
    return error.errorCode == BadAtom && error.resource == None
        && (error.requestCode == X_GetProperty || error.requestCode == X_ChangeProperty);
}

bool XErrorLog::isClearingAGoneWindow (const Error& error)
{
    return error.errorCode == BadWindow && error.requestCode == X_ClearArea;
}
