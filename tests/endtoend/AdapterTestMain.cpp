#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>

namespace
{

// What a Linux host does before any window appears: make Xlib safe for threads (the
// adapter's JUCE and the stand-in's copy of JUCE talk to the X server from their own
// threads too), and install an error handler, without which Xlib ends the process on
// the first X error, such as a query for a window-manager atom on a server that runs
// no window manager.
void prepareXlibLikeAHost()
{
    XInitThreads();
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

// Hosts ignore SIGPIPE. JUCE's Linux message queue closes the reading end of its
// socket pair before the writing end, so a message posted in between (by a timer
// thread while a copy of JUCE shuts down) would otherwise end the process.
void ignoreBrokenPipesLikeAHost()
{
    std::signal (SIGPIPE, SIG_IGN);
}

} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    prepareXlibLikeAHost();
    ignoreBrokenPipesLikeAHost();
    return RUN_ALL_TESTS();
}
