#pragma once

#include "HostObject.h"

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <functional>
#include <vector>

namespace vst3harness
{

class HostWindow;

/** The host's side of a plug-in view on Linux: the frame the view asks to resize
    it, and the run loop (Steinberg::Linux::IRunLoop) through which the view has
    its file descriptors watched and its timers called.

    The loop runs only when the test drives it (runOnce, runFor, runUntil), on the
    test's thread, which is the host's UI thread as far as the plug-in can tell.
    Handlers may register and unregister handlers and timers from inside their
    callbacks.
*/
class PlugFrame final : public HostObject<Steinberg::IPlugFrame, Steinberg::Linux::IRunLoop>
{
public:
    PlugFrame() = default;

    /** The window the frame resizes when the view asks; nullptr for none. */
    void setWindow (HostWindow* windowToResize) noexcept   { window = windowToResize; }

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    /** Waits at most maxWait for a watched descriptor to become readable or a timer
        to fall due, and calls what is due. Returns whether anything was called.
    */
    bool runOnce (std::chrono::milliseconds maxWait);

    /** Services the loop for the whole time. */
    void runFor (std::chrono::milliseconds duration);

    /** Services the loop until the condition holds or the time runs out; returns
        the condition's last answer.
    */
    bool runUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout);

    /** Every resizeView call, in order, with what the frame answered. */
    struct ResizeRequest
    {
        int width, height;
        Steinberg::tresult answer;
    };

    const std::vector<ResizeRequest>& getResizeRequests() const noexcept   { return resizeRequests; }

    int getNumEventHandlers() const noexcept    { return (int) eventHandlers.size(); }

    /** A registered event handler, in the order of registration. */
    Steinberg::Linux::IEventHandler* getEventHandler (int index) const    { return eventHandlers.at ((size_t) index).handler.get(); }
    int getNumTimers() const noexcept           { return (int) timers.size(); }

    /** The number of callbacks made so far (descriptor and timer alike). */
    int getNumCallbacks() const noexcept        { return numCallbacks; }

private:
    using Clock = std::chrono::steady_clock;

    struct EventHandlerEntry
    {
        Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    struct TimerEntry
    {
        Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    bool callReadyHandlers (std::chrono::milliseconds wait);
    bool callDueTimers();
    bool isRegistered (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) const;
    bool isRegistered (Steinberg::Linux::ITimerHandler* handler) const;

    HostWindow* window = nullptr;
    std::vector<EventHandlerEntry> eventHandlers;
    std::vector<TimerEntry> timers;
    std::vector<ResizeRequest> resizeRequests;
    bool resizing = false;
    int numCallbacks = 0;
};

} // namespace vst3harness
