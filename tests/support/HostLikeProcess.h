#pragma once

namespace testsupport
{

/** What a Linux host does before any window appears, and JUCE does only for its own
    standalone applications, for test programs that host plug-ins with editors:

    - makes Xlib safe for threads (the host's JUCE and each plug-in's copy of JUCE talk
      to the X server from their own threads);
    - installs an X error handler, without which Xlib ends the process on the first X
      error, such as a query for a window-manager atom on a server that runs no window
      manager;
    - ignores SIGPIPE, as hosts do: JUCE's Linux message queue closes the reading end of
      its socket pair before the writing end, so a message posted in between (by a timer
      thread while a copy of JUCE shuts down) would otherwise end the process.

    Xlib is looked up at run time, so that the program needs no X library of its own.
*/
void prepareProcessLikeAHost();

} // namespace testsupport
