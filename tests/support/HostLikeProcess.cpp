#include "HostLikeProcess.h"

#include <csignal>
#include <dlfcn.h>

namespace testsupport
{

namespace
{
    void prepareXlib()
    {
        auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

        if (xlib == nullptr)
            return;

        using ErrorHandler = int (*) (void*, void*);
        auto initThreads = reinterpret_cast<int (*)()> (dlsym (xlib, "XInitThreads"));
        auto setErrorHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (xlib, "XSetErrorHandler"));

        if (initThreads != nullptr)
            initThreads();

        if (setErrorHandler != nullptr)
            setErrorHandler ([] (void*, void*) { return 0; });
    }
}

void prepareProcessLikeAHost()
{
    prepareXlib();
    std::signal (SIGPIPE, SIG_IGN);
}

} // namespace testsupport
