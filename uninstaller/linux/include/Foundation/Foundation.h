/*
    Our Linux layer for the part of Foundation that the uninstaller's main uses:
    the bundle class and its mainBundle. Nothing else is declared, so any new use
    of the framework in main fails to build here instead of passing untested.
*/

#ifndef AMBREL_FRAMEWORKS_FOUNDATION_H
#define AMBREL_FRAMEWORKS_FOUNDATION_H

#include <objc/objc.h>

/* The GNU runtime needs a root class that carries the isa pointer; this is ours. */
__attribute__ ((objc_root_class))
@interface QNDLObject
{
    Class isa;
}
@end

@interface NSBundle : QNDLObject
+ (NSBundle*) mainBundle;
@end

#endif
