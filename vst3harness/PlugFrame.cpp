#include "PlugFrame.h"

#include "HostWindow.h"

#include <algorithm>
#include <poll.h>

namespace vst3harness
{

using namespace Steinberg;

tresult PLUGIN_API PlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;

    const auto width = newSize->getWidth(), height = newSize->getHeight();

    // A view may ask again from inside onSize: the window follows, and the view,
    // still inside its own onSize, is not called into again.
    if (resizing)
    {
        if (window != nullptr)
            window->resize (width, height);

        resizeRequests.push_back ({ width, height, kResultTrue });
        return kResultTrue;
    }

    resizing = true;

    if (window != nullptr)
        window->resize (width, height);

    // The view learns its new size in the same call. The interface lets a host skip
    // onSize when getSize already gives the new size, but JUCE's views give it
    // before they have resized themselves and rely on onSize, as hosts call it.
    view->onSize (newSize);

    resizing = false;
    resizeRequests.push_back ({ width, height, kResultTrue });
    return kResultTrue;
}

//==============================================================================
tresult PLUGIN_API PlugFrame::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;

    if (isRegistered (handler, fd))
        return kResultFalse;

    eventHandlers.push_back ({ handler, fd });
    return kResultTrue;
}

tresult PLUGIN_API PlugFrame::unregisterEventHandler (Linux::IEventHandler* handler)
{
    const auto before = eventHandlers.size();
    eventHandlers.erase (std::remove_if (eventHandlers.begin(), eventHandlers.end(),
                                         [handler] (auto& entry) { return entry.handler == handler; }),
                         eventHandlers.end());

    return eventHandlers.size() < before ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugFrame::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;

    if (isRegistered (handler))
        return kResultFalse;

    const std::chrono::milliseconds interval (milliseconds);
    timers.push_back ({ handler, interval, Clock::now() + interval });
    return kResultTrue;
}

tresult PLUGIN_API PlugFrame::unregisterTimer (Linux::ITimerHandler* handler)
{
    const auto before = timers.size();
    timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (auto& entry) { return entry.handler == handler; }),
                  timers.end());

    return timers.size() < before ? kResultTrue : kResultFalse;
}

bool PlugFrame::isRegistered (Linux::IEventHandler* handler, Linux::FileDescriptor fd) const
{
    return std::any_of (eventHandlers.begin(), eventHandlers.end(),
                        [&] (auto& entry) { return entry.handler == handler && entry.fd == fd; });
}

bool PlugFrame::isRegistered (Linux::ITimerHandler* handler) const
{
    return std::any_of (timers.begin(), timers.end(), [&] (auto& entry) { return entry.handler == handler; });
}

//==============================================================================
bool PlugFrame::runOnce (std::chrono::milliseconds maxWait)
{
    auto wait = maxWait;

    for (auto& timer : timers)
        wait = std::min (wait, std::max (std::chrono::milliseconds (0),
                                         std::chrono::duration_cast<std::chrono::milliseconds> (timer.due - Clock::now())));

    const auto handled = callReadyHandlers (wait);
    return callDueTimers() || handled;
}

bool PlugFrame::callReadyHandlers (std::chrono::milliseconds wait)
{
    std::vector<pollfd> fds;

    for (auto& entry : eventHandlers)
        fds.push_back ({ entry.fd, POLLIN, 0 });

    if (poll (fds.data(), (nfds_t) fds.size(), (int) wait.count()) <= 0)
        return false;

    // A copy: callbacks may change the registrations, and an entry that went away
    // meanwhile is not called.
    const auto entries = eventHandlers;
    bool called = false;

    for (std::size_t i = 0; i < fds.size(); ++i)
    {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || ! isRegistered (entries[i].handler, entries[i].fd))
            continue;

        entries[i].handler->onFDIsSet (entries[i].fd);
        ++numCallbacks;
        called = true;
    }

    return called;
}

bool PlugFrame::callDueTimers()
{
    const auto now = Clock::now();
    std::vector<IPtr<Linux::ITimerHandler>> due;

    for (auto& timer : timers)
    {
        if (timer.due <= now)
        {
            due.push_back (timer.handler);
            timer.due = now + timer.interval;
        }
    }

    for (auto& handler : due)
    {
        if (isRegistered (handler))
        {
            handler->onTimer();
            ++numCallbacks;
        }
    }

    return ! due.empty();
}

void PlugFrame::runFor (std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;

    for (auto now = Clock::now(); now < end; now = Clock::now())
        runOnce (std::chrono::duration_cast<std::chrono::milliseconds> (end - now));
}

bool PlugFrame::runUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;

    while (! condition())
    {
        const auto now = Clock::now();

        if (now >= end)
            return condition();

        runOnce (std::min (std::chrono::milliseconds (10), std::chrono::duration_cast<std::chrono::milliseconds> (end - now)));
    }

    return true;
}

} // namespace vst3harness
