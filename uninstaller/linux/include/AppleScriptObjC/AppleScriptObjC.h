/*
    Our Linux layer for the script-loading addition to the bundle class. As on
    macOS it returns nothing, so a caller cannot make its next step depend on it.
*/

#ifndef AMBREL_FRAMEWORKS_APPLESCRIPTOBJC_H
#define AMBREL_FRAMEWORKS_APPLESCRIPTOBJC_H

#import <Foundation/Foundation.h>

@interface NSBundle (ScriptClassLoading)
- (void) loadAppleScriptObjectiveCScripts;
@end

#endif
