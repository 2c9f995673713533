/*
    Control and inspection of the Linux stand-in for the frameworks that the
    uninstaller's main uses. Plain C, so tests in C or C++ can drive it.

    The stand-in records every call it receives, in order, with its arguments,
    and lets the caller choose how the script loading ends and what the
    application loop returns. Without any control call, the loading succeeds,
    the loop returns 0 and each call is traced on stderr; a process may override
    those defaults with AMBREL_STANDIN_SCRIPTS (loaded, none or failed) and
    AMBREL_STANDIN_LOOP_RESULT (an integer), read at its first call.
*/

#ifndef AMBREL_STANDIN_CONTROL_H
#define AMBREL_STANDIN_CONTROL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef enum StandInCallKind
{
    standInNoCall = 0,
    standInMainBundleCall,
    standInLoadScriptsCall,
    standInApplicationMainCall
} StandInCallKind;

typedef enum StandInScriptLoading
{
    standInScriptsLoaded = 0,   /* the bundle's script classes were registered */
    standInScriptsNone,         /* the bundle holds no script classes */
    standInScriptsFailed        /* the bundle's scripts could not be loaded */
} StandInScriptLoading;

typedef struct StandInCall
{
    StandInCallKind kind;
    const void* bundle;                 /* the bundle returned by mainBundle, or the receiver of the script loading */
    StandInScriptLoading scriptLoading; /* how the script loading ended */
    int argc;                           /* NSApplicationMain's arguments, exactly as received */
    const char** argv;
    int result;                         /* what NSApplicationMain returned */
} StandInCall;

/* Forgets all recorded calls and restores the defaults, ignoring the environment. */
void standInReset (void);

void standInSetBundleMissing (int isMissing);
void standInSetScriptLoading (StandInScriptLoading outcome);
void standInSetLoopResult (int result);
void standInSetTracing (int isEnabled);

/* Counts every call, also those beyond the recorder's capacity. */
int standInGetNumCalls (void);

/* A call with kind standInNoCall when index is out of the recorded range. */
StandInCall standInGetCall (int index);

#ifdef __cplusplus
}
#endif

#endif
