// The interface IDs of the editor interfaces, which the SDK's own ID files leave out,
// and of IRemapParamID, which is newer than the SDK inside JUCE (declared with the
// corrected VST3 wrapper, vst3/RemapParamID.h). The component, controller, processing
// and base IDs come from the SDK's vstinitiids.cpp and coreiids.cpp, compiled into
// this library.

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "RemapParamID.h"

namespace Steinberg
{
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (IPlugViewContentScaleSupport)
DEF_CLASS_IID (Vst::IRemapParamID)

namespace Linux
{
DEF_CLASS_IID (IEventHandler)
DEF_CLASS_IID (ITimerHandler)
DEF_CLASS_IID (IRunLoop)
} // namespace Linux
} // namespace Steinberg
