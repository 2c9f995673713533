#include "Vst3Editor.h"

#include "HarnessError.h"

namespace vst3harness
{

using namespace Steinberg;

Vst3Editor::Vst3Editor (Vst3Plugin& pluginToUse)
    : plugin (pluginToUse),
      frame (makeHostObject<PlugFrame>())
{
    if (plugin.getController() == nullptr)
        throw HarnessError ("the plug-in has no controller, so no editor");

    // The window exists before the view, as in any host: a plug-in's toolkit may
    // look at the display (its atoms) as soon as it makes its editor.
    window = std::make_unique<HostWindow> (1, 1);
    frame->setWindow (window.get());

    plugin.getHostApplication().addSupportedPlugInterface (IPlugView::iid);
    view = IPtr<IPlugView> (plugin.getController()->createView (Vst::ViewType::kEditor), false);

    if (view == nullptr)
        throw HarnessError ("the controller gives no editor view");
}

Vst3Editor::~Vst3Editor()
{
    detach();
    view = nullptr;
    frame->setWindow (nullptr);
}

bool Vst3Editor::supportsX11EmbedWindow() const
{
    return view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) == kResultTrue;
}

std::optional<ViewRect> Vst3Editor::getSize() const
{
    ViewRect rect;

    if (view->getSize (&rect) != kResultTrue)
        return std::nullopt;

    return rect;
}

void Vst3Editor::attach()
{
    if (attached)
        throw HarnessError ("the view is attached already");

    // The frame first: a view asks it for the run loop while it attaches.
    view->setFrame (frame);

    const auto size = getSize().value_or (ViewRect (0, 0, 1, 1));
    window->resize (size.getWidth(), size.getHeight());

    if (view->attached (reinterpret_cast<void*> (window->getId()), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        view->setFrame (nullptr);
        throw HarnessError ("the view refuses to attach to an X11 window");
    }

    attached = true;
}

void Vst3Editor::detach()
{
    if (! attached)
        return;

    attached = false;
    view->removed();
    view->setFrame (nullptr);
}

bool Vst3Editor::runUntilSizeSettles (std::chrono::milliseconds settle, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + timeout;
    auto stableSince = Clock::now();
    std::optional<ViewRect> last;

    const auto agree = [this] (const ViewRect& rect)
    {
        const auto geometry = getWindow().getGeometry();
        return geometry.width == rect.getWidth() && geometry.height == rect.getHeight();
    };

    while (Clock::now() < end)
    {
        frame->runOnce (std::chrono::milliseconds (10));
        const auto size = getSize();

        if (! size.has_value() || ! last.has_value() || size->getWidth() != last->getWidth()
              || size->getHeight() != last->getHeight() || ! agree (*size))
            stableSince = Clock::now();
        else if (Clock::now() - stableSince >= settle)
            return true;

        last = size;
    }

    return false;
}

} // namespace vst3harness
