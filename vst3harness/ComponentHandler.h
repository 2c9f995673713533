#pragma once

#include "HostObject.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace vst3harness
{

/** The controller's way back to the host: it records every edit and restart request,
    in the order they arrive.

    JUCE's wrapper calls some of these from its own message thread on Linux, so the
    records are guarded and a test can wait for a record that is on its way.
*/
class ComponentHandler final : public HostObject<Steinberg::Vst::IComponentHandler,
                                                 Steinberg::Vst::IComponentHandler2>
{
public:
    struct Edit
    {
        enum class Kind { begin, perform, end };

        Kind kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;   // performEdit only, 0 otherwise

        bool operator== (const Edit& other) const
        {
            return kind == other.kind && id == other.id && value == other.value;
        }
    };

    // IComponentHandler
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    // IComponentHandler2
    Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString name) override;
    Steinberg::tresult PLUGIN_API startGroupEdit() override;
    Steinberg::tresult PLUGIN_API finishGroupEdit() override;

    struct Records
    {
        std::vector<Edit> edits;
        std::vector<Steinberg::int32> restartFlags;
        int numDirtyCalls = 0;
        bool dirty = false;
        int numOpenEditorRequests = 0;
        int groupEditDepth = 0;

        /** All restart flags received, or-ed together. */
        Steinberg::int32 getCombinedRestartFlags() const;
    };

    /** A copy of everything recorded so far. */
    Records getRecords() const;

    std::vector<Edit> getEdits() const                  { return getRecords().edits; }
    std::vector<Steinberg::int32> getRestartFlags() const { return getRecords().restartFlags; }
    Steinberg::int32 getCombinedRestartFlags() const    { return getRecords().getCombinedRestartFlags(); }

    /** Forgets everything recorded so far. */
    void clear();

    /** Waits until the records satisfy the condition or the time runs out, and returns
        whether they do. The condition must not call back into this handler.
    */
    bool waitUntil (const std::function<bool (const Records&)>& condition,
                    std::chrono::milliseconds timeout) const;

private:
    template <typename Change>
    Steinberg::tresult record (Change&& change);

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    Records records;
};

} // namespace vst3harness
