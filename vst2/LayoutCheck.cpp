// Compile-time check of the VST 2 interface that JUCE and our plug-ins are built
// against: structure layouts and the values that FST does not know. The figures are
// those of the published VST 2.4 interface on a 64-bit platform.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstddef>

#ifndef ADAPTER_VST2_HEADER_CORRECTED
 #error "The uncorrected VST 2 header was included"
#endif

static_assert (sizeof (void*) == 8, "the layouts below are those of a 64-bit platform");

#define CHECK_OFFSET(type, field, offset) \
    static_assert (offsetof (type, field) == (offset), #type "::" #field " is not at " #offset)

static_assert (sizeof (AEffect) == 192);
CHECK_OFFSET (AEffect, magic, 0);
CHECK_OFFSET (AEffect, dispatcher, 8);
CHECK_OFFSET (AEffect, setParameter, 24);
CHECK_OFFSET (AEffect, getParameter, 32);
CHECK_OFFSET (AEffect, numPrograms, 40);
CHECK_OFFSET (AEffect, numParams, 44);
CHECK_OFFSET (AEffect, numInputs, 48);
CHECK_OFFSET (AEffect, numOutputs, 52);
CHECK_OFFSET (AEffect, flags, 56);
CHECK_OFFSET (AEffect, initialDelay, 80);
CHECK_OFFSET (AEffect, object, 96);
CHECK_OFFSET (AEffect, uniqueID, 112);
CHECK_OFFSET (AEffect, version, 116);
CHECK_OFFSET (AEffect, processReplacing, 120);
CHECK_OFFSET (AEffect, processDoubleReplacing, 128);
static_assert (sizeof (AEffect::flags) == 4);

static_assert (sizeof (VstTimeInfo) == 88);
CHECK_OFFSET (VstTimeInfo, samplePos, 0);
CHECK_OFFSET (VstTimeInfo, tempo, 32);
CHECK_OFFSET (VstTimeInfo, cycleEndPos, 56);
CHECK_OFFSET (VstTimeInfo, timeSigNumerator, 64);
CHECK_OFFSET (VstTimeInfo, timeSigDenominator, 68);
CHECK_OFFSET (VstTimeInfo, smpteOffset, 72);
CHECK_OFFSET (VstTimeInfo, smpteFrameRate, 76);
CHECK_OFFSET (VstTimeInfo, samplesToNextClock, 80);
CHECK_OFFSET (VstTimeInfo, flags, 84);

static_assert (sizeof (VstSpeakerProperties) == 112);
CHECK_OFFSET (VstSpeakerProperties, azimuth, 0);
CHECK_OFFSET (VstSpeakerProperties, name, 16);
CHECK_OFFSET (VstSpeakerProperties, type, 80);

static_assert (sizeof (VstSpeakerArrangement) == 8 + 8 * sizeof (VstSpeakerProperties));
CHECK_OFFSET (VstSpeakerArrangement, numChannels, 4);
CHECK_OFFSET (VstSpeakerArrangement, speakers, 8);

static_assert (sizeof (VstPinProperties) == 128);
CHECK_OFFSET (VstPinProperties, label, 0);
CHECK_OFFSET (VstPinProperties, flags, 64);
CHECK_OFFSET (VstPinProperties, arrangementType, 68);
CHECK_OFFSET (VstPinProperties, shortLabel, 72);

static_assert (sizeof (ERect) == 8);
CHECK_OFFSET (ERect, top, 0);
CHECK_OFFSET (ERect, left, 2);
CHECK_OFFSET (ERect, bottom, 4);
CHECK_OFFSET (ERect, right, 6);

static_assert (sizeof (VstEvents) == 32);
CHECK_OFFSET (VstEvents, numEvents, 0);
CHECK_OFFSET (VstEvents, events, 16);

static_assert (sizeof (VstMidiEvent) == 32);
CHECK_OFFSET (VstMidiEvent, deltaFrames, 8);
CHECK_OFFSET (VstMidiEvent, noteLength, 12 + 4);
CHECK_OFFSET (VstMidiEvent, midiData, 24);
CHECK_OFFSET (VstMidiEvent, noteOffVelocity, 29);

static_assert (sizeof (VstMidiSysexEvent) == 48);
CHECK_OFFSET (VstMidiSysexEvent, sysexDump, 32);

// The values below are written as the documented numbers, not taken from a table,
// so a wrong row in Vst2Values.txt shows here too.
static_assert (audioMasterIdle == 3 && audioMasterIOChanged == 13 && audioMasterUpdateDisplay == 42);
static_assert (audioMasterBeginEdit == 43 && audioMasterEndEdit == 44 && audioMasterGetTime == 7);
static_assert (effGetParamName == 8 && effEditGetRect == 13 && effGetChunk == 23 && effSetChunk == 24);
static_assert (effSetBypass == 44 && effGetTailSize == 52 && effIdle == 53);
static_assert (effBeginSetProgram == 67 && effEndSetProgram == 68);
static_assert (effGetNumMidiInputChannels == 78 && effGetNumMidiOutputChannels == 79);
static_assert (kVstPinIsActive == 1 && kVstPinIsStereo == 2 && kVstPinUseSpeaker == 4);
static_assert (kSpeakerC == 3 && kSpeakerLfe == 4 && kSpeakerArr51 == 15 && kSpeakerArr71Cine == 22);
static_assert (kVstAutomationWriting == 64 && kVstAutomationReading == 128);
static_assert (kVstSmpte24fps == 0 && kVstSmpte30fps == 3 && kVstSmpte60fps == 13);
static_assert (effFlagsHasEditor == 1 && effFlagsCanReplacing == 16 && effFlagsProgramChunks == 32);
static_assert (kEffectMagic == 0x56737450);
