/*
    Control and inspection of the Our Linux layer for the frameworks that the
    uninstaller's main uses. Plain C, so tests in C or C++ can drive it.

    The framework layer records every call it receives, in order, with its arguments,
    and lets the caller choose how the script loading ends and what the
    application loop returns. Without any control call, the loading succeeds,
    the loop returns 0 and each call is traced on stderr; a process may override
    those defaults with AMBREL_FRAMEWORKS_SCRIPTS (loaded, none or failed) and
    AMBREL_FRAMEWORKS_LOOP_RESULT (an integer), read at its first call.
*/

#ifndef AMBREL_FRAMEWORKS_CONTROL_H
#define AMBREL_FRAMEWORKS_CONTROL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef enum FrameworkCallKind
{
    frameworksNoCall = 0,
    frameworksMainBundleCall,
    frameworksLoadScriptsCall,
    frameworksApplicationMainCall
} FrameworkCallKind;

typedef enum FrameworkScriptLoading
{
    frameworksScriptsLoaded = 0,   /* the bundle's script classes were registered */
    frameworksScriptsNone,         /* the bundle holds no script classes */
    frameworksScriptsFailed        /* the bundle's scripts could not be loaded */
} FrameworkScriptLoading;

typedef struct FrameworkCall
{
    FrameworkCallKind kind;
    const void* bundle;                 /* the bundle returned by mainBundle, or the receiver of the script loading */
    FrameworkScriptLoading scriptLoading; /* how the script loading ended */
    int argc;                           /* NSApplicationMain's arguments, exactly as received */
    const char** argv;
    int result;                         /* what NSApplicationMain returned */
} FrameworkCall;

/* Forgets all recorded calls and restores the defaults, ignoring the environment. */
void frameworksReset (void);

void frameworksSetBundleMissing (int isMissing);
void frameworksSetScriptLoading (FrameworkScriptLoading outcome);
void frameworksSetLoopResult (int result);
void frameworksSetTracing (int isEnabled);

/* Counts every call, also those beyond the recorder's capacity. */
int frameworksGetNumCalls (void);

/* A call with kind frameworksNoCall when index is out of the recorded range. */
FrameworkCall frameworksGetCall (int index);

#ifdef __cplusplus
}
#endif

#endif
