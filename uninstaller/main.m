/*
    Ambrel-Uninstaller

    The application's own code is this function alone: everything the user sees
    and everything the application does lives in the script classes and resources
    of its bundle. The same source builds on macOS against Cocoa and on Linux
    against our layer for the frameworks in linux/, which records what happens here.
*/

#import <Cocoa/Cocoa.h>
#import <AppleScriptObjC/AppleScriptObjC.h>

int main (int argc, const char* argv[])
{
    // Registers the bundle's script classes with the runtime, so that the main
    // interface file can instantiate them; a bundle without scripts, or one whose
    // scripts fail to load, still gets its application loop.
    [[NSBundle mainBundle] loadAppleScriptObjectiveCScripts];

    return NSApplicationMain (argc, argv);
}
