/*
    The test plug-in's editor: an X11 child window of the host's window, filled
    with one colour. Xlib stays inside TestPluginEditor.cpp, so nothing that
    includes this header sees its macros.
*/

#pragma once

#include <string>

namespace testplugin
{

/** One effect's editor window. The windows of all effects share one Display
    connection of the plug-in's own, opened for the first window and closed with
    the last. Every call is serialised on a lock of its own and never calls out,
    so it may be used with the registry lock held (and from the destructor of an
    effect, without it). X errors on the plug-in's connection are caught: a bad or
    vanished window never ends the process.
*/
class EditorWindow
{
public:
    EditorWindow() = default;
    ~EditorWindow();   // destroys the window if it is open

    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

    /** Creates the window at 0, 0 in parentWindow, maps it and waits until the
        server has done so. Returns an empty string on success, otherwise why it
        could not (and then nothing is left open). An open window is not touched:
        close it first. */
    std::string open (unsigned long parentWindow, int width, int height, int rgb);
    void close();
    void resize (int width, int height);
    void setColour (int rgb);

    /** Asks the server whether the window still exists; when it has gone (with its
        parent) the window is forgotten and false is returned. True without a window. */
    bool checkStillExists();

    struct ServerView
    {
        bool exists = false;
        unsigned long parent = 0;
        int x = 0, y = 0, width = 0, height = 0;
        bool viewable = false;
    };

    ServerView askServer();

    bool isOpen() const noexcept                 { return window != 0; }
    unsigned long getWindow() const noexcept     { return window; }

    /** True while any effect's window holds the shared connection open. */
    static bool isDisplayOpen();

private:
    unsigned long window = 0;
    unsigned long pixel = 0, colormap = 0;   // the background colour
    bool pixelAllocated = false;

    void closeLocked();
    void releaseLocked();   // forgets the window, frees its colour, lets go of the connection
};

} // namespace testplugin
