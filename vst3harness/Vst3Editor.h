#pragma once

#include "HostWindow.h"
#include "PlugFrame.h"
#include "Vst3Plugin.h"

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <memory>

namespace vst3harness
{

/** A plug-in's editor view as a Linux host shows it: created by the controller,
    given the host's frame with its run loop, embedded in a window of the host's
    (kPlatformTypeX11EmbedWindowID) and serviced by the run loop the test drives.

    Attaching and detaching may alternate as often as a host likes; destruction
    detaches, takes the frame away and releases the view.
*/
class Vst3Editor
{
public:
    /** Opens the host's window, then asks the controller for its "editor" view.
        Throws HarnessError without an X display or when the controller gives no view.
    */
    explicit Vst3Editor (Vst3Plugin& plugin);
    ~Vst3Editor();

    Vst3Editor (const Vst3Editor&) = delete;
    Vst3Editor& operator= (const Vst3Editor&) = delete;

    Steinberg::IPlugView& getView() const noexcept      { return *view; }
    PlugFrame& getFrame() const noexcept                { return *frame; }

    bool supportsX11EmbedWindow() const;

    /** The view's size, or nothing when it will not say. */
    std::optional<Steinberg::ViewRect> getSize() const;

    Steinberg::tresult canResize() const                { return view->canResize(); }

    /** Sizes the host's window to the view, hands the view the frame and attaches
        it to the window. Throws HarnessError when the view refuses.
    */
    void attach();

    /** removed() and the frame taken away. Nothing happens when not attached. */
    void detach();

    bool isAttached() const noexcept                    { return attached; }

    /** The host's window, made (mapped, 1 by 1) before the view and kept for the
        editor's life; attach() sizes it to the view.
    */
    HostWindow& getWindow() const noexcept              { return *window; }

    /** Services the run loop until the view and the window agree on a size that
        held for `settle` of servicing, or the timeout passes. Returns whether they
        agreed.
    */
    bool runUntilSizeSettles (std::chrono::milliseconds settle, std::chrono::milliseconds timeout);

private:
    Vst3Plugin& plugin;
    Steinberg::IPtr<Steinberg::IPlugView> view;
    Steinberg::IPtr<PlugFrame> frame;
    std::unique_ptr<HostWindow> window;
    bool attached = false;
};

} // namespace vst3harness
