#include "TestPluginState.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace testplugin
{

const char* getEffectOpcodeName (int opcode)
{
    // The full documented VST 2.4 table, deprecated entries included, so that the
    // log names whatever a host sends.
    static const char* const names[] =
    {
        "effOpen", "effClose", "effSetProgram", "effGetProgram", "effSetProgramName", "effGetProgramName",
        "effGetParamLabel", "effGetParamDisplay", "effGetParamName", "effGetVu", "effSetSampleRate",
        "effSetBlockSize", "effMainsChanged", "effEditGetRect", "effEditOpen", "effEditClose", "effEditDraw",
        "effEditMouse", "effEditKey", "effEditIdle", "effEditTop", "effEditSleep", "effIdentify", "effGetChunk",
        "effSetChunk", "effProcessEvents", "effCanBeAutomated", "effString2Parameter",
        "effGetNumProgramCategories", "effGetProgramNameIndexed", "effCopyProgram", "effConnectInput",
        "effConnectOutput", "effGetInputProperties", "effGetOutputProperties", "effGetPlugCategory",
        "effGetCurrentPosition", "effGetDestinationBuffer", "effOfflineNotify", "effOfflinePrepare",
        "effOfflineRun", "effProcessVarIo", "effSetSpeakerArrangement", "effSetBlockSizeAndSampleRate",
        "effSetBypass", "effGetEffectName", "effGetErrorText", "effGetVendorString", "effGetProductString",
        "effGetVendorVersion", "effVendorSpecific", "effCanDo", "effGetTailSize", "effIdle", "effGetIcon",
        "effSetViewPosition", "effGetParameterProperties", "effKeysRequired", "effGetVstVersion",
        "effEditKeyDown", "effEditKeyUp", "effSetEditKnobMode", "effGetMidiProgramName",
        "effGetCurrentMidiProgram", "effGetMidiProgramCategory", "effHasMidiProgramsChanged",
        "effGetMidiKeyName", "effBeginSetProgram", "effEndSetProgram", "effGetSpeakerArrangement",
        "effShellGetNextPlugin", "effStartProcess", "effStopProcess", "effSetTotalSampleToProcess",
        "effSetPanLaw", "effBeginLoadBank", "effBeginLoadProgram", "effSetProcessPrecision",
        "effGetNumMidiInputChannels", "effGetNumMidiOutputChannels"
    };

    if (opcode >= 0 && opcode < (int) std::size (names))
        return names[opcode];

    return "effUnknown";
}

const char* getHostOpcodeName (int opcode)
{
    static const char* const names[] =
    {
        "audioMasterAutomate", "audioMasterVersion", "audioMasterCurrentId", "audioMasterIdle",
        "audioMasterPinConnected", "audioMasterUnused5", "audioMasterWantMidi", "audioMasterGetTime",
        "audioMasterProcessEvents", "audioMasterSetTime", "audioMasterTempoAt",
        "audioMasterGetNumAutomatableParameters", "audioMasterGetParameterQuantization",
        "audioMasterIOChanged", "audioMasterNeedIdle", "audioMasterSizeWindow", "audioMasterGetSampleRate",
        "audioMasterGetBlockSize", "audioMasterGetInputLatency", "audioMasterGetOutputLatency",
        "audioMasterGetPreviousPlug", "audioMasterGetNextPlug", "audioMasterWillReplaceOrAccumulate",
        "audioMasterGetCurrentProcessLevel", "audioMasterGetAutomationState", "audioMasterOfflineStart",
        "audioMasterOfflineRead", "audioMasterOfflineWrite", "audioMasterOfflineGetCurrentPass",
        "audioMasterOfflineGetCurrentMetaPass", "audioMasterSetOutputSampleRate",
        "audioMasterGetOutputSpeakerArrangement", "audioMasterGetVendorString", "audioMasterGetProductString",
        "audioMasterGetVendorVersion", "audioMasterVendorSpecific", "audioMasterSetIcon", "audioMasterCanDo",
        "audioMasterGetLanguage", "audioMasterOpenWindow", "audioMasterCloseWindow", "audioMasterGetDirectory",
        "audioMasterUpdateDisplay", "audioMasterBeginEdit", "audioMasterEndEdit", "audioMasterOpenFileSelector",
        "audioMasterCloseFileSelector", "audioMasterEditFile", "audioMasterGetChunkFile",
        "audioMasterGetInputSpeakerArrangement"
    };

    if (opcode >= 0 && opcode < (int) std::size (names))
        return names[opcode];

    return "audioMasterUnknown";
}

//==============================================================================
std::string ParameterDef::getText (float value) const
{
    if (textSteps.empty())
        return formatLine ("%.3f", (double) value);

    std::string text;

    for (auto& step : textSteps)
        if (step.first <= value)
            text = step.second;

    return text;
}

//==============================================================================
Script Script::makeDefault()
{
    Script script;
    script.setParameterCount (4);

    auto& gain = script.parameters[0];
    gain.name = "Gain";
    gain.label = "dB";
    gain.initialValue = 0.5f;

    auto& mix = script.parameters[1];
    mix.name = "Mix";
    mix.label = "%";
    mix.initialValue = 1.0f;

    script.parameters[2].name = "Switch";
    script.parameters[2].textSteps = { { 0.0f, "Off" }, { 0.5f, "On" } };

    script.parameters[3].name = "Mode";
    script.parameters[3].textSteps = { { 0.0f, "A" }, { 0.34f, "B" }, { 0.67f, "C" } };

    script.setProgramCount (1);
    script.programs[0].name = "Default";
    return script;
}

void Script::setParameterCount (int count)
{
    numParams = count;
    parameters.assign ((size_t) std::max (0, count), {});

    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i].name = "Param " + std::to_string (i);
}

void Script::setProgramCount (int count)
{
    programs.assign ((size_t) std::max (0, count), {});

    for (size_t i = 0; i < programs.size(); ++i)
        programs[i].name = "Program " + std::to_string (i);
}

PinDef Script::getPin (bool isInput, int pin) const
{
    auto found = pinOverrides.find ({ isInput, pin });

    if (found != pinOverrides.end())
        return found->second;

    const auto count = isInput ? numInputs : numOutputs;
    const bool startsPair = pin % 2 == 0 && pin + 1 < count;

    PinDef def;
    def.label = (isInput ? "In " : "Out ") + std::to_string (pin + 1);
    def.flags = TP_PIN_IS_ACTIVE | (startsPair ? TP_PIN_IS_STEREO : 0);
    def.arrangementType = startsPair ? 1 : 0;
    return def;
}

int Script::getChunkSlots() const
{
    return chunkSlots > 0 ? chunkSlots : (int) parameters.size();
}

//==============================================================================
void Log::add (int category, std::string line)
{
    // Enough for every call of a long session; beyond it the log stops growing
    // rather than eating the machine's memory.
    constexpr size_t maxLines = 2000000;

    std::lock_guard<std::mutex> sl (lock);

    if ((disabledCategories & category) != 0 || lines.size() >= maxLines)
        return;

    textLength += line.size() + 1;
    lines.push_back (std::move (line));
}

void Log::setCategory (int category, bool enabled)
{
    std::lock_guard<std::mutex> sl (lock);
    disabledCategories = enabled ? (disabledCategories & ~category) : (disabledCategories | category);
}

bool Log::isEnabled (int category)
{
    std::lock_guard<std::mutex> sl (lock);
    return (disabledCategories & category) == 0;
}

void Log::clear()
{
    std::lock_guard<std::mutex> sl (lock);
    lines.clear();
    textLength = 0;
}

int Log::getNumLines()
{
    std::lock_guard<std::mutex> sl (lock);
    return (int) lines.size();
}

int Log::getLine (int index, char* dest, int capacity)
{
    std::lock_guard<std::mutex> sl (lock);

    if (index < 0 || index >= (int) lines.size())
        return -1;

    auto& line = lines[(size_t) index];

    if (dest != nullptr && capacity > 0)
    {
        const auto n = std::min (line.size(), (size_t) capacity - 1);
        std::memcpy (dest, line.data(), n);
        dest[n] = 0;
    }

    return (int) line.size();
}

int Log::getText (char* dest, int capacity, bool clearIfFitted)
{
    std::lock_guard<std::mutex> sl (lock);
    const bool fits = textLength < (size_t) std::max (0, capacity);

    if (dest != nullptr && capacity > 0)
    {
        size_t written = 0;

        for (auto& line : lines)
        {
            const auto n = std::min (line.size() + 1, (size_t) capacity - 1 - written);
            std::memcpy (dest + written, line.data(), std::min (n, line.size()));

            if (n > line.size())
                dest[written + line.size()] = '\n';

            written += n;
        }

        dest[written] = 0;
    }

    const auto length = (int) textLength;

    if (fits && clearIfFitted)
    {
        lines.clear();
        textLength = 0;
    }

    return length;
}

std::string Log::escape (const char* text)
{
    if (text == nullptr)
        return "(null)";

    std::string result;

    for (auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0; ++p)
    {
        if (*p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\')
            result += (char) *p;
        else
            result += formatLine ("\\x%02x", (unsigned) *p);
    }

    return result;
}

//==============================================================================
TestEffect* Registry::find (int effectId)
{
    if (effectId == 0)
        return live.empty() ? nullptr : live.back();

    for (auto* effect : live)
        if (effect->id == effectId)
            return effect;

    return nullptr;
}

std::vector<PendingReport> Registry::takeTriggeredReports (int trigger)
{
    std::vector<PendingReport> due;

    for (auto& t : triggers)
    {
        if (t.trigger != trigger || t.remaining < 0)
            continue;

        due.push_back (t.report);

        // A limited trigger counts down to 1 and is then spent (-1).
        if (t.remaining > 0)
            t.remaining = t.remaining == 1 ? -1 : t.remaining - 1;
    }

    return due;
}

void Registry::forget (TestEffect* effect)
{
    live.erase (std::remove (live.begin(), live.end(), effect), live.end());
}

Registry& getRegistry()
{
    static Registry registry;
    return registry;
}

//==============================================================================
void copyText (void* dest, const std::string& text)
{
    if (dest == nullptr)
        return;

    const auto n = std::min (text.size(), (size_t) TP_TEXT_CAPACITY - 1);
    std::memcpy (dest, text.data(), n);
    static_cast<char*> (dest)[n] = 0;
}

std::string formatLine (const char* format, ...)
{
    va_list args, copy;
    va_start (args, format);
    va_copy (copy, args);
    const auto length = std::vsnprintf (nullptr, 0, format, copy);
    va_end (copy);

    std::string result ((size_t) std::max (0, length) + 1, '\0');
    std::vsnprintf (&result[0], result.size(), format, args);
    va_end (args);

    result.resize ((size_t) std::max (0, length));
    return result;
}

} // namespace testplugin
