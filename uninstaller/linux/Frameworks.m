/*
    Our Linux layer for what the uninstaller's main takes from Foundation, AppKit
    and the script-loading framework. It does none of their work: it records each
    call for the tests, traces it on stderr and answers as it has been told to
    (see FrameworksControl.h).
*/

#import <Foundation/Foundation.h>
#import <AppKit/AppKit.h>
#import <AppleScriptObjC/AppleScriptObjC.h>

#include <objc/runtime.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "FrameworksControl.h"

enum { maxRecordedCalls = 64 };

typedef struct FrameworkState
{
    int isConfigured;
    int isBundleMissing;
    FrameworkScriptLoading scriptLoading;
    int loopResult;
    int isTracing;
    int numCalls;
    FrameworkCall calls[maxRecordedCalls];
} FrameworkState;

static FrameworkState state;

//==============================================================================
static void restoreDefaults (void)
{
    memset (&state, 0, sizeof (state));
    state.isConfigured = 1;
    state.isTracing = 1;
}

static void applyEnvironment (void)
{
    const char* scripts = getenv ("AMBREL_FRAMEWORKS_SCRIPTS");

    if (scripts != NULL && strcmp (scripts, "none") == 0)
        state.scriptLoading = frameworksScriptsNone;
    else if (scripts != NULL && strcmp (scripts, "failed") == 0)
        state.scriptLoading = frameworksScriptsFailed;

    const char* loopResult = getenv ("AMBREL_FRAMEWORKS_LOOP_RESULT");

    if (loopResult != NULL)
        state.loopResult = (int) strtol (loopResult, NULL, 10);
}

// The executable never calls a control function, so its first framework call
// is where the defaults and the environment's overrides are taken.
static FrameworkState* getState (void)
{
    if (! state.isConfigured)
    {
        restoreDefaults();
        applyEnvironment();
    }

    return &state;
}

static void record (FrameworkCall call)
{
    FrameworkState* s = getState();

    if (s->numCalls < maxRecordedCalls)
        s->calls[s->numCalls] = call;

    ++s->numCalls;
}

static void trace (const char* format, ...)
{
    if (! getState()->isTracing)
        return;

    va_list args;
    va_start (args, format);
    fputs ("Ambrel-Uninstaller framework layer: ", stderr);
    vfprintf (stderr, format, args);
    fputc ('\n', stderr);
    va_end (args);
}

static const char* describeScriptLoading (FrameworkScriptLoading outcome)
{
    switch (outcome)
    {
        case frameworksScriptsNone:    return "no script classes";
        case frameworksScriptsFailed:  return "script loading failed";
        case frameworksScriptsLoaded:  break;
    }

    return "script classes loaded";
}

//==============================================================================
@implementation QNDLObject
@end

@implementation NSBundle

+ (NSBundle*) mainBundle
{
    // One bundle object for the life of the process, as on macOS.
    static NSBundle* applicationBundle = nil;

    if (applicationBundle == nil)
        applicationBundle = class_createInstance (self, 0);

    NSBundle* result = getState()->isBundleMissing ? nil : applicationBundle;

    record ((FrameworkCall) { .kind = frameworksMainBundleCall, .bundle = result });
    trace ("+[NSBundle mainBundle] -> %s", result != nil ? "the application's bundle" : "nil");
    return result;
}

@end

@implementation NSBundle (ScriptClassLoading)

- (void) loadAppleScriptObjectiveCScripts
{
    const FrameworkScriptLoading outcome = getState()->scriptLoading;

    record ((FrameworkCall) { .kind = frameworksLoadScriptsCall, .bundle = self, .scriptLoading = outcome });
    trace ("-[NSBundle loadAppleScriptObjectiveCScripts] -> %s", describeScriptLoading (outcome));
}

@end

//==============================================================================
// Unlike the real one, which ends the process itself, this loop returns at once
// with the result it was given, so the caller's handling of it can be seen.
int NSApplicationMain (int argc, const char* argv[])
{
    const int result = getState()->loopResult;

    record ((FrameworkCall) { .kind = frameworksApplicationMainCall, .argc = argc, .argv = argv, .result = result });

    if (getState()->isTracing)
    {
        fprintf (stderr, "Ambrel-Uninstaller framework layer: NSApplicationMain (argc %d, argv", argc);

        for (int i = 0; argv != NULL && i < argc; ++i)
            fprintf (stderr, " \"%s\"", argv[i] != NULL ? argv[i] : "(null)");

        fprintf (stderr, ") -> %d\n", result);
    }

    return result;
}

//==============================================================================
void frameworksReset (void)                                   { restoreDefaults(); }
void frameworksSetBundleMissing (int isMissing)               { getState()->isBundleMissing = isMissing; }
void frameworksSetScriptLoading (FrameworkScriptLoading outcome) { getState()->scriptLoading = outcome; }
void frameworksSetLoopResult (int result)                     { getState()->loopResult = result; }
void frameworksSetTracing (int isEnabled)                     { getState()->isTracing = isEnabled; }
int frameworksGetNumCalls (void)                              { return getState()->numCalls; }

FrameworkCall frameworksGetCall (int index)
{
    const FrameworkState* s = getState();

    if (index < 0 || index >= s->numCalls || index >= maxRecordedCalls)
        return (FrameworkCall) { .kind = frameworksNoCall };

    return s->calls[index];
}
