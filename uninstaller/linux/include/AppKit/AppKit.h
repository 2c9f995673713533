/*
    Our Linux layer for the part of AppKit that the uninstaller's main uses:
    the application loop's entry point.
*/

#ifndef AMBREL_FRAMEWORKS_APPKIT_H
#define AMBREL_FRAMEWORKS_APPKIT_H

#import <Foundation/Foundation.h>

int NSApplicationMain (int argc, const char* argv[]);

#endif
