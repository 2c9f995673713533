#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>
#include <dlfcn.h>

namespace
{

// What a Linux host does before any window appears, and JUCE does only for its own
// standalone applications: make Xlib safe for threads (the host's JUCE and each
// plug-in's copy of JUCE talk to the X server from their own threads), and install an
// error handler, without which Xlib ends the process on the first X error, such as a
// query for a window-manager atom on a server that runs no window manager.
void prepareXlibLikeAHost()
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

// Hosts ignore SIGPIPE. JUCE's Linux message queue closes the reading end of its socket
// pair before the writing end, so a message posted in between (for instance by a timer
// thread while a copy of JUCE shuts down) would otherwise end the process.
void ignoreBrokenPipesLikeAHost()
{
    std::signal (SIGPIPE, SIG_IGN);
}

} // namespace

// The tests host the stand-ins the way a JUCE host does: JUCE's GUI and message
// manager are up, and this thread is their message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    prepareXlibLikeAHost();
    ignoreBrokenPipesLikeAHost();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
