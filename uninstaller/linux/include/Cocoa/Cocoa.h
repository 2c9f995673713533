/* Linux stand-in for the Cocoa umbrella header: just the stand-in's Foundation and AppKit. */

#ifndef AMBREL_STANDIN_COCOA_H
#define AMBREL_STANDIN_COCOA_H

#import <Foundation/Foundation.h>
#import <AppKit/AppKit.h>

#endif
