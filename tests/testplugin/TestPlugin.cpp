/*
    The scriptable VST 2 test plug-in: one effect class, its dispatcher and the
    entry point VSTPluginMain. What it does is set through the control functions
    (TestPluginControl.h); every call it receives is logged.
*/

#include "TestPluginState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testplugin
{

namespace
{
    VstIntPtr dispatcherProc (AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        return TestEffect::fromAEffect (e)->dispatch (opcode, index, value, ptr, opt);
    }

    void setParameterProc (AEffect* e, VstInt32 index, float value)   { TestEffect::fromAEffect (e)->setParameter (index, value); }
    float getParameterProc (AEffect* e, VstInt32 index)               { return TestEffect::fromAEffect (e)->getParameter (index); }

    void processProc (AEffect* e, float** in, float** out, VstInt32 n)             { TestEffect::fromAEffect (e)->process (in, out, n, true); }
    void processReplacingProc (AEffect* e, float** in, float** out, VstInt32 n)    { TestEffect::fromAEffect (e)->process (in, out, n, false); }
    void processDoubleProc (AEffect* e, double** in, double** out, VstInt32 n)     { TestEffect::fromAEffect (e)->process (in, out, n, false); }

    bool isValidIndex (int index, size_t size)    { return index >= 0 && (size_t) index < size; }

    TestPluginSpeakerArrangement describeArrangement (int effectId, const VstSpeakerArrangement* arrangement)
    {
        TestPluginSpeakerArrangement result {};
        result.effectId = effectId;
        result.present = arrangement != nullptr;

        if (arrangement != nullptr)
        {
            result.type = (int) arrangement->type;
            result.numChannels = arrangement->numChannels;

            for (int i = 0; i < std::clamp (arrangement->numChannels, 0, (int) TP_MAX_SPEAKERS); ++i)
                result.speakerTypes[i] = (int) arrangement->speakers[i].type;
        }

        return result;
    }

    std::string describeArrangementArgument (const char* name, const VstSpeakerArrangement* arrangement)
    {
        if (arrangement == nullptr)
            return formatLine (" %s=null", name);

        return formatLine (" %s=%d/%d", name, (int) arrangement->type, arrangement->numChannels);
    }

    //==============================================================================
    constexpr size_t nameFieldSize = 32;
    constexpr size_t footerSize = 16;

    void appendInt (std::vector<uint8_t>& dest, int32_t value)
    {
        uint8_t bytes[4];
        std::memcpy (bytes, &value, 4);
        dest.insert (dest.end(), bytes, bytes + 4);
    }

    int32_t readInt (const uint8_t* source)
    {
        int32_t value;
        std::memcpy (&value, source, 4);
        return value;
    }

    void appendRecord (std::vector<uint8_t>& dest, const std::vector<float>& values, int slots, const std::string& name)
    {
        for (int i = 0; i < slots; ++i)
        {
            const float value = isValidIndex (i, values.size()) ? values[(size_t) i] : 0.0f;
            uint8_t bytes[4];
            std::memcpy (bytes, &value, 4);
            dest.insert (dest.end(), bytes, bytes + 4);
        }

        char field[nameFieldSize] = {};
        std::memcpy (field, name.data(), std::min (name.size(), nameFieldSize - 1));
        dest.insert (dest.end(), field, field + nameFieldSize);
    }

    void readRecordValues (const uint8_t* record, int slots, std::vector<float>& target)
    {
        for (size_t i = 0; i < std::min ((size_t) slots, target.size()); ++i)
            std::memcpy (&target[i], record + 4 * i, 4);
    }

    std::string readRecordName (const uint8_t* record, int slots)
    {
        auto* name = reinterpret_cast<const char*> (record + 4 * (size_t) slots);
        return std::string (name, strnlen (name, nameFieldSize));
    }

    const char* getChunkMagic (int which)    { return which == 0 ? "TPBK" : "TPPG"; }
}

//==============================================================================
TestEffect::TestEffect (int idToUse, audioMasterCallback hostToUse, const Script& script, bool withBadMagic)
    : id (idToUse), config (script), host (hostToUse)
{
    effect.magic = withBadMagic ? badMagic : effectMagic;
    effect.dispatcher = dispatcherProc;
    effect.process = processProc;
    effect.setParameter = setParameterProc;
    effect.getParameter = getParameterProc;
    effect.processReplacing = processReplacingProc;
    effect.processDoubleReplacing = processDoubleProc;
    effect.numPrograms = (VstInt32) config.programs.size();
    effect.numParams = config.numParams;
    effect.numInputs = config.numInputs;
    effect.numOutputs = config.numOutputs;
    effect.object = this;
    syncEffectRecord();

    for (auto& parameter : config.parameters)
        values.push_back (parameter.initialValue);

    for (auto& program : config.programs)
    {
        ProgramState programState { program.name, values };

        for (auto& [index, value] : program.initialValues)
            if (isValidIndex (index, values.size()))
                programState.values[(size_t) index] = value;

        programs.push_back (std::move (programState));
    }

    currentProgram = config.initialProgram;

    if (isValidIndex (currentProgram, programs.size()))
        values = programs[(size_t) currentProgram].values;

    state.processPrecision = -1;
}

void TestEffect::syncEffectRecord()
{
    effect.flags = (decltype (effect.flags)) config.flags;
    effect.initialDelay = config.latency;
    effect.uniqueID = config.uniqueId;
    effect.version = config.version;
    rect = config.editorRect;
}

void TestEffect::fillState (TestPluginEffectState& out) const
{
    out = state;
    out.effectId = id;
    out.numParams = effect.numParams;
    out.numPrograms = effect.numPrograms;
    out.numInputs = effect.numInputs;
    out.numOutputs = effect.numOutputs;
    out.flags = (int) effect.flags;
    out.initialDelay = effect.initialDelay;
    out.currentProgram = currentProgram;
}

float TestEffect::getValue (int index) const
{
    return isValidIndex (index, values.size()) ? values[(size_t) index] : 0.0f;
}

void TestEffect::setValue (int index, float value)
{
    if (isValidIndex (index, values.size()))
        values[(size_t) index] = value;
}

void TestEffect::selectProgram (int program)
{
    if (! isValidIndex (program, programs.size()))
        return;

    if (isValidIndex (currentProgram, programs.size()))
        programs[(size_t) currentProgram].values = values;

    currentProgram = program;
    values = programs[(size_t) program].values;
}

//==============================================================================
VstIntPtr TestEffect::dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    auto& registry = getRegistry();
    VstIntPtr result = 0;
    std::vector<PendingReport> reports;
    Size resize;

    {
        const ScopedLock sl (registry.lock);
        const bool isIdleCall = opcode == vst2opcodes::effEditIdle || opcode == vst2opcodes::effIdle;
        registry.log.add (isIdleCall ? TP_LOG_IDLE : 0, describeCall (opcode, index, value, ptr, opt));
        result = handle (opcode, index, value, ptr, opt);
        resize = std::exchange (pendingResize, {});
        reports = registry.takeTriggeredReports (opcode);
    }

    // A resize right after opening belongs to the handling of effEditOpen.
    if (resize.width > 0)
        resizeEditor (resize.width, resize.height);

    for (auto& report : reports)
        sendReport (report);

    if (opcode == vst2opcodes::effClose)
    {
        {
            const ScopedLock sl (registry.lock);
            destroyEditorWindow();
            registry.forget (this);
        }

        // As in any VST 2 plug-in, effClose ends the effect's life.
        delete this;
    }

    return result;
}

std::string TestEffect::describeCall (int opcode, int index, VstIntPtr value, void* ptr, float opt) const
{
    auto line = formatLine ("[%d] %s(%d) index=%d value=%lld opt=%g", id, getEffectOpcodeName (opcode), opcode,
                            index, (long long) value, (double) opt);

    switch (opcode)
    {
        case vst2opcodes::effSetProgramName:     return line + " name=\"" + Log::escape ((const char*) ptr) + "\"";
        case vst2opcodes::effCanDo:
        case vst2opcodes::effString2Parameter:   return line + " text=\"" + Log::escape ((const char*) ptr) + "\"";
        case vst2opcodes::effEditOpen:           return line + formatLine (" parent=%p", ptr);

        case vst2opcodes::effProcessEvents:
            return line + (ptr == nullptr ? std::string (" events=null")
                                          : formatLine (" events=%d", static_cast<VstEvents*> (ptr)->numEvents));

        case vst2opcodes::effSetSpeakerArrangement:
            return line + describeArrangementArgument ("in", reinterpret_cast<VstSpeakerArrangement*> (value))
                        + describeArrangementArgument ("out", static_cast<VstSpeakerArrangement*> (ptr));

        default:                     return line;
    }
}

VstIntPtr TestEffect::handle (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
        case vst2opcodes::effOpen:                   state.isOpen = 1; return 0;
        case vst2opcodes::effClose:                  state.isOpen = 0; return 0;
        case vst2opcodes::effGetChunk:               return getChunk (index == 0 ? 0 : 1, ptr);
        case vst2opcodes::effSetChunk:               return setChunk (index, value, ptr);

        case vst2opcodes::effSetProgram:
        case vst2opcodes::effGetProgram:
        case vst2opcodes::effSetProgramName:
        case vst2opcodes::effGetProgramName:
        case vst2opcodes::effGetProgramNameIndexed:
        case vst2opcodes::effBeginSetProgram:
        case vst2opcodes::effEndSetProgram:          return handleProgramCall (opcode, index, value, ptr);

        case vst2opcodes::effGetParamLabel:
        case vst2opcodes::effGetParamDisplay:
        case vst2opcodes::effGetParamName:
        case vst2opcodes::effCanBeAutomated:
        case vst2opcodes::effString2Parameter:
        case vst2opcodes::effGetParameterProperties: return handleParameterCall (opcode, index, ptr);

        case vst2opcodes::effEditGetRect:
        case vst2opcodes::effEditOpen:
        case vst2opcodes::effEditClose:
        case vst2opcodes::effEditIdle:               return handleEditorCall (opcode, ptr);

        case vst2opcodes::effIdentify:
        case vst2opcodes::effGetPlugCategory:
        case vst2opcodes::effGetEffectName:
        case vst2opcodes::effGetVendorString:
        case vst2opcodes::effGetProductString:
        case vst2opcodes::effGetVendorVersion:
        case vst2opcodes::effCanDo:
        case vst2opcodes::effGetTailSize:
        case vst2opcodes::effGetVstVersion:
        case vst2opcodes::effIdle:                   return handleInfoCall (opcode, ptr);

        default:                         return handleSetupCall (opcode, index, value, ptr, opt);
    }
}

VstIntPtr TestEffect::handleProgramCall (int opcode, int index, VstIntPtr value, void* ptr)
{
    const bool hasCurrent = isValidIndex (currentProgram, programs.size());

    switch (opcode)
    {
        case vst2opcodes::effSetProgram:         selectProgram ((int) value); return 0;
        case vst2opcodes::effGetProgram:         return currentProgram;

        case vst2opcodes::effSetProgramName:
            if (hasCurrent && ptr != nullptr)
                programs[(size_t) currentProgram].name = static_cast<const char*> (ptr);

            return 0;

        case vst2opcodes::effGetProgramName:
            copyText (ptr, hasCurrent ? programs[(size_t) currentProgram].name : std::string());
            return 0;

        case vst2opcodes::effGetProgramNameIndexed:
            if (! config.indexedProgramNames || ! isValidIndex (index, programs.size()))
                return 0;

            copyText (ptr, programs[(size_t) index].name);
            return 1;

        default:                     return 0;   // begin/end setProgram need nothing
    }
}

VstIntPtr TestEffect::handleParameterCall (int opcode, int index, void* ptr)
{
    if (! isValidIndex (index, config.parameters.size()))
    {
        if (opcode != vst2opcodes::effCanBeAutomated && opcode != vst2opcodes::effString2Parameter && opcode != vst2opcodes::effGetParameterProperties)
            copyText (ptr, {});

        return 0;
    }

    auto& parameter = config.parameters[(size_t) index];

    switch (opcode)
    {
        case vst2opcodes::effGetParamLabel:      copyText (ptr, parameter.label); return 0;
        case vst2opcodes::effGetParamDisplay:    copyText (ptr, parameter.getText (getValue (index))); return 0;
        case vst2opcodes::effGetParamName:       copyText (ptr, parameter.name); return 0;
        case vst2opcodes::effCanBeAutomated:     return parameter.automatable ? 1 : 0;

        case vst2opcodes::effString2Parameter:
            if (ptr != nullptr)
            {
                const std::string text (static_cast<const char*> (ptr));
                auto step = std::find_if (parameter.textSteps.begin(), parameter.textSteps.end(),
                                          [&] (auto& s) { return s.second == text; });
                setValue (index, step != parameter.textSteps.end() ? step->first : std::strtof (text.c_str(), nullptr));
            }

            return 1;

        default:                     return 0;   // no parameter properties
    }
}

VstIntPtr TestEffect::handleEditorCall (int opcode, void* ptr)
{
    const bool hasEditor = (config.flags & TP_FLAG_HAS_EDITOR) != 0;

    if (! hasEditor)
        return 0;

    switch (opcode)
    {
        case vst2opcodes::effEditGetRect:
            if (ptr != nullptr)
                *static_cast<ERect**> (ptr) = &rect;

            return 1;

        case vst2opcodes::effEditOpen:           return openEditor (ptr);   // the window: TestPluginEditor.cpp
        case vst2opcodes::effEditClose:          closeEditor(); return 1;
        case vst2opcodes::effEditIdle:           serviceEditor(); return 0;

        default:
            return 0;
    }
}

VstIntPtr TestEffect::handleInfoCall (int opcode, void* ptr)
{
    switch (opcode)
    {
        case vst2opcodes::effIdentify:           return 0x4e764566;   // 'NvEf'
        case vst2opcodes::effGetPlugCategory:    return config.category;
        case vst2opcodes::effGetEffectName:      copyText (ptr, config.effectName); return 1;
        case vst2opcodes::effGetVendorString:    copyText (ptr, config.vendor); return 1;
        case vst2opcodes::effGetProductString:   copyText (ptr, config.product); return 1;
        case vst2opcodes::effGetVendorVersion:   return config.vendorVersion;
        case vst2opcodes::effGetTailSize:        return (VstIntPtr) config.tailSize;
        case vst2opcodes::effGetVstVersion:      return 2400;

        case vst2opcodes::effCanDo:
        {
            if (ptr == nullptr)
                return 0;

            auto found = config.canDo.find (static_cast<const char*> (ptr));
            return found != config.canDo.end() ? found->second : 0;
        }

        default:                     return 0;
    }
}

VstIntPtr TestEffect::handleSetupCall (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
        case vst2opcodes::effSetSampleRate:          state.sampleRate = opt; return 0;
        case vst2opcodes::effSetBlockSize:           state.blockSize = (long long) value; return 0;
        case vst2opcodes::effMainsChanged:           state.mainsOn = value != 0 ? 1 : 0; return 0;
        case vst2opcodes::effStartProcess:           state.processing = 1; return 0;
        case vst2opcodes::effStopProcess:            state.processing = 0; return 0;
        case vst2opcodes::effGetInputProperties:     return answerPin (true, index, ptr);
        case vst2opcodes::effGetOutputProperties:    return answerPin (false, index, ptr);
        case vst2opcodes::effSetSpeakerArrangement:  return setSpeakerArrangement (value, ptr);
        case vst2opcodes::effGetSpeakerArrangement:  return getSpeakerArrangement (value, ptr);
        case vst2opcodes::effProcessEvents:          return processEvents (ptr);

        case vst2opcodes::effSetBypass:
        {
            state.bypass = value != 0 ? 1 : 0;
            auto found = config.canDo.find ("bypass");
            return found != config.canDo.end() && found->second > 0 ? 1 : 0;
        }

        case vst2opcodes::effSetProcessPrecision:
            state.processPrecision = (int) value;
            return value == 0 || (config.flags & TP_FLAG_CAN_DOUBLE_REPLACING) != 0 ? 1 : 0;

        default:                         return 0;
    }
}

//==============================================================================
std::vector<uint8_t> TestEffect::makeChunk (int which) const
{
    const auto slots = config.getChunkSlots();
    const bool hasCurrent = isValidIndex (currentProgram, programs.size());
    std::vector<uint8_t> chunk;

    if (which == 0)
    {
        for (size_t p = 0; p < programs.size(); ++p)
            appendRecord (chunk, (int) p == currentProgram ? values : programs[p].values, slots, programs[p].name);

        appendRecord (chunk, values, slots, {});
    }
    else
    {
        appendRecord (chunk, values, slots, hasCurrent ? programs[(size_t) currentProgram].name : std::string());
    }

    chunk.insert (chunk.end(), getChunkMagic (which), getChunkMagic (which) + 4);
    appendInt (chunk, currentProgram);
    appendInt (chunk, which == 0 ? (int32_t) programs.size() : 1);
    appendInt (chunk, slots);
    return chunk;
}

bool TestEffect::applyChunk (int which, const uint8_t* data, size_t size)
{
    if (data == nullptr || size < footerSize)
        return false;

    const auto* footer = data + size - footerSize;
    const auto current = readInt (footer + 4), count = readInt (footer + 8), slots = readInt (footer + 12);
    const auto recordSize = (uint64_t) slots * 4 + nameFieldSize;

    if (std::memcmp (footer, getChunkMagic (which), 4) != 0 || count < 0 || slots < 0
        || (which == 1 && count != 1) || ((uint64_t) count + (which == 0 ? 1 : 0)) * recordSize + footerSize != size)
        return false;

    if (which == 0)
    {
        for (size_t p = 0; p < std::min ((size_t) count, programs.size()); ++p)
        {
            readRecordValues (data + p * recordSize, slots, programs[p].values);
            programs[p].name = readRecordName (data + p * recordSize, slots);
        }

        readRecordValues (data + (size_t) count * recordSize, slots, values);
        currentProgram = current;
    }
    else
    {
        readRecordValues (data, slots, values);

        if (isValidIndex (currentProgram, programs.size()))
            programs[(size_t) currentProgram].name = readRecordName (data, slots);
    }

    return true;
}

VstIntPtr TestEffect::getChunk (int which, void* ptr)
{
    auto& answer = chunkAnswer[which];
    answer = config.hasScriptedChunk[which] ? config.scriptedChunk[which] : makeChunk (which);
    answer.reserve (1);   // a valid address even for an empty chunk

    if (ptr != nullptr)
        *static_cast<void**> (ptr) = answer.data();

    return (VstIntPtr) answer.size();
}

VstIntPtr TestEffect::setChunk (int index, VstIntPtr value, void* ptr)
{
    auto& records = getRegistry().records;
    const auto size = ptr != nullptr && value > 0 ? (size_t) value : 0;
    auto* bytes = static_cast<const uint8_t*> (ptr);

    records.lastChunkBytes.assign (bytes, bytes + size);
    ++records.setChunkCount;
    records.lastChunk = { id, index, (long long) value, (int) size,
                          applyChunk (index == 0 ? 0 : 1, bytes, size) ? 1 : 0 };
    return records.lastChunk.applied;
}

//==============================================================================
VstIntPtr TestEffect::answerPin (bool isInput, int pin, void* ptr)
{
    const auto count = isInput ? effect.numInputs : effect.numOutputs;
    const bool overridden = config.pinOverrides.count ({ isInput, pin }) != 0;

    if (! config.answersPins || ptr == nullptr || (! overridden && ! (pin >= 0 && pin < count)))
        return 0;

    const auto def = config.getPin (isInput, pin);
    auto* props = static_cast<VstPinProperties*> (ptr);
    std::memset (props->label, 0, sizeof (props->label));
    copyText (props->label, def.label);
    props->flags = def.flags;
    props->arrangementType = (decltype (props->arrangementType)) def.arrangementType;
    std::memset (props->shortLabel, 0, sizeof (props->shortLabel));
    std::memcpy (props->shortLabel, def.label.data(), std::min (def.label.size(), sizeof (props->shortLabel) - 1));
    return 1;
}

VstIntPtr TestEffect::setSpeakerArrangement (VstIntPtr value, void* ptr)
{
    auto* in = reinterpret_cast<const VstSpeakerArrangement*> (value);
    auto* out = static_cast<const VstSpeakerArrangement*> (ptr);
    auto& records = getRegistry().records;

    ++records.arrangementCount;
    records.lastArrangement[0] = describeArrangement (id, in);
    records.lastArrangement[1] = describeArrangement (id, out);

    if (config.speakerArrangementAnswer >= 0)
        return config.speakerArrangementAnswer;

    return in != nullptr && out != nullptr && in->numChannels == effect.numInputs
             && out->numChannels == effect.numOutputs ? 1 : 0;
}

void TestEffect::buildArrangement (int which, int type, int numChannels)
{
    const auto channels = (size_t) std::max (0, numChannels);
    auto& buffer = arrangementAnswer[which];
    buffer.assign (sizeof (VstSpeakerArrangement) + channels * sizeof (VstSpeakerProperties), 0);

    auto* arrangement = reinterpret_cast<VstSpeakerArrangement*> (buffer.data());
    arrangement->type = (decltype (arrangement->type)) type;
    arrangement->numChannels = numChannels;

    // Mono is speaker type M (0); otherwise the speakers count up from L (1).
    for (size_t i = 0; i < std::min (channels, (size_t) TP_MAX_SPEAKERS); ++i)
        arrangement->speakers[i].type = (decltype (arrangement->speakers[i].type)) (type == 0 ? 0 : (int) i + 1);
}

VstIntPtr TestEffect::getSpeakerArrangement (VstIntPtr value, void* ptr)
{
    if (! config.reportsArrangement || value == 0 || ptr == nullptr)
        return 0;

    buildArrangement (0, config.reportedInputType, effect.numInputs);
    buildArrangement (1, config.reportedOutputType, effect.numOutputs);
    *reinterpret_cast<void**> (value) = arrangementAnswer[0].data();
    *static_cast<void**> (ptr) = arrangementAnswer[1].data();
    return 1;
}

VstIntPtr TestEffect::processEvents (void* ptr)
{
    auto* events = static_cast<const VstEvents*> (ptr);
    auto& records = getRegistry().records;

    if (events == nullptr)
        return 0;

    for (int i = 0; i < events->numEvents; ++i)
    {
        auto* event = events->events[i];

        if (event == nullptr)
            continue;

        TestPluginMidiEvent record { id, (int) event->type, event->byteSize, event->deltaFrames, event->flags, {} };

        if (record.type == 1)
            std::memcpy (record.data, reinterpret_cast<const VstMidiEvent*> (event)->midiData, 4);

        ++records.midiCount;

        if (records.midiEvents.size() < TP_MAX_MIDI_EVENTS)
            records.midiEvents.push_back (record);
    }

    return 1;
}

//==============================================================================
void TestEffect::setParameter (int index, float value)
{
    auto& registry = getRegistry();
    std::vector<PendingReport> reports;

    {
        const ScopedLock sl (registry.lock);
        registry.log.add (0, formatLine ("[%d] setParameter index=%d value=%g", id, index, (double) value));
        setValue (index, value);
        reports = registry.takeTriggeredReports (TP_TRIGGER_SET_PARAMETER);
    }

    for (auto& report : reports)
        sendReport (report);
}

float TestEffect::getParameter (int index)
{
    auto& registry = getRegistry();
    const ScopedLock sl (registry.lock);
    registry.log.add (TP_LOG_GET_PARAMETER, formatLine ("[%d] getParameter index=%d", id, index));
    return getValue (index);
}

template <typename Sample>
void TestEffect::recordBlock (Sample** inputs, int numSamples, bool accumulate)
{
    auto& records = getRegistry().records;
    const auto recorded = std::clamp (numSamples, 0, (int) TP_RECORDED_SAMPLES);

    ++records.blockCount;
    records.lastBlock = { id, numSamples, sizeof (Sample) == 8 ? 64 : 32, accumulate ? 1 : 0,
                          std::max (0, effect.numInputs), recorded };
    records.lastInputs.assign ((size_t) std::max (0, effect.numInputs), {});

    for (size_t c = 0; c < records.lastInputs.size(); ++c)
        if (inputs != nullptr && inputs[c] != nullptr)
            records.lastInputs[c].assign (inputs[c], inputs[c] + recorded);
}

template <typename Sample>
void TestEffect::process (Sample** inputs, Sample** outputs, int numSamples, bool accumulate)
{
    auto& registry = getRegistry();
    const char* name = sizeof (Sample) == 8 ? "processDoubleReplacing" : (accumulate ? "process" : "processReplacing");
    float gain, dcOffset;
    bool askTime;
    int timeFlags;

    {
        const ScopedLock sl (registry.lock);
        registry.log.add (TP_LOG_PROCESS, formatLine ("[%d] %s samples=%d", id, name, numSamples));
        recordBlock (inputs, numSamples, accumulate);
        gain = config.gain;
        dcOffset = config.dcOffset;
        askTime = config.timeInProcess;
        timeFlags = config.timeFlags;
    }

    if (askTime)
        requestTimeInfo (timeFlags, TP_LOG_PROCESS, nullptr);

    for (int c = 0; c < effect.numOutputs && outputs != nullptr; ++c)
    {
        auto* out = outputs[c];
        const auto* in = c < effect.numInputs && inputs != nullptr ? inputs[c] : nullptr;

        for (int s = 0; out != nullptr && s < numSamples; ++s)
        {
            const auto y = (Sample) ((in != nullptr ? in[s] : (Sample) 0) * gain + dcOffset);
            out[s] = accumulate ? out[s] + y : y;
        }
    }

    std::vector<PendingReport> reports;

    {
        const ScopedLock sl (registry.lock);
        reports = registry.takeTriggeredReports (TP_TRIGGER_PROCESS);
    }

    for (auto& report : reports)
        sendReport (report);
}

template void TestEffect::process<float> (float**, float**, int, bool);
template void TestEffect::process<double> (double**, double**, int, bool);

//==============================================================================
VstIntPtr TestEffect::callHost (int opcode, int index, VstIntPtr value, void* ptr, float opt, int logCategory)
{
    getRegistry().log.add (logCategory, formatLine ("[%d] host %s(%d) index=%d value=%lld opt=%g", id,
                                                    getHostOpcodeName (opcode), opcode, index,
                                                    (long long) value, (double) opt));
    return host != nullptr ? host (&effect, opcode, index, value, ptr, opt) : 0;
}

int TestEffect::requestTimeInfo (int flagsMask, int logCategory, TestPluginTimeInfo* out)
{
    auto* info = reinterpret_cast<const VstTimeInfo*> (callHost (vst2opcodes::audioMasterGetTime, 0, flagsMask, nullptr, 0.0f, logCategory));

    TestPluginTimeInfo record {};
    record.effectId = id;
    record.requestedFlags = flagsMask;
    record.answered = info != nullptr ? 1 : 0;

    if (info != nullptr)
    {
        record.samplePos = info->samplePos;
        record.sampleRate = info->sampleRate;
        record.nanoSeconds = info->nanoSeconds;
        record.ppqPos = info->ppqPos;
        record.tempo = info->tempo;
        record.barStartPos = info->barStartPos;
        record.cycleStartPos = info->cycleStartPos;
        record.cycleEndPos = info->cycleEndPos;
        record.timeSigNumerator = info->timeSigNumerator;
        record.timeSigDenominator = info->timeSigDenominator;
        record.smpteOffset = info->smpteOffset;
        record.smpteFrameRate = (int) info->smpteFrameRate;
        record.samplesToNextClock = info->samplesToNextClock;
        record.flags = info->flags;
    }

    {
        auto& registry = getRegistry();
        const ScopedLock sl (registry.lock);
        ++registry.records.timeCount;
        registry.records.lastTime = record;
    }

    if (out != nullptr)
        *out = record;

    return record.answered;
}

VstIntPtr TestEffect::sendReport (const PendingReport& report)
{
    switch (report.kind)
    {
        case TP_REPORT_AUTOMATE:
        {
            {
                const ScopedLock sl (getRegistry().lock);
                setValue (report.index, report.value);
            }

            return callHost (vst2opcodes::audioMasterAutomate, report.index, 0, nullptr, report.value);
        }

        case TP_REPORT_BEGIN_EDIT:       return callHost (vst2opcodes::audioMasterBeginEdit, report.index, 0, nullptr, 0.0f);
        case TP_REPORT_END_EDIT:         return callHost (vst2opcodes::audioMasterEndEdit, report.index, 0, nullptr, 0.0f);
        case TP_REPORT_UPDATE_DISPLAY:   return callHost (vst2opcodes::audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
        case TP_REPORT_IO_CHANGED:       return callHost (vst2opcodes::audioMasterIOChanged, 0, 0, nullptr, 0.0f);
        case TP_REPORT_GET_TIME:         return requestTimeInfo (report.index, 0, nullptr);
        case TP_REPORT_IDLE:             return callHost (vst2opcodes::audioMasterIdle, 0, 0, nullptr, 0.0f, TP_LOG_IDLE);
        default:                         return 0;
    }
}

} // namespace testplugin

//==============================================================================
extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback host)
{
    using namespace testplugin;
    auto& registry = getRegistry();

    // Like most plug-ins, ask for the host's version before creating anything.
    registry.log.add (0, formatLine ("[-] host %s(%d) index=0 value=0 opt=0",
                                     getHostOpcodeName (vst2opcodes::audioMasterVersion), vst2opcodes::audioMasterVersion));
    const auto hostVersion = host != nullptr ? host (nullptr, vst2opcodes::audioMasterVersion, 0, 0, nullptr, 0.0f) : 0;

    const ScopedLock sl (registry.lock);
    registry.records.hostVersion = (long long) hostVersion;

    if (registry.failureMode == TP_FAIL_NULL_EFFECT)
    {
        registry.log.add (0, "[-] VSTPluginMain returned null");
        return nullptr;
    }

    const bool withBadMagic = registry.failureMode == TP_FAIL_BAD_MAGIC;
    auto* effect = new TestEffect (registry.nextId++, host, registry.script, withBadMagic);
    (withBadMagic ? registry.rejected : registry.live).push_back (effect);
    registry.log.add (0, formatLine ("[%d] VSTPluginMain%s", effect->id, withBadMagic ? " (bad magic)" : ""));
    return effect->getAEffect();
}
