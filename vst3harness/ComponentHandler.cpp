#include "ComponentHandler.h"

#include <numeric>

namespace vst3harness
{

using namespace Steinberg;

template <typename Change>
tresult ComponentHandler::record (Change&& change)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        change();
    }

    changed.notify_all();
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::beginEdit (Vst::ParamID id)
{
    return record ([&] { records.edits.push_back ({ Edit::Kind::begin, id, 0.0 }); });
}

tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    return record ([&] { records.edits.push_back ({ Edit::Kind::perform, id, valueNormalized }); });
}

tresult PLUGIN_API ComponentHandler::endEdit (Vst::ParamID id)
{
    return record ([&] { records.edits.push_back ({ Edit::Kind::end, id, 0.0 }); });
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    return record ([&] { records.restartFlags.push_back (flags); });
}

tresult PLUGIN_API ComponentHandler::setDirty (TBool state)
{
    return record ([&] { ++records.numDirtyCalls; records.dirty = (state != 0); });
}

tresult PLUGIN_API ComponentHandler::requestOpenEditor (FIDString)
{
    return record ([&] { ++records.numOpenEditorRequests; });
}

tresult PLUGIN_API ComponentHandler::startGroupEdit()
{
    return record ([&] { ++records.groupEditDepth; });
}

tresult PLUGIN_API ComponentHandler::finishGroupEdit()
{
    return record ([&] { --records.groupEditDepth; });
}

int32 ComponentHandler::Records::getCombinedRestartFlags() const
{
    return std::accumulate (restartFlags.begin(), restartFlags.end(), (int32) 0,
                            [] (int32 all, int32 flags) { return all | flags; });
}

ComponentHandler::Records ComponentHandler::getRecords() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return records;
}

void ComponentHandler::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    records = {};
}

bool ComponentHandler::waitUntil (const std::function<bool (const Records&)>& condition,
                                  std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, timeout, [&] { return condition (records); });
}

} // namespace vst3harness
