#pragma once

#include "HostObject.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <utility>
#include <vector>

namespace vst3harness
{

/** The changes of one parameter within a block: points of sample offset and value. */
class ParamValueQueue final : public HostObject<Steinberg::Vst::IParamValueQueue>
{
public:
    struct Point
    {
        Steinberg::int32 sampleOffset;
        Steinberg::Vst::ParamValue value;
    };

    explicit ParamValueQueue (Steinberg::Vst::ParamID id);

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
    Steinberg::int32 PLUGIN_API getPointCount() override;
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override;

    const std::vector<Point>& getPoints() const noexcept    { return points; }

private:
    const Steinberg::Vst::ParamID id;
    std::vector<Point> points;
};

/** A block's parameter changes, one queue per parameter. The harness fills one for the
    plug-in's input and hands an empty one over for what the plug-in reports back.
    Not thread-safe: it belongs to the thread that processes.
*/
class ParameterChanges final : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    /** Adds one point to the parameter's queue, creating the queue when needed. */
    void addChange (Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);

    /** The queue of a parameter, or nullptr when the block holds no change of it. */
    const ParamValueQueue* findQueue (Steinberg::Vst::ParamID id) const;

    /** The last value given to the parameter in this block, if any. */
    bool getLastValue (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue& value) const;

    void clear();

private:
    std::vector<Steinberg::IPtr<ParamValueQueue>> queues;
};

} // namespace vst3harness
