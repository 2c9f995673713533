#pragma once

/** The VST 2.4 opcodes by their documented names and numbers, for the test plug-in, its
    self-tests and the suites that look for them in what a plug-in was sent. They stand
    apart from the VST 2 header's enumerators so that a log shows which numbers a host
    really sends, and tests that compare logged numbers need no VST 2 header.
*/
namespace vst2opcodes
{
// Effect (dispatcher) opcodes.
constexpr int effOpen                   = 0;
constexpr int effClose                  = 1;
constexpr int effSetProgram             = 2;
constexpr int effGetProgram             = 3;
constexpr int effSetProgramName         = 4;
constexpr int effGetProgramName         = 5;
constexpr int effGetParamLabel          = 6;
constexpr int effGetParamDisplay        = 7;
constexpr int effGetParamName           = 8;
constexpr int effSetSampleRate          = 10;
constexpr int effSetBlockSize           = 11;
constexpr int effMainsChanged           = 12;
constexpr int effEditGetRect            = 13;
constexpr int effEditOpen               = 14;
constexpr int effEditClose              = 15;
constexpr int effEditIdle               = 19;
constexpr int effIdentify               = 22;
constexpr int effGetChunk               = 23;
constexpr int effSetChunk               = 24;
constexpr int effProcessEvents          = 25;
constexpr int effCanBeAutomated         = 26;
constexpr int effString2Parameter       = 27;
constexpr int effGetProgramNameIndexed  = 29;
constexpr int effGetInputProperties     = 33;
constexpr int effGetOutputProperties    = 34;
constexpr int effGetPlugCategory        = 35;
constexpr int effSetSpeakerArrangement  = 42;
constexpr int effSetBypass              = 44;
constexpr int effGetEffectName          = 45;
constexpr int effGetVendorString        = 47;
constexpr int effGetProductString       = 48;
constexpr int effGetVendorVersion       = 49;
constexpr int effCanDo                  = 51;
constexpr int effGetTailSize            = 52;
constexpr int effIdle                   = 53;
constexpr int effGetParameterProperties = 56;
constexpr int effGetVstVersion          = 58;
constexpr int effBeginSetProgram        = 67;
constexpr int effEndSetProgram          = 68;
constexpr int effGetSpeakerArrangement  = 69;
constexpr int effStartProcess           = 71;
constexpr int effStopProcess            = 72;
constexpr int effSetProcessPrecision    = 77;

// Host (audioMaster) opcodes.
constexpr int audioMasterAutomate      = 0;
constexpr int audioMasterVersion       = 1;
constexpr int audioMasterIdle          = 3;
constexpr int audioMasterGetTime       = 7;
constexpr int audioMasterProcessEvents = 8;
constexpr int audioMasterIOChanged     = 13;
constexpr int audioMasterSizeWindow    = 15;
constexpr int audioMasterGetSampleRate = 16;
constexpr int audioMasterGetBlockSize  = 17;
constexpr int audioMasterCanDo         = 37;
constexpr int audioMasterUpdateDisplay = 42;
constexpr int audioMasterBeginEdit     = 43;
constexpr int audioMasterEndEdit       = 44;
} // namespace vst2opcodes
