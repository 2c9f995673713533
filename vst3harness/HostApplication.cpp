#include "HostApplication.h"

#include "Messages.h"
#include "Strings.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <algorithm>

namespace vst3harness
{

using namespace Steinberg;

HostApplication::HostApplication (std::string hostName)
    : name (std::move (hostName)),
      supportedPlugInterfaces {
          // What this host calls on a plug-in besides the mandatory interfaces.
          Vst::IComponent::iid,
          Vst::IAudioProcessor::iid,
          Vst::IEditController::iid,
          Vst::IConnectionPoint::iid,
          Vst::IUnitInfo::iid,
          Vst::IProcessContextRequirements::iid
      }
{
}

tresult PLUGIN_API HostApplication::getName (Vst::String128 result)
{
    copyToUtf16 (name, result, 128);
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID cid, TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    *obj = nullptr;

    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;

    // The class IDs a plug-in asks for here are the interface IDs themselves.
    const auto create = [&] (auto object)
    {
        const auto result = object->queryInterface (iid, obj);
        return result == kResultOk ? kResultTrue : result;
    };

    if (FUnknownPrivate::iidEqual (cid, Vst::IMessage::iid))
    {
        ++numMessagesCreated;
        return create (makeHostObject<Message>());
    }

    if (FUnknownPrivate::iidEqual (cid, Vst::IAttributeList::iid))
        return create (makeHostObject<AttributeList>());

    return kResultFalse;
}

tresult PLUGIN_API HostApplication::isPlugInterfaceSupported (const TUID iid)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto isRequested = [iid] (const FUID& supported) { return FUnknownPrivate::iidEqual (iid, supported.toTUID()); };

    return std::any_of (supportedPlugInterfaces.begin(), supportedPlugInterfaces.end(), isRequested)
             ? kResultTrue : kResultFalse;
}

void HostApplication::addSupportedPlugInterface (const TUID iid)
{
    const std::lock_guard<std::mutex> guard (lock);
    supportedPlugInterfaces.push_back (FUID::fromTUID (iid));
}

} // namespace vst3harness
