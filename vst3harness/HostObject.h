#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/smartpointer.h"

#include <atomic>
#include <tuple>
#include <utility>

namespace vst3harness
{

/** Reference counting and interface lookup for the objects the host hands to a plug-in.

    Every host object lives on the heap and dies with its last reference, so a plug-in
    may keep one for as long as it likes (JUCE's factory keeps the host application,
    its controller keeps the component handler). The harness itself holds its objects
    through Steinberg::IPtr; create them with makeHostObject().

    The first interface in the list is the one that answers for FUnknown. A class that
    needs more than a fixed list can override queryExtraInterface().
*/
template <typename... Interfaces>
class HostObject : public Interfaces...
{
public:
    HostObject() = default;
    virtual ~HostObject() = default;

    HostObject (const HostObject&) = delete;
    HostObject& operator= (const HostObject&) = delete;

    Steinberg::uint32 PLUGIN_API addRef() override
    {
        return (Steinberg::uint32) ++refCount;
    }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete this;

        return (Steinberg::uint32) remaining;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requestedIid, void** obj) override
    {
        if (obj == nullptr)
            return Steinberg::kInvalidArgument;

        *obj = findInterface (requestedIid);

        if (*obj == nullptr)
            return Steinberg::kNoInterface;

        addRef();
        return Steinberg::kResultOk;
    }

    /** The number of references held, by the harness and by the plug-in. */
    int getReferenceCount() const noexcept     { return refCount.load(); }

protected:
    /** Lets a subclass answer for interfaces outside its template list. Return the
        pointer without adding a reference; queryInterface adds it.
    */
    virtual void* queryExtraInterface (const Steinberg::TUID)     { return nullptr; }

private:
    template <typename First, typename... Rest>
    void* findListedInterface (const Steinberg::TUID requestedIid)
    {
        if (Steinberg::FUnknownPrivate::iidEqual (requestedIid, First::iid))
            return static_cast<First*> (this);

        if constexpr (sizeof... (Rest) > 0)
            return findListedInterface<Rest...> (requestedIid);
        else
            return nullptr;
    }

    void* findInterface (const Steinberg::TUID requestedIid)
    {
        if (auto* listed = findListedInterface<Interfaces...> (requestedIid))
            return listed;

        if (Steinberg::FUnknownPrivate::iidEqual (requestedIid, Steinberg::FUnknown::iid))
            return static_cast<Steinberg::FUnknown*> (firstInterface());

        return queryExtraInterface (requestedIid);
    }

    auto* firstInterface()
    {
        return static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*> (this);
    }

    // Starts at zero: makeHostObject() takes the first reference.
    std::atomic<int> refCount { 0 };
};

/** Creates a host object and hands back the first reference to it. */
template <typename Object, typename... Args>
Steinberg::IPtr<Object> makeHostObject (Args&&... args)
{
    return Steinberg::IPtr<Object> (new Object (std::forward<Args> (args)...));
}

} // namespace vst3harness
