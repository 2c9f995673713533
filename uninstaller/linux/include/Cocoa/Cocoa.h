/* Our Linux layer for the Cocoa umbrella header: just our Foundation and AppKit. */

#ifndef AMBREL_FRAMEWORKS_COCOA_H
#define AMBREL_FRAMEWORKS_COCOA_H

#import <Foundation/Foundation.h>
#import <AppKit/AppKit.h>

#endif
