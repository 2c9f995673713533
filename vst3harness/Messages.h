#pragma once

#include "HostObject.h"

#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace vst3harness
{

/** The attribute list a plug-in fills in a message (and reads from one). */
class AttributeList final : public HostObject<Steinberg::Vst::IAttributeList>
{
public:
    using Value = std::variant<Steinberg::int64, double, std::u16string, std::vector<std::uint8_t>>;

    Steinberg::tresult PLUGIN_API setInt (AttrID id, Steinberg::int64 value) override;
    Steinberg::tresult PLUGIN_API getInt (AttrID id, Steinberg::int64& value) override;
    Steinberg::tresult PLUGIN_API setFloat (AttrID id, double value) override;
    Steinberg::tresult PLUGIN_API getFloat (AttrID id, double& value) override;
    Steinberg::tresult PLUGIN_API setString (AttrID id, const Steinberg::Vst::TChar* string) override;
    Steinberg::tresult PLUGIN_API getString (AttrID id, Steinberg::Vst::TChar* string, Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API setBinary (AttrID id, const void* data, Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API getBinary (AttrID id, const void*& data, Steinberg::uint32& sizeInBytes) override;

    bool contains (const std::string& id) const;

private:
    template <typename T>
    const T* find (AttrID id) const;

    void store (AttrID id, Value value);

    mutable std::mutex lock;
    std::map<std::string, Value> values;
};

/** A message between a plug-in's component and its controller, created for the
    plug-in through IHostApplication::createInstance.
*/
class Message final : public HostObject<Steinberg::Vst::IMessage>
{
public:
    Message();

    Steinberg::FIDString PLUGIN_API getMessageID() override;
    void PLUGIN_API setMessageID (Steinberg::FIDString id) override;
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override;

private:
    std::string messageId;
    Steinberg::IPtr<AttributeList> attributes;
};

/** A host-side connection point that passes messages on to another one, the way hosts
    that keep component and controller apart connect them. A plug-in that reaches
    through the connection for its peer's interfaces gets only IConnectionPoint here.
*/
class ConnectionProxy final : public HostObject<Steinberg::Vst::IConnectionPoint>
{
public:
    explicit ConnectionProxy (Steinberg::Vst::IConnectionPoint* sourceToWatch);

    /** Connects the watched source to destination through this proxy. */
    Steinberg::tresult connectTo (Steinberg::Vst::IConnectionPoint* destination);
    Steinberg::tresult disconnectFromDestination();

    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

    int getNumMessagesPassed() const noexcept     { return numMessagesPassed; }

private:
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> source, destination;
    std::atomic<int> numMessagesPassed { 0 };
};

} // namespace vst3harness
