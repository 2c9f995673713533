#include "Messages.h"

#include <cstring>

namespace vst3harness
{

using namespace Steinberg;

//==============================================================================
void AttributeList::store (AttrID id, Value value)
{
    if (id == nullptr)
        return;

    const std::lock_guard<std::mutex> guard (lock);
    values[id] = std::move (value);
}

template <typename T>
const T* AttributeList::find (AttrID id) const
{
    if (id == nullptr)
        return nullptr;

    const auto it = values.find (id);
    return it != values.end() ? std::get_if<T> (&it->second) : nullptr;
}

tresult PLUGIN_API AttributeList::setInt (AttrID id, int64 value)
{
    store (id, value);
    return id != nullptr ? kResultTrue : kInvalidArgument;
}

tresult PLUGIN_API AttributeList::getInt (AttrID id, int64& value)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (auto* stored = find<int64> (id))
    {
        value = *stored;
        return kResultTrue;
    }

    return kResultFalse;
}

tresult PLUGIN_API AttributeList::setFloat (AttrID id, double value)
{
    store (id, value);
    return id != nullptr ? kResultTrue : kInvalidArgument;
}

tresult PLUGIN_API AttributeList::getFloat (AttrID id, double& value)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (auto* stored = find<double> (id))
    {
        value = *stored;
        return kResultTrue;
    }

    return kResultFalse;
}

tresult PLUGIN_API AttributeList::setString (AttrID id, const Vst::TChar* string)
{
    if (string == nullptr)
        return kInvalidArgument;

    store (id, std::u16string (reinterpret_cast<const char16_t*> (string)));
    return id != nullptr ? kResultTrue : kInvalidArgument;
}

tresult PLUGIN_API AttributeList::getString (AttrID id, Vst::TChar* string, uint32 sizeInBytes)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto* stored = find<std::u16string> (id);
    const auto capacity = sizeInBytes / sizeof (Vst::TChar);

    if (stored == nullptr || string == nullptr || capacity == 0)
        return kResultFalse;

    const auto length = std::min<std::size_t> (stored->size(), capacity - 1);
    std::memcpy (string, stored->data(), length * sizeof (Vst::TChar));
    string[length] = 0;
    return kResultTrue;
}

tresult PLUGIN_API AttributeList::setBinary (AttrID id, const void* data, uint32 sizeInBytes)
{
    if (data == nullptr && sizeInBytes > 0)
        return kInvalidArgument;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    store (id, std::vector<std::uint8_t> (bytes, bytes + sizeInBytes));
    return id != nullptr ? kResultTrue : kInvalidArgument;
}

tresult PLUGIN_API AttributeList::getBinary (AttrID id, const void*& data, uint32& sizeInBytes)
{
    const std::lock_guard<std::mutex> guard (lock);

    // The pointer stays valid while the attribute keeps its value, as the interface asks.
    if (auto* stored = find<std::vector<std::uint8_t>> (id))
    {
        data = stored->data();
        sizeInBytes = (uint32) stored->size();
        return kResultTrue;
    }

    return kResultFalse;
}

bool AttributeList::contains (const std::string& id) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return values.count (id) > 0;
}

//==============================================================================
Message::Message()
    : attributes (makeHostObject<AttributeList>())
{
}

FIDString PLUGIN_API Message::getMessageID()
{
    return messageId.c_str();
}

void PLUGIN_API Message::setMessageID (FIDString id)
{
    messageId = id != nullptr ? id : "";
}

Vst::IAttributeList* PLUGIN_API Message::getAttributes()
{
    return attributes;
}

//==============================================================================
ConnectionProxy::ConnectionProxy (Vst::IConnectionPoint* sourceToWatch)
    : source (sourceToWatch)
{
}

tresult ConnectionProxy::connectTo (Vst::IConnectionPoint* newDestination)
{
    if (source == nullptr || newDestination == nullptr || destination != nullptr)
        return kResultFalse;

    destination = newDestination;
    const auto result = source->connect (this);

    if (result != kResultOk)
        destination = nullptr;

    return result;
}

tresult ConnectionProxy::disconnectFromDestination()
{
    if (source == nullptr || destination == nullptr)
        return kResultFalse;

    const auto result = source->disconnect (this);
    destination = nullptr;
    return result;
}

tresult PLUGIN_API ConnectionProxy::connect (Vst::IConnectionPoint*)
{
    // Only the host connects a proxy, through connectTo().
    return kResultFalse;
}

tresult PLUGIN_API ConnectionProxy::disconnect (Vst::IConnectionPoint* other)
{
    if (other != this || destination == nullptr)
        return kResultFalse;

    destination = nullptr;
    return kResultOk;
}

tresult PLUGIN_API ConnectionProxy::notify (Vst::IMessage* message)
{
    if (destination == nullptr || message == nullptr)
        return kResultFalse;

    ++numMessagesPassed;
    return destination->notify (message);
}

} // namespace vst3harness
