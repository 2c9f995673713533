/*
    Linux stand-in for what the uninstaller's main takes from Foundation, AppKit
    and the script-loading framework. It does none of their work: it records each
    call for the tests, traces it on stderr and answers as it has been told to
    (see StandInControl.h).
*/

#import <Foundation/Foundation.h>
#import <AppKit/AppKit.h>
#import <AppleScriptObjC/AppleScriptObjC.h>

#include <objc/runtime.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "StandInControl.h"

enum { maxRecordedCalls = 64 };

typedef struct StandInState
{
    int isConfigured;
    int isBundleMissing;
    StandInScriptLoading scriptLoading;
    int loopResult;
    int isTracing;
    int numCalls;
    StandInCall calls[maxRecordedCalls];
} StandInState;

static StandInState state;

//==============================================================================
static void restoreDefaults (void)
{
    memset (&state, 0, sizeof (state));
    state.isConfigured = 1;
    state.isTracing = 1;
}

static void applyEnvironment (void)
{
    const char* scripts = getenv ("AMBREL_STANDIN_SCRIPTS");

    if (scripts != NULL && strcmp (scripts, "none") == 0)
        state.scriptLoading = standInScriptsNone;
    else if (scripts != NULL && strcmp (scripts, "failed") == 0)
        state.scriptLoading = standInScriptsFailed;

    const char* loopResult = getenv ("AMBREL_STANDIN_LOOP_RESULT");

    if (loopResult != NULL)
        state.loopResult = (int) strtol (loopResult, NULL, 10);
}

// The executable never calls a control function, so its first framework call
// is where the defaults and the environment's overrides are taken.
static StandInState* getState (void)
{
    if (! state.isConfigured)
    {
        restoreDefaults();
        applyEnvironment();
    }

    return &state;
}

static void record (StandInCall call)
{
    StandInState* s = getState();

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
    fputs ("Ambrel-Uninstaller stand-in: ", stderr);
    vfprintf (stderr, format, args);
    fputc ('\n', stderr);
    va_end (args);
}

static const char* describeScriptLoading (StandInScriptLoading outcome)
{
    switch (outcome)
    {
        case standInScriptsNone:    return "no script classes";
        case standInScriptsFailed:  return "script loading failed";
        case standInScriptsLoaded:  break;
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

    record ((StandInCall) { .kind = standInMainBundleCall, .bundle = result });
    trace ("+[NSBundle mainBundle] -> %s", result != nil ? "the application's bundle" : "nil");
    return result;
}

@end

@implementation NSBundle (ScriptClassLoading)

- (void) loadAppleScriptObjectiveCScripts
{
    const StandInScriptLoading outcome = getState()->scriptLoading;

    record ((StandInCall) { .kind = standInLoadScriptsCall, .bundle = self, .scriptLoading = outcome });
    trace ("-[NSBundle loadAppleScriptObjectiveCScripts] -> %s", describeScriptLoading (outcome));
}

@end

//==============================================================================
// Unlike the real one, which ends the process itself, this loop returns at once
// with the result it was given, so the caller's handling of it can be seen.
int NSApplicationMain (int argc, const char* argv[])
{
    const int result = getState()->loopResult;

    record ((StandInCall) { .kind = standInApplicationMainCall, .argc = argc, .argv = argv, .result = result });

    if (getState()->isTracing)
    {
        fprintf (stderr, "Ambrel-Uninstaller stand-in: NSApplicationMain (argc %d, argv", argc);

        for (int i = 0; argv != NULL && i < argc; ++i)
            fprintf (stderr, " \"%s\"", argv[i] != NULL ? argv[i] : "(null)");

        fprintf (stderr, ") -> %d\n", result);
    }

    return result;
}

//==============================================================================
void standInReset (void)                                   { restoreDefaults(); }
void standInSetBundleMissing (int isMissing)               { getState()->isBundleMissing = isMissing; }
void standInSetScriptLoading (StandInScriptLoading outcome) { getState()->scriptLoading = outcome; }
void standInSetLoopResult (int result)                     { getState()->loopResult = result; }
void standInSetTracing (int isEnabled)                     { getState()->isTracing = isEnabled; }
int standInGetNumCalls (void)                              { return getState()->numCalls; }

StandInCall standInGetCall (int index)
{
    const StandInState* s = getState();

    if (index < 0 || index >= s->numCalls || index >= maxRecordedCalls)
        return (StandInCall) { .kind = standInNoCall };

    return s->calls[index];
}
