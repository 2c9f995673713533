/*
    Internal types of the test plug-in: the script that new effects are built from,
    the effect class, the records and the log, and the registry that holds them.
*/

#pragma once

#include <pluginterfaces/vst2.x/aeffectx.h>

#include "TestPluginControl.h"
#include "TestPluginEditor.h"
#include "Vst2Opcodes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testplugin
{

constexpr int32_t effectMagic = 0x56737450;   // 'VstP'
constexpr int32_t badMagic    = 0x21212121;   // '!!!!'

const char* getEffectOpcodeName (int opcode);
const char* getHostOpcodeName (int opcode);

//==============================================================================
struct ParameterDef
{
    std::string name, label;
    float initialValue = 0.0f;
    std::vector<std::pair<float, std::string>> textSteps;   // empty: numeric text
    bool automatable = true;

    std::string getText (float value) const;
};

struct ProgramDef
{
    std::string name;
    std::map<int, float> initialValues;   // overrides of the parameters' initial values
};

struct PinDef
{
    std::string label;
    int flags = 0, arrangementType = 0;
};

/** Everything that a test can script. New effects take a copy; [live] settings
    are also written into the copies of the effects alive at the time. */
struct Script
{
    int numParams = 0;
    std::vector<ParameterDef> parameters;
    std::vector<ProgramDef> programs;
    int initialProgram = 0;
    bool indexedProgramNames = true;

    int numInputs = 2, numOutputs = 2;
    std::map<std::pair<bool, int>, PinDef> pinOverrides;
    bool answersPins = true;
    int speakerArrangementAnswer = -1;
    bool reportsArrangement = false;
    int reportedInputType = 1, reportedOutputType = 1;

    int flags = TP_FLAG_CAN_REPLACING;
    ERect editorRect { 0, 0, 300, 400 };
    int editorColour = 0x4080c0;
    int resizeAfterOpenWidth = 0, resizeAfterOpenHeight = 0;
    int latency = 0;
    long long tailSize = 0;
    float gain = 1.0f, dcOffset = 0.0f;
    bool timeInProcess = false;
    int timeFlags = 0;

    std::string effectName = "TestPlugin", vendor = "TestVendor", product = "TestPlugin";
    int uniqueId = 0x54506c67;   // 'TPlg'
    int version = 1, vendorVersion = 1000, category = 1;
    std::map<std::string, int> canDo { { "receiveVstEvents", 1 }, { "receiveVstMidiEvent", 1 } };

    bool hasScriptedChunk[2] = { false, false };
    std::vector<uint8_t> scriptedChunk[2];
    int chunkSlots = 0;

    static Script makeDefault();
    void setParameterCount (int count);
    void setProgramCount (int count);
    PinDef getPin (bool isInput, int pin) const;
    int getChunkSlots() const;
};

//==============================================================================
struct Records
{
    int setChunkCount = 0;
    TestPluginChunkRecord lastChunk {};
    std::vector<uint8_t> lastChunkBytes;

    int arrangementCount = 0;
    TestPluginSpeakerArrangement lastArrangement[2] {};   // [0] input, [1] output

    int blockCount = 0;
    TestPluginBlockInfo lastBlock {};
    std::vector<std::vector<double>> lastInputs;

    int midiCount = 0;
    std::vector<TestPluginMidiEvent> midiEvents;

    int timeCount = 0;
    TestPluginTimeInfo lastTime {};

    long long hostVersion = 0;
};

/** One line per call, thread-safe. It takes its own lock and never calls out, so it
    can be used while the registry lock is held. */
class Log
{
public:
    void add (int category, std::string line);
    void setCategory (int category, bool enabled);
    bool isEnabled (int category);
    void clear();
    int getNumLines();
    int getLine (int index, char* dest, int capacity);
    int getText (char* dest, int capacity, bool clearIfFitted);

    static std::string escape (const char* text);

private:
    std::mutex lock;
    std::vector<std::string> lines;
    size_t textLength = 0;
    int disabledCategories = 0;
};

struct PendingReport
{
    int kind = 0, index = 0;
    float value = 0.0f;
};

struct TriggeredReport
{
    int trigger = 0;
    PendingReport report;
    int remaining = 0;   // 0: fires every time
};

//==============================================================================
struct ProgramState
{
    std::string name;
    std::vector<float> values;
};

/** One VST 2 effect instance. Its state is guarded by the registry lock; the lock is
    never held while the host is called. */
class TestEffect
{
public:
    TestEffect (int id, audioMasterCallback host, const Script& script, bool withBadMagic);

    static TestEffect* fromAEffect (AEffect* effect)   { return static_cast<TestEffect*> (effect->object); }
    AEffect* getAEffect()                              { return &effect; }

    VstIntPtr dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt);
    void setParameter (int index, float value);
    float getParameter (int index);

    template <typename Sample>
    void process (Sample** inputs, Sample** outputs, int numSamples, bool accumulate);

    /** Calls the host; must be called without the registry lock held. */
    VstIntPtr callHost (int opcode, int index, VstIntPtr value, void* ptr, float opt, int logCategory = 0);
    VstIntPtr sendReport (const PendingReport& report);
    int requestTimeInfo (int flagsMask, int logCategory, TestPluginTimeInfo* out);
    /** Resizes an open editor and then asks the host; must be called without the
        registry lock held. Returns the host's answer (0 without a window). */
    VstIntPtr resizeEditor (int width, int height);

    // The members below are used under the registry lock.
    void syncEffectRecord();
    void fillState (TestPluginEffectState& out) const;
    float getValue (int index) const;
    void setValue (int index, float value);
    void selectProgram (int program);
    std::vector<uint8_t> makeChunk (int which) const;
    bool applyChunk (int which, const uint8_t* data, size_t size);
    void repaintEditor();   // after a change of config.editorColour
    void fillEditorInfo (TestPluginEditorInfo& out);
    void destroyEditorWindow();

    const int id;
    Script config;
    std::vector<float> values;            // the edit buffer
    std::vector<ProgramState> programs;
    int currentProgram = 0;

private:
    AEffect effect {};
    audioMasterCallback host;
    ERect rect {};
    std::vector<uint8_t> chunkAnswer[2];
    std::vector<uint8_t> arrangementAnswer[2];
    TestPluginEffectState state {};
    EditorWindow editor;
    TestPluginEditorInfo editorInfo {};

    struct Size { int width = 0, height = 0; };
    Size pendingResize;   // set by effEditOpen, carried out once the lock is released

    VstIntPtr handle (int opcode, int index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr handleProgramCall (int opcode, int index, VstIntPtr value, void* ptr);
    VstIntPtr handleParameterCall (int opcode, int index, void* ptr);
    VstIntPtr handleSetupCall (int opcode, int index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr handleInfoCall (int opcode, void* ptr);
    VstIntPtr handleEditorCall (int opcode, void* ptr);
    VstIntPtr openEditor (void* parentWindow);
    void closeEditor();
    void serviceEditor();
    VstIntPtr getChunk (int which, void* ptr);
    VstIntPtr setChunk (int which, VstIntPtr value, void* ptr);
    VstIntPtr answerPin (bool isInput, int pin, void* ptr);
    VstIntPtr setSpeakerArrangement (VstIntPtr value, void* ptr);
    VstIntPtr getSpeakerArrangement (VstIntPtr value, void* ptr);
    VstIntPtr processEvents (void* ptr);
    void buildArrangement (int which, int type, int numChannels);
    std::string describeCall (int opcode, int index, VstIntPtr value, void* ptr, float opt) const;

    template <typename Sample>
    void recordBlock (Sample** inputs, int numSamples, bool accumulate);
};

//==============================================================================
/** The state of the loaded library. All of it is guarded by lock, a recursive
    mutex so that helpers may nest; it is never held while a host is called. */
struct Registry
{
    std::recursive_mutex lock;
    Script script = Script::makeDefault();
    int failureMode = TP_FAIL_NONE;
    std::vector<TestEffect*> live;       // in creation order
    std::vector<TestEffect*> rejected;   // made with a bad magic: no host will ever close them
    int nextId = 1;
    Records records;
    std::vector<TriggeredReport> triggers;
    Log log;

    TestEffect* find (int effectId);
    std::vector<PendingReport> takeTriggeredReports (int trigger);
    void forget (TestEffect*);
};

Registry& getRegistry();

using ScopedLock = std::lock_guard<std::recursive_mutex>;

/** Copies text into a host's buffer: at most TP_TEXT_CAPACITY - 1 bytes and a zero. */
void copyText (void* dest, const std::string& text);

std::string formatLine (const char* format, ...) __attribute__ ((format (printf, 1, 2)));

} // namespace testplugin
