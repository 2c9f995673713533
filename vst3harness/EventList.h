#pragma once

#include "HostObject.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <vector>

namespace vst3harness
{

/** A block's events (MIDI notes and the like), in the order they were added.
    Not thread-safe: it belongs to the thread that processes.
*/
class EventList final : public HostObject<Steinberg::Vst::IEventList>
{
public:
    Steinberg::int32 PLUGIN_API getEventCount() override;
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override;

    /** Adds a note-on; channel counts from 0, velocity from 0 to 1. */
    void addNoteOn (Steinberg::int32 sampleOffset, Steinberg::int16 channel, Steinberg::int16 pitch,
                    float velocity, Steinberg::int32 noteId = -1);
    void addNoteOff (Steinberg::int32 sampleOffset, Steinberg::int16 channel, Steinberg::int16 pitch,
                     float velocity = 0.0f, Steinberg::int32 noteId = -1);

    const std::vector<Steinberg::Vst::Event>& getEvents() const noexcept    { return events; }
    void clear()                                                            { events.clear(); }

private:
    std::vector<Steinberg::Vst::Event> events;
};

} // namespace vst3harness
