/*
    Steinberg::Vst::IRemapParamID, with which the edit controller of a plug-in that
    replaces another tells the host which of its parameter IDs takes the place of each
    of the replaced plug-in's (so that the host can move automation across). It came
    with VST SDK 3.7.11, after the SDK inside JUCE 7.0.5 (3.7.2); declared here from its
    documentation:

    - getCompatibleParamID (pluginToReplaceUID, oldParamID, newParamID): for the class
      ID of the plug-in replaced and one of its parameter IDs (a VST 2 plug-in's: its
      parameter index), kResultTrue with the ID that replaces it, kResultFalse when
      there is none; called on the UI thread.
    - kParamIDMappingChanged (1 << 11 in RestartFlags): raised by the controller during
      setState or setComponentState when it finds that the state belonged to the
      plug-in it replaces, after which the host asks getCompatibleParamID.

    Included by the corrected VST3 wrapper, which defines the interface ID (DEF_CLASS_IID),
    and by the VST3 harness, whose InterfaceIds.cpp does.
*/

#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace Steinberg::Vst
{

class IRemapParamID : public FUnknown
{
public:
    virtual tresult PLUGIN_API getCompatibleParamID (const TUID pluginToReplaceUID, ParamID oldParamID,
                                                     ParamID& newParamID) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID (IRemapParamID, 0x2B88021E, 0x6286B646, 0xB49DF76A, 0x5663061C)

/** The restart flag of RestartFlags that asks the host to remap parameter IDs. */
constexpr int32 kParamIDMappingChanged = 1 << 11;

} // namespace Steinberg::Vst
