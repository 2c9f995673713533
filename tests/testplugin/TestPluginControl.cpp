/*
    The exported control functions declared in TestPluginControl.h.
*/

#include "TestPluginState.h"

#include <algorithm>
#include <cstring>

using namespace testplugin;

namespace
{
    // Lets a test steer the plug-in and read back what it saw, through plain C functions over one
    // shared registry. Settings flow into the registry's script, from which new effects are set
    // up, and the live ones also into the config copy of each existing effect. Queries copy
    // records or effect data out while the registry's lock is held. Functions that lead to a host
    // call first look the effect up under the lock, let go of it, and then make the call, so the
    // host can call back into the plug-in without a deadlock.
    Registry& registry()    { return getRegistry(); }

    /** Changes the script for new effects only. */
    template <typename Change>
    void changeScript (Change&& change)
    {
        // Live effects keep working from their own config copies, so a change made here reaches
        // none of them.
        const ScopedLock sl (registry().lock);
        change (registry().script);
    }

    /** Changes the script and the copies held by every live effect. */
    template <typename Change>
    void changeScriptAndLive (Change&& change)
    {
        // One lock spans the script and the live effects, so an effect cannot be added or removed
        // under this lock between the two steps. The callable runs once for the script and once
        // more per live effect, so it must give the same result each time and must not move its
        // captured data away.
        const ScopedLock sl (registry().lock);
        change (registry().script);

        for (auto* effect : registry().live)
        {
            // The sync has to follow the change, since it works from the effect's updated config.
            change (effect->config);
            effect->syncEffectRecord();
        }
    }

    /** Runs use on the effect under the lock, or gives fallback if there is none. */
    template <typename Result, typename Use>
    Result withEffect (int effectId, Result fallback, Use&& use)
    {
        // The lock is held while the callable runs, so it must not call the host. Result is
        // deduced from fallback alone, which therefore sets the return type: 0.0f makes it float,
        // and a null pointer needs a cast to TestEffect*.
        const ScopedLock sl (registry().lock);

        if (auto* effect = registry().find (effectId))
            return use (*effect);

        return fallback;
    }

    TestEffect* findEffect (int effectId)
    {
        // The lock ends with this function, so the caller gets a bare pointer. That is what allows
        // a host call without the lock, but the effect must then stay alive until the caller has
        // finished with it.
        const ScopedLock sl (registry().lock);
        return registry().find (effectId);
    }

    // Valid indexes run from 0 to size - 1: with 4 entries, 3 passes while 4 and -1 are refused.
    template <typename Table>
    bool hasIndex (const Table& table, int index)    { return index >= 0 && (size_t) index < table.size(); }

    // Building a std::string from a null pointer is undefined, so null is turned into an empty
    // text first.
    std::string toString (const char* text)          { return text != nullptr ? text : ""; }

    // Folds any number into the two chunk slots: 0 stays the bank, while 1, 7 or -1 all give 1,
    // the program.
    int whichChunk (int which)                       { return which == 0 ? 0 : 1; }

    // Returns the full size, not the number of bytes copied. With 100 bytes and a capacity of 40,
    // 40 are copied and 100 is returned, so a caller can ask with a null dest first and then
    // allocate.
    int copyBytes (const std::vector<uint8_t>& bytes, void* dest, int capacity)
    {
        if (dest != nullptr && capacity > 0)
            std::memcpy (dest, bytes.data(), std::min (bytes.size(), (size_t) capacity));

        return (int) bytes.size();
    }
}

// C linkage keeps the names unmangled, which TestPluginControl relies on when it looks them up
// with dlsym.
#define TP_EXPORT extern "C" TEST_PLUGIN_API

//============================================================================== general
TP_EXPORT int tp_getApiVersion (void)    { return TP_API_VERSION; }

TP_EXPORT void tp_reset (void)
{
    auto& r = registry();
    const ScopedLock sl (r.lock);
    // Replaces the script but not the config copies in live effects, which therefore keep their
    // setup.
    r.script = Script::makeDefault();
    r.failureMode = TP_FAIL_NONE;
    r.records = {};
    r.triggers.clear();
    r.log.clear();
    // Switches the four categories back on explicitly, as a test may have turned some off.
    r.log.setCategory (TP_LOG_PROCESS | TP_LOG_GET_PARAMETER | TP_LOG_IDLE | TP_LOG_EDITOR, true);

    // The registry owns the rejected effects, and this is where they are freed. The list is
    // emptied right after, under the same lock, so no dangling pointer stays in it.
    for (auto* effect : r.rejected)
        delete effect;

    r.rejected.clear();

    // Restarting while effects live could give out an id twice: with effect 3 still alive, the
    // third new effect would also become 3.
    if (r.live.empty())
        r.nextId = 1;
}

TP_EXPORT void tp_clearRecords (void)
{
    const ScopedLock sl (registry().lock);
    // Replacing the whole struct resets the call counters together with the last recorded data, so
    // the two cannot disagree.
    registry().records = {};
}

//============================================================================== creation and identity
TP_EXPORT void tp_setFailureMode (int mode)
{
    const ScopedLock sl (registry().lock);
    registry().failureMode = mode;
}

TP_EXPORT void tp_setIdentity (const char* effectName, const char* vendor, const char* product,
                               int uniqueId, int version, int vendorVersion)
{
    // All six fields are overwritten together. A null text sets an empty one; it does not mean
    // "leave as it is".
    changeScriptAndLive ([&] (Script& s)
    {
        s.effectName = toString (effectName);
        s.vendor = toString (vendor);
        s.product = toString (product);
        s.uniqueId = uniqueId;
        s.version = version;
        s.vendorVersion = vendorVersion;
    });
}

TP_EXPORT void tp_setPlugCategory (int category)   { changeScriptAndLive ([&] (Script& s) { s.category = category; }); }
// The word is replaced, not merged: passing TP_FLAG_HAS_EDITOR (1) alone drops
// TP_FLAG_CAN_REPLACING (16), and 17 keeps both.
TP_EXPORT void tp_setEffectFlags (int flags)       { changeScriptAndLive ([&] (Script& s) { s.flags = flags; }); }

// Reads the script, not an effect. TestPluginControl::setFlag starts from this word to change a
// single bit and writes the result back.
TP_EXPORT int tp_getEffectFlags (void)
{
    const ScopedLock sl (registry().lock);
    return registry().script.flags;
}

TP_EXPORT void tp_setCanDo (const char* text, int answer)
{
    changeScriptAndLive ([&] (Script& s) { s.canDo[toString (text)] = answer; });
}

TP_EXPORT long long tp_getHostVersion (void)
{
    const ScopedLock sl (registry().lock);
    return registry().records.hostVersion;
}

//============================================================================== parameters
TP_EXPORT void tp_setParameterCount (int count)    { changeScript ([&] (Script& s) { s.setParameterCount (count); }); }

TP_EXPORT void tp_setParameterName (int index, const char* name)
{
    // The index is checked anew for each script copy, because a live effect may have been created
    // with another parameter count. If the script now has 8 parameters and an effect has 4, index
    // 6 renames the script's entry and skips that effect.
    changeScriptAndLive ([&] (Script& s) { if (hasIndex (s.parameters, index)) s.parameters[(size_t) index].name = toString (name); });
}

TP_EXPORT void tp_setParameterLabel (int index, const char* label)
{
    changeScriptAndLive ([&] (Script& s) { if (hasIndex (s.parameters, index)) s.parameters[(size_t) index].label = toString (label); });
}

TP_EXPORT void tp_setParameterDefault (int index, float value)
{
    // An initial value matters when an effect is created, so live effects are left alone.
    changeScript ([&] (Script& s) { if (hasIndex (s.parameters, index)) s.parameters[(size_t) index].initialValue = value; });
}

TP_EXPORT void tp_setParameterTextSteps (int index, int numSteps, const float* thresholds, const char* const* texts)
{
    std::vector<std::pair<float, std::string>> steps;

    // Copies the caller's arrays, which need to last no longer than this call. A null array or a
    // numSteps of 0 or less leaves the list empty, which restores the numeric text.
    for (int i = 0; i < numSteps && thresholds != nullptr && texts != nullptr; ++i)
        steps.emplace_back (thresholds[i], toString (texts[i]));

    // The list is copied rather than moved, as the same one is assigned to the script and to each
    // live effect.
    changeScriptAndLive ([&] (Script& s) { if (hasIndex (s.parameters, index)) s.parameters[(size_t) index].textSteps = steps; });
}

TP_EXPORT void tp_setParameterAutomatable (int index, int automatable)
{
    changeScriptAndLive ([&] (Script& s) { if (hasIndex (s.parameters, index)) s.parameters[(size_t) index].automatable = automatable != 0; });
}

//============================================================================== programs
TP_EXPORT void tp_setProgramCount (int count)      { changeScript ([&] (Script& s) { s.setProgramCount (count); }); }

TP_EXPORT void tp_setProgramName (int program, const char* name)
{
    // Held across both parts so that the script and the live effects change together. changeScript
    // takes the same lock again inside, so this lock must be recursive.
    const ScopedLock sl (registry().lock);
    changeScript ([&] (Script& s) { if (hasIndex (s.programs, program)) s.programs[(size_t) program].name = toString (name); });

    // A live effect keeps its program names in its own programs list, not in its config, so
    // changeScriptAndLive would not reach them.
    for (auto* effect : registry().live)
        if (hasIndex (effect->programs, program))
            effect->programs[(size_t) program].name = toString (name);
}

TP_EXPORT void tp_setProgramParameterValue (int program, int index, float value)
{
    changeScript ([&] (Script& s) { if (hasIndex (s.programs, program)) s.programs[(size_t) program].initialValues[index] = value; });
}

TP_EXPORT void tp_setInitialProgram (int program)  { changeScript ([&] (Script& s) { s.initialProgram = program; }); }

TP_EXPORT void tp_setSupportsIndexedProgramNames (int supported)
{
    changeScriptAndLive ([&] (Script& s) { s.indexedProgramNames = supported != 0; });
}

//============================================================================== state chunks
TP_EXPORT void tp_setChunk (int which, const void* data, int size)
{
    auto* bytes = static_cast<const uint8_t*> (data);
    // A null pointer or a negative size gives an empty chunk. The bytes are copied before the
    // script changes, so the caller may free its buffer afterwards.
    const std::vector<uint8_t> chunk (bytes, bytes + (bytes != nullptr ? std::max (0, size) : 0));

    changeScriptAndLive ([&] (Script& s)
    {
        // The flag is separate from the bytes, so an empty scripted chunk still counts as scripted
        // and differs from having none.
        s.hasScriptedChunk[whichChunk (which)] = true;
        s.scriptedChunk[whichChunk (which)] = chunk;
    });
}

TP_EXPORT void tp_clearChunk (int which)
{
    changeScriptAndLive ([&] (Script& s)
    {
        s.hasScriptedChunk[whichChunk (which)] = false;
        s.scriptedChunk[whichChunk (which)].clear();
    });
}

TP_EXPORT void tp_setChunkRecordSlots (int slots)  { changeScriptAndLive ([&] (Script& s) { s.chunkSlots = std::max (0, slots); }); }

TP_EXPORT int tp_getLastSetChunk (TestPluginChunkRecord* record, void* bytes, int capacity)
{
    // The record, the bytes and the count are read under one lock and so belong to the same
    // effSetChunk. The return value is the number of calls; the byte size is in the record.
    const ScopedLock sl (registry().lock);
    auto& records = registry().records;

    if (record != nullptr)
        *record = records.lastChunk;

    copyBytes (records.lastChunkBytes, bytes, capacity);
    return records.setChunkCount;
}

//============================================================================== buses
TP_EXPORT void tp_setChannelCounts (int numInputs, int numOutputs)
{
    changeScript ([&] (Script& s)
    {
        s.numInputs = numInputs;
        s.numOutputs = numOutputs;
    });
}

TP_EXPORT void tp_setPinProperties (int isInput, int pin, const char* label, int flags, int arrangementType)
{
    // Keyed by direction and pin number, with no range check, so a pin beyond the channel count
    // can have an entry too. A second call for the same pin replaces all three values.
    changeScriptAndLive ([&] (Script& s) { s.pinOverrides[{ isInput != 0, pin }] = { toString (label), flags, arrangementType }; });
}

TP_EXPORT void tp_setAnswersPinProperties (int answers)
{
    changeScriptAndLive ([&] (Script& s) { s.answersPins = answers != 0; });
}

TP_EXPORT void tp_setSpeakerArrangementAnswer (int answer)
{
    changeScriptAndLive ([&] (Script& s) { s.speakerArrangementAnswer = answer; });
}

TP_EXPORT void tp_setReportedSpeakerArrangement (int enabled, int inputType, int outputType)
{
    changeScriptAndLive ([&] (Script& s)
    {
        s.reportsArrangement = enabled != 0;
        s.reportedInputType = inputType;
        s.reportedOutputType = outputType;
    });
}

TP_EXPORT int tp_getLastSpeakerArrangement (int isInput, TestPluginSpeakerArrangement* out)
{
    const ScopedLock sl (registry().lock);
    auto& records = registry().records;

    // Slot 0 holds the input arrangement and slot 1 the output one, the reverse of what using
    // isInput as an index would give.
    if (out != nullptr)
        *out = records.lastArrangement[isInput != 0 ? 0 : 1];

    return records.arrangementCount;
}

//============================================================================== editor
TP_EXPORT void tp_setEditorRect (int top, int left, int bottom, int right)
{
    // The edges are narrowed to short, so they must lie within -32768 to 32767.
    changeScriptAndLive ([&] (Script& s) { s.editorRect = { (short) top, (short) left, (short) bottom, (short) right }; });
}

TP_EXPORT void tp_setEditorColour (int rgb)
{
    // Taken again inside changeScriptAndLive, which needs a recursive lock. Holding it here keeps
    // the set of live effects the same until the repaint is done.
    const ScopedLock sl (registry().lock);
    changeScriptAndLive ([&] (Script& s) { s.editorColour = rgb & 0xffffff; });

    // Repainting comes after the configs have changed, so that it picks up the new colour.
    for (auto* effect : registry().live)
        effect->repaintEditor();
}

TP_EXPORT void tp_setEditorResizeAfterOpen (int width, int height)
{
    changeScriptAndLive ([&] (Script& s)
    {
        s.resizeAfterOpenWidth = width;
        s.resizeAfterOpenHeight = height;
    });
}

TP_EXPORT long long tp_resizeEditor (int effectId, int width, int height)
{
    // Uses findEffect rather than withEffect because resizing asks the host for a new window size,
    // which must not happen under the lock.
    auto* effect = findEffect (effectId);
    return effect != nullptr ? (long long) effect->resizeEditor (width, height) : 0;
}

TP_EXPORT int tp_getEditorInfo (int effectId, TestPluginEditorInfo* out)
{
    return withEffect (effectId, 0, [&] (TestEffect& e)
    {
        if (out != nullptr)
            e.fillEditorInfo (*out);

        return 1;
    });
}

TP_EXPORT int tp_isEditorDisplayOpen (void)        { return EditorWindow::isDisplayOpen() ? 1 : 0; }

//============================================================================== latency and tail
TP_EXPORT void tp_setLatency (int samples)         { changeScriptAndLive ([&] (Script& s) { s.latency = samples; }); }

TP_EXPORT long long tp_setLatencyAndNotify (int effectId, int samples)
{
    // Changes this one effect and leaves the script alone, so later effects still start with the
    // scripted latency. The pointer is passed out so that the report below runs after the lock is
    // released.
    auto* effect = withEffect (effectId, (TestEffect*) nullptr, [&] (TestEffect& e)
    {
        e.config.latency = samples;
        e.syncEffectRecord();
        return &e;
    });

    // The record is already synchronised here, so a host that reads the delay in response to the
    // report sees the new value. A result of 0 can mean that no such effect exists or that the
    // host answered 0.
    return effect != nullptr ? (long long) effect->sendReport ({ TP_REPORT_IO_CHANGED, 0, 0.0f }) : 0;
}

TP_EXPORT void tp_setTailSize (long long samples)  { changeScriptAndLive ([&] (Script& s) { s.tailSize = samples; }); }

//============================================================================== processing
TP_EXPORT void tp_setGain (float gain)             { changeScriptAndLive ([&] (Script& s) { s.gain = gain; }); }
TP_EXPORT void tp_setDcOffset (float offset)       { changeScriptAndLive ([&] (Script& s) { s.dcOffset = offset; }); }

TP_EXPORT void tp_setTimeRequestInProcess (int enabled, int flagsMask)
{
    changeScriptAndLive ([&] (Script& s)
    {
        s.timeInProcess = enabled != 0;
        s.timeFlags = flagsMask;
    });
}

TP_EXPORT int tp_getLastBlock (TestPluginBlockInfo* info)
{
    const ScopedLock sl (registry().lock);

    if (info != nullptr)
        *info = registry().records.lastBlock;

    return registry().records.blockCount;
}

TP_EXPORT int tp_getLastBlockInput (int channel, double* samples, int maxSamples)
{
    const ScopedLock sl (registry().lock);
    auto& inputs = registry().records.lastInputs;

    if (! hasIndex (inputs, channel) || samples == nullptr)
        return 0;

    auto& recorded = inputs[(size_t) channel];
    // Clamping maxSamples at 0 keeps the end iterator from landing before the beginning. With 64
    // recorded samples, a maxSamples of 10 gives 10, 500 gives 64 and -5 gives 0.
    const auto n = std::min ((int) recorded.size(), std::max (0, maxSamples));
    std::copy (recorded.begin(), recorded.begin() + n, samples);
    return n;
}

TP_EXPORT int tp_getMidiEventCount (void)
{
    const ScopedLock sl (registry().lock);
    // The count can exceed the number of stored events, which stops at TP_MAX_MIDI_EVENTS. A loop
    // over the events should therefore end when tp_getMidiEvent returns 0.
    return registry().records.midiCount;
}

TP_EXPORT int tp_getMidiEvent (int i, TestPluginMidiEvent* out)
{
    const ScopedLock sl (registry().lock);
    auto& events = registry().records.midiEvents;

    if (! hasIndex (events, i))
        return 0;

    if (out != nullptr)
        *out = events[(size_t) i];

    return 1;
}

//============================================================================== reports to the host
TP_EXPORT long long tp_sendReport (int effectId, int kind, int index, float value)
{
    auto* effect = findEffect (effectId);
    return effect != nullptr ? (long long) effect->sendReport ({ kind, index, value }) : 0;
}

TP_EXPORT long long tp_callHost (int effectId, int opcode, int index, long long value, void* ptr, float opt)
{
    auto* effect = findEffect (effectId);
    return effect != nullptr ? (long long) effect->callHost (opcode, index, (VstIntPtr) value, ptr, opt) : 0;
}

TP_EXPORT int tp_requestTimeInfo (int effectId, int flagsMask, TestPluginTimeInfo* out)
{
    auto* effect = findEffect (effectId);
    return effect != nullptr ? effect->requestTimeInfo (flagsMask, 0, out) : 0;
}

TP_EXPORT int tp_getLastTimeInfo (TestPluginTimeInfo* out)
{
    const ScopedLock sl (registry().lock);

    if (out != nullptr)
        *out = registry().records.lastTime;

    return registry().records.timeCount;
}

TP_EXPORT void tp_addTriggeredReport (int trigger, int kind, int index, float value, int times)
{
    const ScopedLock sl (registry().lock);
    // A negative times becomes 0, which means no limit. Appending keeps the order in which reports
    // were added, the order they fire in.
    registry().triggers.push_back ({ trigger, { kind, index, value }, std::max (0, times) });
}

TP_EXPORT void tp_clearTriggeredReports (void)
{
    const ScopedLock sl (registry().lock);
    registry().triggers.clear();
}

//============================================================================== live effects
TP_EXPORT int tp_getLiveEffectCount (void)
{
    const ScopedLock sl (registry().lock);
    return (int) registry().live.size();
}

TP_EXPORT int tp_getLiveEffectId (int i)
{
    const ScopedLock sl (registry().lock);
    // Here i is a position in the live list, not an effect id. Ids start at 1, so 0 clearly means
    // that there is no such entry.
    return hasIndex (registry().live, i) ? registry().live[(size_t) i]->id : 0;
}

TP_EXPORT int tp_getLatestEffectId (void)
{
    auto* effect = findEffect (0);
    return effect != nullptr ? effect->id : 0;
}

TP_EXPORT int tp_getCreatedEffectCount (void)
{
    const ScopedLock sl (registry().lock);
    // nextId is the id the next effect will get: after three creations it is 4, giving 3. It
    // counts from 1 again once tp_reset finds no live effect.
    return registry().nextId - 1;
}

TP_EXPORT void* tp_getEffect (int effectId)
{
    // The pointer refers to a record that belongs to the effect, so it must not be used after the
    // effect is freed.
    auto* effect = findEffect (effectId);
    return effect != nullptr ? effect->getAEffect() : nullptr;
}

TP_EXPORT int tp_getEffectState (int effectId, TestPluginEffectState* out)
{
    return withEffect (effectId, 0, [&] (TestEffect& e)
    {
        if (out != nullptr)
            e.fillState (*out);

        return 1;
    });
}

TP_EXPORT float tp_getParameterValue (int effectId, int index)
{
    // An unknown effect gives 0.0, which cannot be told apart from a parameter that is at 0.
    return withEffect (effectId, 0.0f, [&] (TestEffect& e) { return e.getValue (index); });
}

TP_EXPORT void tp_setParameterValue (int effectId, int index, float value)
{
    // The callable returns a dummy 0 because withEffect has to return a value of the fallback's
    // type.
    withEffect (effectId, 0, [&] (TestEffect& e) { e.setValue (index, value); return 0; });
}

TP_EXPORT int tp_getProgramNameOf (int effectId, int program, char* dest, int capacity)
{
    return withEffect (effectId, -1, [&] (TestEffect& e)
    {
        // Gives the same -1 as a missing effect, so a caller cannot tell the two apart.
        if (! hasIndex (e.programs, program))
            return -1;

        auto& name = e.programs[(size_t) program].name;

        if (dest != nullptr && capacity > 0)
        {
            // One byte is reserved for the terminating zero. For "Default" and a capacity of 4,
            // "Def" and a zero are written and 7 is returned; a result of capacity or more means
            // the name was cut.
            const auto n = std::min (name.size(), (size_t) capacity - 1);
            std::memcpy (dest, name.data(), n);
            dest[n] = 0;
        }

        return (int) name.size();
    });
}

TP_EXPORT int tp_getCurrentChunk (int effectId, int which, void* dest, int capacity)
{
    return withEffect (effectId, -1, [&] (TestEffect& e)
    {
        const auto w = whichChunk (which);
        // Looks at the effect's own config, not the script, and prefers a scripted chunk to the
        // effect's own serialisation, as effGetChunk does. Null dest with capacity 0 just asks for
        // the size.
        return copyBytes (e.config.hasScriptedChunk[w] ? e.config.scriptedChunk[w] : e.makeChunk (w), dest, capacity);
    });
}

//============================================================================== log
TP_EXPORT void tp_setLogCategory (int category, int enabled)   { registry().log.setCategory (category, enabled != 0); }
// The log functions do not take the registry lock, so guarding against concurrent use is left to
// the log itself.
TP_EXPORT void tp_clearLog (void)                              { registry().log.clear(); }
TP_EXPORT int  tp_getLogLineCount (void)                       { return registry().log.getNumLines(); }
TP_EXPORT int  tp_getLogLine (int i, char* dest, int capacity) { return registry().log.getLine (i, dest, capacity); }
TP_EXPORT int  tp_getLog (char* dest, int capacity, int clear) { return registry().log.getText (dest, capacity, clear != 0); }
