#include "EventList.h"

namespace vst3harness
{

using namespace Steinberg;

int32 PLUGIN_API EventList::getEventCount()
{
    return (int32) events.size();
}

tresult PLUGIN_API EventList::getEvent (int32 index, Vst::Event& e)
{
    if (index < 0 || index >= getEventCount())
        return kResultFalse;

    e = events[(size_t) index];
    return kResultTrue;
}

tresult PLUGIN_API EventList::addEvent (Vst::Event& e)
{
    events.push_back (e);
    return kResultTrue;
}

void EventList::addNoteOn (int32 sampleOffset, int16 channel, int16 pitch, float velocity, int32 noteId)
{
    Vst::Event e {};
    e.type = Vst::Event::kNoteOnEvent;
    e.sampleOffset = sampleOffset;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.noteId = noteId;
    events.push_back (e);
}

void EventList::addNoteOff (int32 sampleOffset, int16 channel, int16 pitch, float velocity, int32 noteId)
{
    Vst::Event e {};
    e.type = Vst::Event::kNoteOffEvent;
    e.sampleOffset = sampleOffset;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = noteId;
    events.push_back (e);
}

} // namespace vst3harness
