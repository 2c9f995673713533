#pragma once

#include "HostObject.h"

#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstpluginterfacesupport.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace vst3harness
{

/** The host context handed to the factory, the component and the controller.

    It creates messages and attribute lists for the plug-in and tells it which of the
    plug-in's own interfaces this host makes use of.
*/
class HostApplication final : public HostObject<Steinberg::Vst::IHostApplication,
                                                Steinberg::Vst::IPlugInterfaceSupport>
{
public:
    explicit HostApplication (std::string hostName = "Vst3 Harness");

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

    Steinberg::tresult PLUGIN_API isPlugInterfaceSupported (const Steinberg::TUID iid) override;

    /** Adds a plug-in interface to those the host reports as used, for instance the
        editor interfaces once a host frame exists.
    */
    void addSupportedPlugInterface (const Steinberg::TUID iid);

    int getNumMessagesCreated() const noexcept          { return numMessagesCreated; }

private:
    const std::string name;
    std::mutex lock;
    std::vector<Steinberg::FUID> supportedPlugInterfaces;
    std::atomic<int> numMessagesCreated { 0 };
};

} // namespace vst3harness
