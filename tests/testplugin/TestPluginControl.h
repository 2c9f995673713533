/*
    Control interface of the scriptable VST 2 test plug-in (TestPlugin.so).

    The test plug-in is a real VST 2 effect (entry point VSTPluginMain) whose
    behaviour a test scripts through the extern "C" functions below. All state
    lives in globals of the loaded shared object, so a test that dlopens the same
    file as the host under test (JUCE opens it with RTLD_NOW) talks to the very
    effects that the host created. Keep a TestPluginControl alive while the host
    loads and unloads the plug-in: it holds the library open, so the script and
    the records survive the host's dlclose. The dynamic loader shares one instance
    per file (a symbolic link is the same file, a copy is not): a test that copies
    the module under another name must open that copy here.

    General rules
    - A script setting applies to effects created after it is set. Settings marked
      [live] also change every effect that exists at that moment.
    - Functions that act on one existing effect take an effectId. Effect ids are
      1, 2, 3 ... in creation order; 0 means "the most recently created effect that
      is still alive". Such functions answer 0 (or do nothing) when there is no
      such effect.
    - Booleans are ints (0 / non-zero). Texts are zero-terminated byte strings and
      may hold any bytes except zero (UTF-8, Latin-1 ...). The plug-in writes at
      most TP_TEXT_CAPACITY bytes (zero included) into any text buffer a host hands
      it, so longer texts are cut to 63 bytes.
    - Reports to the host (automate, beginEdit ...) are made synchronously on the
      thread that calls the control function, so a test chooses the thread. The
      plug-in never holds its own lock while it calls the host.
    - Everything is thread-safe; calls from several threads cannot deadlock.

    Defaults (tp_reset): 4 parameters
        0 "Gain"   label "dB", initial 0.5, numeric text ("0.500")
        1 "Mix"    label "%",  initial 1.0, numeric text
        2 "Switch" label "",   initial 0.0, "Off" from 0.0, "On" from 0.5
        3 "Mode"   label "",   initial 0.0, "A" from 0.0, "B" from 0.34, "C" from 0.67
    all automatable; 2 inputs, 2 outputs; 1 program "Default" (current 0); flags
    canReplacing only (no editor, no chunks, no double precision); latency 0, tail
    0; gain 1.0 and DC offset 0.0 (pass-through); effect name "TestPlugin", vendor
    "TestVendor", product "TestPlugin", unique ID 'TPlg', version 1, vendor
    version 1000, category 1 (effect); canDo "receiveVstEvents" and
    "receiveVstMidiEvent" answer 1, everything else 0; every log category on;
    editor colour 0x4080C0, no resize after opening.

    Log lines (one per call received or made, in order; never contain '\n'; bytes
    outside printable ASCII and '"' '\' appear as \xNN escapes):
        [<id>] VSTPluginMain                       effect created
        [<id>] VSTPluginMain (bad magic)           created with TP_FAIL_BAD_MAGIC
        [-] VSTPluginMain returned null            TP_FAIL_NULL_EFFECT
        [<id>] <effName>(<opcode>) index=<i> value=<v> opt=<f>[ <detail>]
        [<id>] setParameter index=<i> value=<f>
        [<id>] getParameter index=<i>              (category TP_LOG_GET_PARAMETER)
        [<id>] processReplacing samples=<n>        (category TP_LOG_PROCESS,
        [<id>] processDoubleReplacing samples=<n>   as is process)
        [<id>] process samples=<n>
        [<id>] host <audioMasterName>(<opcode>) index=<i> value=<v> opt=<f>
                                                   a call the plug-in makes to its host
    <id> is the effect id, or "-" where there is no effect. <effName> is the
    VST 2.4 name ("effGetParamName") or "effUnknown" for an opcode the plug-in does
    not know; <opcode> is always the number received. Floats use %g. Details:
        effSetProgramName name="..."    effCanDo text="..."
        effString2Parameter text="..."  effProcessEvents events=<n>
        effSetSpeakerArrangement in=<type>/<channels> out=<type>/<channels>
                                        ("in=null" for a null arrangement)
        effEditOpen parent=0x...
        [<id>] editor window=0x<win> parent=0x<p> size=<w>x<h> colour=0xRRGGBB
                                                   the editor window was created
        [<id>] editor refused: <reason>            effEditOpen answered 0: "no X display",
                                                   "no parent window", "bad parent window 0x<p>"
        [<id>] editor resized window=0x<win> size=<w>x<h>
        [<id>] editor repainted window=0x<win> colour=0xRRGGBB
        [<id>] editor destroyed window=0x<win>     effEditClose, effClose or a reopening
        [<id>] editor lost window=0x<win>          the window went away with its parent
    Host calls made while processing (time requests) belong to TP_LOG_PROCESS;
    effEditIdle, effIdle and audioMasterIdle reports belong to TP_LOG_IDLE; the
    "editor" lines belong to TP_LOG_EDITOR.

    Dispatcher answers (opcodes by their documented VST 2.4 numbers; the plug-in
    does not take them from the VST 2 header, so the log shows what a host sends):
        effIdentify 22 'NvEf'; effGetVstVersion 58 2400; effGetPlugCategory 35,
        effGetVendorVersion 49, effGetTailSize 52, effCanDo 51: as scripted;
        effGetEffectName 45 / effGetVendorString 47 / effGetProductString 48: 1;
        effGetProgram 3: current program; effSetProgram 2: ignored outside
        0 .. numPrograms - 1; effSetProgramName 4 renames the current program (if
        valid); effGetProgramNameIndexed 29: 1 and the name for a valid index;
        effCanBeAutomated 26: as scripted, 0 outside the parameters;
        effString2Parameter 27: 1 for a valid index, sets the value of the step
        with that text or the number; effGetParameterProperties 56: 0;
        effEditGetRect 13 / effEditClose 15: 1 with an editor, else 0 and nothing
        written; effEditOpen 14: 1 when the editor window was made (see "Editor
        window"), else 0; effGetChunk 23: size (index 0 bank, any other
        index program); effSetChunk 24: 1 when applied; effSetBypass 44: 1 when
        canDo "bypass" > 0; effSetProcessPrecision 77: 1 for 32-bit, and for 64-bit
        with TP_FLAG_CAN_DOUBLE_REPLACING; effProcessEvents 25: 1; every other
        opcode (effOpen, effClose, setup calls, unknown numbers) 0.
    effSetSampleRate, effSetBlockSize, effMainsChanged, effStart/StopProcess,
    effSetBypass, effSetProcessPrecision and the editor calls are kept in
    TestPluginEffectState. effClose frees the effect (after any report triggered
    by it).

    Chunks: effGetChunk (index 0 = bank, 1 = program) answers the scripted blob if
    one is set (tp_setChunk), otherwise the plug-in's own serialisation. effSetChunk
    records what it got and applies it when it is the plug-in's own serialisation.
    Own bank chunk: numPrograms program records (program order; the current program's record
        holds the live values), then 1 record with the live values, then a 16-byte
        footer "TPBK", int32 current program, int32 numPrograms, int32 slots.
    Own program chunk: 1 record with the live values and the current program's
        name, then the footer "TPPG", int32 current program, int32 1, int32 slots.
    A record is <slots> native-endian floats (parameter i in slot i, zero where the
    effect has no parameter i) followed by a 32-byte zero-padded name (at most 31
    bytes of text). slots = tp_setChunkRecordSlots (), or the parameter count when
    that is 0. The chunk is answered whether or not the programChunks flag is set.

    Editor window (X11, with TP_FLAG_HAS_EDITOR): effEditOpen takes ptr as the X11
    id of the parent window and creates a child of it at 0, 0, as large as the
    ERect (width right - left, height bottom - top, each at least 1), in the
    screen's default visual, filled with the editor colour (its background, so the
    X server paints it without the plug-in drawing). The window is mapped and the
    connection synchronised (XSync) before effEditOpen answers 1, so whatever the
    host or a test asks the X server afterwards already sees it. It answers 0, logs
    the reason and creates nothing when there is no X display (XOpenDisplay fails,
    e.g. DISPLAY unset), ptr is null or ptr is not a window; editorOpen and
    editorOpenCount of TestPluginEffectState count the call all the same.
    effEditOpen on an effect whose window is open destroys that window first.
    effEditClose (and effClose) destroys the window. effEditIdle asks the server
    whether the window still exists, and notices one destroyed with its parent.
    The plug-in opens one Display connection of its own (XOpenDisplay (nullptr))
    for the first window and closes it when the last window is gone. X errors on
    that connection (a bad or vanished parent) are caught and never end the
    process; errors of the host's connections go on to the host's handler.
    Resizing (tp_setEditorResizeAfterOpen, tp_resizeEditor) does what plug-ins do:
    it changes the effect's ERect (top / left stay, bottom / right move; the
    pointer handed out stays the same), resizes the window, synchronises, and only
    then asks the host with audioMasterSizeWindow (15) index = width, value =
    height, without any lock held; the host's answer is recorded
    (TestPluginEditorInfo). After opening, the resize comes before any report
    triggered by effEditOpen.

    Programs behave as in a typical plug-in with an edit buffer: parameter values
    belong to the live edit buffer; effSetProgram (only for 0 <= n < numPrograms)
    stores the edit buffer into the old program (when that is valid) and loads the
    new program's values.
*/

#pragma once

#include <stddef.h>

#ifdef __cplusplus
 #include <cstdint>
 #include <dlfcn.h>
 #include <stdexcept>
 #include <string>
 #include <utility>
 #include <vector>
#endif

#if defined (TEST_PLUGIN_BUILDING)
 #define TEST_PLUGIN_API __attribute__ ((visibility ("default")))
#else
 #define TEST_PLUGIN_API
#endif

enum
{
    TP_API_VERSION = 1,
    TP_TEXT_CAPACITY = 64,       // bytes the plug-in writes at most into a host text buffer
    TP_RECORDED_SAMPLES = 64,    // samples kept of each input channel of the last block
    TP_MAX_SPEAKERS = 8,         // speaker types kept of a recorded speaker arrangement
    TP_MAX_MIDI_EVENTS = 4096    // events kept (the count goes on beyond)
};

// Failure modes of VSTPluginMain
enum
{
    TP_FAIL_NONE        = 0,
    TP_FAIL_NULL_EFFECT = 1,   // VSTPluginMain returns null
    TP_FAIL_BAD_MAGIC   = 2    // the effect record carries a wrong magic (effect stays alive until tp_reset)
};

// Effect flags as the plug-in sets them (documented VST 2.4 values)
enum
{
    TP_FLAG_HAS_EDITOR          = 1 << 0,
    TP_FLAG_CAN_REPLACING       = 1 << 4,
    TP_FLAG_PROGRAM_CHUNKS      = 1 << 5,
    TP_FLAG_IS_SYNTH            = 1 << 8,
    TP_FLAG_NO_SOUND_IN_STOP    = 1 << 9,
    TP_FLAG_CAN_DOUBLE_REPLACING = 1 << 12
};

// Pin property flags (documented VST 2.4 values)
enum
{
    TP_PIN_IS_ACTIVE   = 1 << 0,
    TP_PIN_IS_STEREO   = 1 << 1,
    TP_PIN_USE_SPEAKER = 1 << 2
};

// Reports the plug-in can make to its host
enum
{
    TP_REPORT_AUTOMATE       = 1,   // audioMasterAutomate (0): index, value; sets the value first
    TP_REPORT_BEGIN_EDIT     = 2,   // audioMasterBeginEdit (43): index
    TP_REPORT_END_EDIT       = 3,   // audioMasterEndEdit (44): index
    TP_REPORT_UPDATE_DISPLAY = 4,   // audioMasterUpdateDisplay (42)
    TP_REPORT_IO_CHANGED     = 5,   // audioMasterIOChanged (13)
    TP_REPORT_GET_TIME       = 6,   // audioMasterGetTime (7): index = flags mask; recorded as a time request
    TP_REPORT_IDLE           = 7    // audioMasterIdle (3)
};

// Trigger points of tp_addTriggeredReport besides dispatcher opcodes (>= 0)
enum
{
    TP_TRIGGER_PROCESS       = -1,  // after each process / processReplacing / processDoubleReplacing
    TP_TRIGGER_SET_PARAMETER = -2   // after each setParameter
};

// Log categories that can be switched off (all on after tp_reset)
enum
{
    TP_LOG_PROCESS       = 1,   // process calls and the time requests made while processing
    TP_LOG_GET_PARAMETER = 2,   // getParameter
    TP_LOG_IDLE          = 4,   // effEditIdle, effIdle
    TP_LOG_EDITOR        = 8    // the "editor" lines about the plug-in's own window
};

typedef struct TestPluginEffectState
{
    int effectId;
    int isOpen;             // effOpen received
    int numParams, numPrograms, numInputs, numOutputs;
    int flags;
    int initialDelay;
    int currentProgram;
    float sampleRate;       // opt of the last effSetSampleRate (0 before)
    long long blockSize;    // value of the last effSetBlockSize (0 before)
    int mainsOn;            // value of the last effMainsChanged
    int processing;         // effStartProcess received and no effStopProcess since
    int processPrecision;   // value of the last effSetProcessPrecision (-1 before)
    int bypass;             // value of the last effSetBypass
    int editorOpen;         // between effEditOpen and effEditClose
    int editorOpenCount;
    void* editorParent;     // ptr of the last effEditOpen
} TestPluginEffectState;

/** The editor window of one effect. Window ids are X11 XIDs; an id may come back
    for a later window once the plug-in has closed its connection and opened a new
    one. The counters live as long as the effect (tp_clearRecords keeps them). */
typedef struct TestPluginEditorInfo
{
    int effectId;
    int windowsCreated;         // effEditOpen calls that created a window
    int openRefusals;           // effEditOpen calls answered 0 (no display, no or bad parent)
    unsigned long window;       // the open editor window, 0 when there is none
    unsigned long parent;       // the window it was created in (ptr of that effEditOpen)
    int width, height;          // the size the plug-in last gave it (creation or resize)
    int colour;                 // 0xRRGGBB it was last filled with
    // As the X server sees the window at the time of tp_getEditorInfo (all 0 without a window):
    int serverKnowsWindow;      // it still exists on the server
    unsigned long serverParent; // its parent now (a host may reparent it)
    int serverX, serverY, serverWidth, serverHeight;   // geometry in the parent now (a host may move / resize it)
    int viewable;               // mapped, and every ancestor too
    // audioMasterSizeWindow requests the plug-in made (resize after open, tp_resizeEditor)
    int sizeRequests;
    int requestedWidth, requestedHeight;   // index and value of the last one
    long long sizeAnswer;       // the host's answer to the last one
} TestPluginEditorInfo;

typedef struct TestPluginChunkRecord
{
    int effectId;
    int index;              // index of effSetChunk: 0 bank, 1 program
    long long value;        // value of effSetChunk (the size the host announced)
    int size;               // bytes recorded (value, or 0 for a null pointer / negative value)
    int applied;            // it was the plug-in's own serialisation and has been applied
} TestPluginChunkRecord;

typedef struct TestPluginSpeakerArrangement
{
    int effectId;
    int present;            // the pointer was not null
    int type;
    int numChannels;
    int speakerTypes[TP_MAX_SPEAKERS];   // type of each speaker, for the first channels
} TestPluginSpeakerArrangement;

typedef struct TestPluginBlockInfo
{
    int effectId;
    int numSamples;         // sample count of the call
    int precision;          // 32 or 64
    int accumulating;       // the deprecated process () call
    int numInputChannels;   // input channels recorded (the effect's numInputs)
    int recordedSamples;    // min (numSamples, TP_RECORDED_SAMPLES)
} TestPluginBlockInfo;

typedef struct TestPluginMidiEvent
{
    int effectId;
    int type;               // 1 MIDI, 6 SysEx
    int byteSize;
    int deltaFrames;
    int flags;
    unsigned char data[4];  // midiData (status, data 1, data 2, 0) of a MIDI event
} TestPluginMidiEvent;

typedef struct TestPluginTimeInfo
{
    int effectId;
    int requestedFlags;     // the mask passed in value
    int answered;           // the host returned a non-null VstTimeInfo; the fields below are valid only then
    double samplePos, sampleRate, nanoSeconds, ppqPos, tempo, barStartPos, cycleStartPos, cycleEndPos;
    int timeSigNumerator, timeSigDenominator;
    int smpteOffset, smpteFrameRate, samplesToNextClock, flags;
} TestPluginTimeInfo;

#ifdef __cplusplus
extern "C" {
#endif

//============================================================================== general
TEST_PLUGIN_API int  tp_getApiVersion (void);     // TP_API_VERSION
/** Script back to the defaults above (failure mode none, every log category on);
    clears the log, the records and the triggered reports; frees effects made with
    TP_FAIL_BAD_MAGIC. Live effects keep their current setup. Effect ids restart
    at 1 when no effect is alive. */
TEST_PLUGIN_API void tp_reset (void);
/** Clears the records (chunks, speaker arrangements, blocks, MIDI, time requests,
    host version), not the log. */
TEST_PLUGIN_API void tp_clearRecords (void);

//============================================================================== creation and identity
TEST_PLUGIN_API void tp_setFailureMode (int mode);                    // TP_FAIL_*
TEST_PLUGIN_API void tp_setIdentity (const char* effectName, const char* vendor, const char* product,
                                     int uniqueId, int version, int vendorVersion);   // [live]
TEST_PLUGIN_API void tp_setPlugCategory (int category);               // effGetPlugCategory answer [live]
TEST_PLUGIN_API void tp_setEffectFlags (int flags);                   // whole flags word, TP_FLAG_* [live]
TEST_PLUGIN_API int  tp_getEffectFlags (void);                        // the scripted flags word
TEST_PLUGIN_API void tp_setCanDo (const char* text, int answer);      // effCanDo answer for text [live]
/** Answer the host gave to audioMasterVersion, which VSTPluginMain asks (with a null
    effect) each time; 0 before. */
TEST_PLUGIN_API long long tp_getHostVersion (void);

//============================================================================== parameters
/** Rebuilds the parameter table with count generic entries: "Param <index>"
    (zero-based), no label, initial 0.0, numeric text, automatable. Negative counts
    are reported as they are in numParams and give no parameters. New effects only. */
TEST_PLUGIN_API void tp_setParameterCount (int count);
TEST_PLUGIN_API void tp_setParameterName (int index, const char* name);      // [live]
TEST_PLUGIN_API void tp_setParameterLabel (int index, const char* label);    // [live]
TEST_PLUGIN_API void tp_setParameterDefault (int index, float value);        // initial value in every program; new effects
/** Value texts: the text of the last step (in table order) whose threshold <= value;
    "" when there is none; numSteps 0 restores the numeric text ("%.3f"). [live] */
TEST_PLUGIN_API void tp_setParameterTextSteps (int index, int numSteps,
                                               const float* thresholds, const char* const* texts);
TEST_PLUGIN_API void tp_setParameterAutomatable (int index, int automatable); // effCanBeAutomated [live]

//============================================================================== programs
/** Rebuilds the program list with count entries "Program <index>" (zero-based);
    0 is allowed. The initial program stays as set. New effects only. */
TEST_PLUGIN_API void tp_setProgramCount (int count);
TEST_PLUGIN_API void tp_setProgramName (int program, const char* name);      // [live]
TEST_PLUGIN_API void tp_setProgramParameterValue (int program, int index, float value); // initial content; new effects
TEST_PLUGIN_API void tp_setInitialProgram (int program);                     // any value, -1 too; new effects
/** 0: effGetProgramNameIndexed answers 0 and writes nothing. [live] */
TEST_PLUGIN_API void tp_setSupportsIndexedProgramNames (int supported);

//============================================================================== state chunks
/** Scripted blob for effGetChunk (which 0 bank, 1 program), size >= 0. [live] */
TEST_PLUGIN_API void tp_setChunk (int which, const void* data, int size);
TEST_PLUGIN_API void tp_clearChunk (int which);                   // back to the own serialisation [live]
TEST_PLUGIN_API void tp_setChunkRecordSlots (int slots);          // 0: the parameter count [live]
/** Number of effSetChunk calls; copies the last one's record and up to capacity of
    its bytes (either pointer may be null). */
TEST_PLUGIN_API int  tp_getLastSetChunk (TestPluginChunkRecord* record, void* bytes, int capacity);

//============================================================================== buses
TEST_PLUGIN_API void tp_setChannelCounts (int numInputs, int numOutputs);     // new effects
/** Overrides the effGetInput/OutputProperties answer for one pin (even one beyond the
    channel count, which then answers 1 too). Default answer for
    pin p < count: label "In <p+1>" / "Out <p+1>", flags TP_PIN_IS_ACTIVE plus
    TP_PIN_IS_STEREO when p is even and p + 1 < count, arrangementType 1 (stereo)
    for such a pair, else 0 (mono); pins >= count answer 0. [live] */
TEST_PLUGIN_API void tp_setPinProperties (int isInput, int pin, const char* label, int flags, int arrangementType);
TEST_PLUGIN_API void tp_setAnswersPinProperties (int answers);    // 0: every pin request answers 0 [live]
/** effSetSpeakerArrangement answer; -1 (default): 1 when both channel counts match
    the effect's numInputs / numOutputs, else 0. [live] */
TEST_PLUGIN_API void tp_setSpeakerArrangementAnswer (int answer);
/** effGetSpeakerArrangement: when enabled answers 1 and hands out arrangements of the
    given types with numInputs / numOutputs channels; disabled (default) answers 0. [live] */
TEST_PLUGIN_API void tp_setReportedSpeakerArrangement (int enabled, int inputType, int outputType);
/** Number of effSetSpeakerArrangement calls; copies the last one's input or output
    arrangement. */
TEST_PLUGIN_API int  tp_getLastSpeakerArrangement (int isInput, TestPluginSpeakerArrangement* out);

//============================================================================== editor
/** ERect answered by effEditGetRect (only with TP_FLAG_HAS_EDITOR; the pointer stays
    valid for the effect's life). Default 0, 0, 300, 400. [live] */
TEST_PLUGIN_API void tp_setEditorRect (int top, int left, int bottom, int right);
/** Colour of the editor window, 0xRRGGBB (higher bits ignored); default 0x4080C0.
    [live]: an open window is repainted at once. */
TEST_PLUGIN_API void tp_setEditorColour (int rgb);
/** When width and height are > 0, every effEditOpen that creates a window then
    resizes the editor to width x height and asks the host (see "Editor window");
    0, 0 (default) switches it off. [live] */
TEST_PLUGIN_API void tp_setEditorResizeAfterOpen (int width, int height);
/** Resizes an open editor now, on this thread, as the plug-in would from its own
    UI; returns the host's answer to audioMasterSizeWindow. Without an open window
    (or effect) nothing happens and it returns 0. Sizes below 1 count as 1. */
TEST_PLUGIN_API long long tp_resizeEditor (int effectId, int width, int height);
/** Copies the effect's editor info (asking the X server about an open window);
    0 if no such effect. */
TEST_PLUGIN_API int  tp_getEditorInfo (int effectId, TestPluginEditorInfo* out);
/** 1 while the plug-in holds its own X display connection (some window is open). */
TEST_PLUGIN_API int  tp_isEditorDisplayOpen (void);

//============================================================================== latency and tail
TEST_PLUGIN_API void tp_setLatency (int samples);                  // initialDelay, no report [live]
/** Sets initialDelay of one effect, then reports audioMasterIOChanged; returns the
    host's answer. */
TEST_PLUGIN_API long long tp_setLatencyAndNotify (int effectId, int samples);
TEST_PLUGIN_API void tp_setTailSize (long long samples);           // effGetTailSize answer [live]

//============================================================================== processing
/** Output channel c = gain * input channel c (0 where there is no such input) + dc. [live] */
TEST_PLUGIN_API void tp_setGain (float gain);
TEST_PLUGIN_API void tp_setDcOffset (float offset);
/** When enabled, every process call first asks audioMasterGetTime with flagsMask and
    records the answer as a time request. [live] */
TEST_PLUGIN_API void tp_setTimeRequestInProcess (int enabled, int flagsMask);
/** Number of process calls (all kinds); copies the last block's info. */
TEST_PLUGIN_API int  tp_getLastBlock (TestPluginBlockInfo* info);
/** Copies up to maxSamples recorded input samples of the last block's channel;
    returns how many. */
TEST_PLUGIN_API int  tp_getLastBlockInput (int channel, double* samples, int maxSamples);
/** Number of events received through effProcessEvents; copies event i (the first
    TP_MAX_MIDI_EVENTS are kept); returns 0 from tp_getMidiEvent for an unknown i. */
TEST_PLUGIN_API int  tp_getMidiEventCount (void);
TEST_PLUGIN_API int  tp_getMidiEvent (int i, TestPluginMidiEvent* out);

//============================================================================== reports to the host
/** Makes one report (TP_REPORT_*) to the effect's host now, on this thread; returns
    the host's answer. */
TEST_PLUGIN_API long long tp_sendReport (int effectId, int kind, int index, float value);
/** Any host call: audioMaster (effect, opcode, index, value, ptr, opt). */
TEST_PLUGIN_API long long tp_callHost (int effectId, int opcode, int index, long long value, void* ptr, float opt);
/** audioMasterGetTime with flagsMask; records and copies the answer (out may be null);
    returns answered. */
TEST_PLUGIN_API int  tp_requestTimeInfo (int effectId, int flagsMask, TestPluginTimeInfo* out);
/** Number of time requests made; copies the last. */
TEST_PLUGIN_API int  tp_getLastTimeInfo (TestPluginTimeInfo* out);
/** Whenever an effect receives dispatcher opcode trigger (>= 0) or TP_TRIGGER_*, it
    makes the report after handling the call (for effClose: before it frees itself),
    on the calling thread. times: how often it fires (0 = every time). Kept until
    tp_reset / tp_clearTriggeredReports; several fire in the order added. */
TEST_PLUGIN_API void tp_addTriggeredReport (int trigger, int kind, int index, float value, int times);
TEST_PLUGIN_API void tp_clearTriggeredReports (void);

//============================================================================== live effects
TEST_PLUGIN_API int   tp_getLiveEffectCount (void);
TEST_PLUGIN_API int   tp_getLiveEffectId (int i);                  // i in creation order
TEST_PLUGIN_API int   tp_getLatestEffectId (void);                 // 0 when none is alive
TEST_PLUGIN_API int   tp_getCreatedEffectCount (void);             // since the last id restart
TEST_PLUGIN_API void* tp_getEffect (int effectId);                 // its AEffect*, or null
TEST_PLUGIN_API int   tp_getEffectState (int effectId, TestPluginEffectState* out);   // 0 if no such effect
TEST_PLUGIN_API float tp_getParameterValue (int effectId, int index);                 // no log line
TEST_PLUGIN_API void  tp_setParameterValue (int effectId, int index, float value);    // silent, no report
TEST_PLUGIN_API int   tp_getProgramNameOf (int effectId, int program, char* dest, int capacity); // length, -1 if none
/** What effGetChunk (which 0 bank, 1 program) would answer now; returns the size,
    copies up to capacity bytes; -1 if no such effect. No log line. */
TEST_PLUGIN_API int   tp_getCurrentChunk (int effectId, int which, void* dest, int capacity);

//============================================================================== log
TEST_PLUGIN_API void tp_setLogCategory (int category, int enabled);   // TP_LOG_*
TEST_PLUGIN_API void tp_clearLog (void);
TEST_PLUGIN_API int  tp_getLogLineCount (void);
/** Copies line i (without '\n', zero-terminated, cut to capacity - 1); returns its
    full length, or -1 for an unknown i. */
TEST_PLUGIN_API int  tp_getLogLine (int i, char* dest, int capacity);
/** The whole log, one line per call, each ending in '\n'; returns its full length
    (copies at most capacity - 1 bytes and a zero). With clear non-zero the log is
    emptied, but only when it fitted. */
TEST_PLUGIN_API int  tp_getLog (char* dest, int capacity, int clear);

#ifdef __cplusplus
} // extern "C"

//==============================================================================
#define TEST_PLUGIN_CONTROL_FUNCTIONS(X) \
    X (tp_getApiVersion) X (tp_reset) X (tp_clearRecords) X (tp_setFailureMode) X (tp_setIdentity) \
    X (tp_setPlugCategory) X (tp_setEffectFlags) X (tp_getEffectFlags) X (tp_setCanDo) X (tp_getHostVersion) \
    X (tp_setParameterCount) X (tp_setParameterName) X (tp_setParameterLabel) X (tp_setParameterDefault) \
    X (tp_setParameterTextSteps) X (tp_setParameterAutomatable) X (tp_setProgramCount) X (tp_setProgramName) \
    X (tp_setProgramParameterValue) X (tp_setInitialProgram) X (tp_setSupportsIndexedProgramNames) \
    X (tp_setChunk) X (tp_clearChunk) X (tp_setChunkRecordSlots) X (tp_getLastSetChunk) X (tp_setChannelCounts) \
    X (tp_setPinProperties) X (tp_setAnswersPinProperties) X (tp_setSpeakerArrangementAnswer) \
    X (tp_setReportedSpeakerArrangement) X (tp_getLastSpeakerArrangement) X (tp_setEditorRect) \
    X (tp_setEditorColour) X (tp_setEditorResizeAfterOpen) X (tp_resizeEditor) X (tp_getEditorInfo) \
    X (tp_isEditorDisplayOpen) \
    X (tp_setLatency) X (tp_setLatencyAndNotify) X (tp_setTailSize) X (tp_setGain) X (tp_setDcOffset) \
    X (tp_setTimeRequestInProcess) X (tp_getLastBlock) X (tp_getLastBlockInput) X (tp_getMidiEventCount) \
    X (tp_getMidiEvent) X (tp_sendReport) X (tp_callHost) X (tp_requestTimeInfo) X (tp_getLastTimeInfo) \
    X (tp_addTriggeredReport) X (tp_clearTriggeredReports) X (tp_getLiveEffectCount) X (tp_getLiveEffectId) \
    X (tp_getLatestEffectId) X (tp_getCreatedEffectCount) X (tp_getEffect) X (tp_getEffectState) \
    X (tp_getParameterValue) X (tp_setParameterValue) X (tp_getProgramNameOf) X (tp_getCurrentChunk) \
    X (tp_setLogCategory) X (tp_clearLog) X (tp_getLogLineCount) X (tp_getLogLine) X (tp_getLog)

/**
    Opens the test plug-in's shared object (dlopen, RTLD_NOW) and resolves every
    control function; the library stays open while the object lives. Throws
    std::runtime_error when the file cannot be opened or lacks a function.

    The raw C functions are available as members of the same name (fn.tp_reset ()).
    The methods below add std::string / std::vector conveniences.
*/
class TestPluginControl
{
public:
    explicit TestPluginControl (const std::string& soPath)
        : handle (dlopen (soPath.c_str(), RTLD_NOW))
    {
        if (handle == nullptr)
            throw std::runtime_error ("TestPluginControl: cannot open " + soPath + ": " + dlerror());

       #define TEST_PLUGIN_RESOLVE(name) resolve (fn.name, #name);
        TEST_PLUGIN_CONTROL_FUNCTIONS (TEST_PLUGIN_RESOLVE)
       #undef TEST_PLUGIN_RESOLVE

        if (fn.tp_getApiVersion() != TP_API_VERSION)
            fail ("API version mismatch");
    }

    ~TestPluginControl()                                      { dlclose (handle); }

    TestPluginControl (const TestPluginControl&) = delete;
    TestPluginControl& operator= (const TestPluginControl&) = delete;

    /** The raw control functions. */
    struct Functions
    {
       #define TEST_PLUGIN_DECLARE(name) decltype (&::name) name = nullptr;
        TEST_PLUGIN_CONTROL_FUNCTIONS (TEST_PLUGIN_DECLARE)
       #undef TEST_PLUGIN_DECLARE
    };

    Functions fn;

    void* getLibraryHandle() const noexcept                   { return handle; }

    //==============================================================================
    void reset()                                               { fn.tp_reset(); }
    void clearRecords()                                        { fn.tp_clearRecords(); }
    void setFailureMode (int mode)                             { fn.tp_setFailureMode (mode); }

    void setIdentity (const std::string& effectName, const std::string& vendor, const std::string& product,
                      int uniqueId, int version = 1, int vendorVersion = 1000)
    {
        fn.tp_setIdentity (effectName.c_str(), vendor.c_str(), product.c_str(), uniqueId, version, vendorVersion);
    }

    void setFlag (int flag, bool on)
    {
        const auto flags = fn.tp_getEffectFlags();
        fn.tp_setEffectFlags (on ? (flags | flag) : (flags & ~flag));
    }

    void setHasEditor (bool on)                                { setFlag (TP_FLAG_HAS_EDITOR, on); }
    void setProgramChunks (bool on)                            { setFlag (TP_FLAG_PROGRAM_CHUNKS, on); }
    void setCanDoubleReplacing (bool on)                       { setFlag (TP_FLAG_CAN_DOUBLE_REPLACING, on); }
    void setCanDo (const std::string& text, int answer)        { fn.tp_setCanDo (text.c_str(), answer); }

    //==============================================================================
    void setEditorRect (int width, int height)                 { fn.tp_setEditorRect (0, 0, height, width); }
    void setEditorColour (uint32_t rgb)                        { fn.tp_setEditorColour ((int) (rgb & 0xffffff)); }
    void setEditorResizeAfterOpen (int width, int height)      { fn.tp_setEditorResizeAfterOpen (width, height); }
    void switchOffEditorResizeAfterOpen()                      { fn.tp_setEditorResizeAfterOpen (0, 0); }
    long long resizeEditor (int effectId, int width, int height) { return fn.tp_resizeEditor (effectId, width, height); }
    bool isEditorDisplayOpen()                                 { return fn.tp_isEditorDisplayOpen() != 0; }

    TestPluginEditorInfo getEditorInfo (int effectId = 0)
    {
        TestPluginEditorInfo info {};
        fn.tp_getEditorInfo (effectId, &info);
        return info;
    }

    //==============================================================================
    void setParameterCount (int count)                         { fn.tp_setParameterCount (count); }
    void setParameterName (int index, const std::string& name) { fn.tp_setParameterName (index, name.c_str()); }
    void setParameterLabel (int index, const std::string& l)   { fn.tp_setParameterLabel (index, l.c_str()); }
    void setParameterDefault (int index, float value)          { fn.tp_setParameterDefault (index, value); }
    void setParameterAutomatable (int index, bool on)          { fn.tp_setParameterAutomatable (index, on ? 1 : 0); }

    /** Sets the count and the names in one go. */
    void setParameters (const std::vector<std::string>& names)
    {
        fn.tp_setParameterCount ((int) names.size());

        for (size_t i = 0; i < names.size(); ++i)
            fn.tp_setParameterName ((int) i, names[i].c_str());
    }

    /** Steps of (threshold, text); an empty list restores the numeric text. */
    void setParameterTextSteps (int index, const std::vector<std::pair<float, std::string>>& steps)
    {
        std::vector<float> thresholds;
        std::vector<const char*> texts;

        for (auto& step : steps)
        {
            thresholds.push_back (step.first);
            texts.push_back (step.second.c_str());
        }

        fn.tp_setParameterTextSteps (index, (int) steps.size(), thresholds.data(), texts.data());
    }

    //==============================================================================
    /** Sets the count and the names in one go. */
    void setPrograms (const std::vector<std::string>& names)
    {
        fn.tp_setProgramCount ((int) names.size());

        for (size_t i = 0; i < names.size(); ++i)
            fn.tp_setProgramName ((int) i, names[i].c_str());
    }

    void setInitialProgram (int program)                       { fn.tp_setInitialProgram (program); }

    std::string getProgramName (int effectId, int program)
    {
        return readText ([&] (char* dest, int capacity) { return fn.tp_getProgramNameOf (effectId, program, dest, capacity); });
    }

    //==============================================================================
    void setChunk (int which, const std::vector<uint8_t>& bytes) { fn.tp_setChunk (which, bytes.data(), (int) bytes.size()); }
    void clearChunk (int which)                                { fn.tp_clearChunk (which); }

    struct SetChunk
    {
        int count = 0;                 // effSetChunk calls so far
        TestPluginChunkRecord record {};
        std::vector<uint8_t> bytes;
    };

    SetChunk getLastSetChunk()
    {
        SetChunk result;
        result.count = fn.tp_getLastSetChunk (&result.record, nullptr, 0);
        result.bytes.resize ((size_t) result.record.size);
        fn.tp_getLastSetChunk (&result.record, result.bytes.data(), (int) result.bytes.size());
        return result;
    }

    std::vector<uint8_t> getCurrentChunk (int effectId, int which)
    {
        const auto size = fn.tp_getCurrentChunk (effectId, which, nullptr, 0);
        std::vector<uint8_t> bytes ((size_t) (size > 0 ? size : 0));
        fn.tp_getCurrentChunk (effectId, which, bytes.data(), (int) bytes.size());
        return bytes;
    }

    //==============================================================================
    void setChannelCounts (int numInputs, int numOutputs)      { fn.tp_setChannelCounts (numInputs, numOutputs); }
    void setLatency (int samples)                              { fn.tp_setLatency (samples); }
    void setTailSize (long long samples)                       { fn.tp_setTailSize (samples); }
    void setGain (float gain)                                  { fn.tp_setGain (gain); }
    void setDcOffset (float offset)                            { fn.tp_setDcOffset (offset); }

    std::vector<double> getLastBlockInput (int channel)
    {
        std::vector<double> samples (TP_RECORDED_SAMPLES);
        samples.resize ((size_t) fn.tp_getLastBlockInput (channel, samples.data(), (int) samples.size()));
        return samples;
    }

    std::vector<TestPluginMidiEvent> getMidiEvents()
    {
        std::vector<TestPluginMidiEvent> events;
        TestPluginMidiEvent event {};

        for (int i = 0; fn.tp_getMidiEvent (i, &event) != 0; ++i)
            events.push_back (event);

        return events;
    }

    //==============================================================================
    long long automate (int effectId, int index, float value)  { return fn.tp_sendReport (effectId, TP_REPORT_AUTOMATE, index, value); }
    long long beginEdit (int effectId, int index)              { return fn.tp_sendReport (effectId, TP_REPORT_BEGIN_EDIT, index, 0.0f); }
    long long endEdit (int effectId, int index)                { return fn.tp_sendReport (effectId, TP_REPORT_END_EDIT, index, 0.0f); }
    long long updateDisplay (int effectId)                     { return fn.tp_sendReport (effectId, TP_REPORT_UPDATE_DISPLAY, 0, 0.0f); }
    long long ioChanged (int effectId)                         { return fn.tp_sendReport (effectId, TP_REPORT_IO_CHANGED, 0, 0.0f); }

    TestPluginTimeInfo requestTimeInfo (int effectId, int flagsMask)
    {
        TestPluginTimeInfo info {};
        fn.tp_requestTimeInfo (effectId, flagsMask, &info);
        return info;
    }

    //==============================================================================
    int getLatestEffectId()                                    { return fn.tp_getLatestEffectId(); }
    int getLiveEffectCount()                                   { return fn.tp_getLiveEffectCount(); }

    TestPluginEffectState getEffectState (int effectId = 0)
    {
        TestPluginEffectState state {};
        fn.tp_getEffectState (effectId, &state);
        return state;
    }

    //==============================================================================
    void setLogCategory (int category, bool on)                { fn.tp_setLogCategory (category, on ? 1 : 0); }
    void clearLog()                                            { fn.tp_clearLog(); }

    std::string getLogText (bool clear = false)
    {
        std::string text;

        for (;;)
        {
            const auto size = fn.tp_getLog (nullptr, 0, 0);
            text.resize ((size_t) size + 1);

            if (fn.tp_getLog (&text[0], (int) text.size(), clear ? 1 : 0) <= size)
                break;   // it fitted (the log may have grown in between)
        }

        text.resize (std::char_traits<char>::length (text.c_str()));
        return text;
    }

    std::vector<std::string> getLog (bool clear = false)
    {
        std::vector<std::string> lines;
        const auto text = getLogText (clear);

        for (size_t start = 0; start < text.size();)
        {
            const auto end = text.find ('\n', start);
            lines.push_back (text.substr (start, end - start));
            start = end + 1;
        }

        return lines;
    }

    std::vector<std::string> takeLog()                         { return getLog (true); }

    /** The log lines that contain every one of the given fragments. */
    std::vector<std::string> findLogLines (const std::vector<std::string>& fragments)
    {
        std::vector<std::string> found;

        for (auto& line : getLog())
        {
            bool matches = true;

            for (auto& fragment : fragments)
                matches = matches && line.find (fragment) != std::string::npos;

            if (matches)
                found.push_back (line);
        }

        return found;
    }

private:
    void* handle = nullptr;

    [[noreturn]] void fail (const std::string& what)
    {
        dlclose (handle);
        throw std::runtime_error ("TestPluginControl: " + what);
    }

    template <typename FunctionPointer>
    void resolve (FunctionPointer& target, const char* name)
    {
        target = reinterpret_cast<FunctionPointer> (dlsym (handle, name));

        if (target == nullptr)
            fail (std::string ("missing function ") + name);
    }

    template <typename Reader>
    static std::string readText (Reader&& read)
    {
        char buffer[4096] = {};
        return read (buffer, (int) sizeof (buffer)) < 0 ? std::string() : std::string (buffer);
    }
};

#undef TEST_PLUGIN_CONTROL_FUNCTIONS
#endif // __cplusplus
