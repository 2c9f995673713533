#include "ParameterChanges.h"

#include <algorithm>

namespace vst3harness
{

using namespace Steinberg;

ParamValueQueue::ParamValueQueue (Vst::ParamID paramId)
    : id (paramId)
{
}

Vst::ParamID PLUGIN_API ParamValueQueue::getParameterId()
{
    return id;
}

int32 PLUGIN_API ParamValueQueue::getPointCount()
{
    return (int32) points.size();
}

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kResultFalse;

    sampleOffset = points[(size_t) index].sampleOffset;
    value = points[(size_t) index].value;
    return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points stay ordered by offset; a point at an offset already taken replaces it.
    const auto later = std::lower_bound (points.begin(), points.end(), sampleOffset,
                                         [] (const Point& p, int32 offset) { return p.sampleOffset < offset; });

    if (later != points.end() && later->sampleOffset == sampleOffset)
        later->value = value;
    else
        points.insert (later, { sampleOffset, value });

    const auto placed = std::find_if (points.begin(), points.end(),
                                      [sampleOffset] (const Point& p) { return p.sampleOffset == sampleOffset; });
    index = (int32) std::distance (points.begin(), placed);
    return kResultTrue;
}

//==============================================================================
int32 PLUGIN_API ParameterChanges::getParameterCount()
{
    return (int32) queues.size();
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;

    return queues[(size_t) index];
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->getParameterId() == id)
        {
            index = (int32) i;
            return queues[i];
        }
    }

    queues.push_back (makeHostObject<ParamValueQueue> (id));
    index = (int32) queues.size() - 1;
    return queues.back();
}

void ParameterChanges::addChange (Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value)
{
    int32 queueIndex = 0, pointIndex = 0;
    addParameterData (id, queueIndex)->addPoint (sampleOffset, value, pointIndex);
}

const ParamValueQueue* ParameterChanges::findQueue (Vst::ParamID id) const
{
    for (auto& queue : queues)
        if (queue->getParameterId() == id)
            return queue;

    return nullptr;
}

bool ParameterChanges::getLastValue (Vst::ParamID id, Vst::ParamValue& value) const
{
    const auto* queue = findQueue (id);

    if (queue == nullptr || queue->getPoints().empty())
        return false;

    value = queue->getPoints().back().value;
    return true;
}

void ParameterChanges::clear()
{
    queues.clear();
}

} // namespace vst3harness
