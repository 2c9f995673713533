// The stand-ins' editors in a host window: they open in-process beside the host's own
// JUCE, show every parameter, close and unload without hanging; and dragging a slider
// in one reports begin, value changes and end to the host. These need an X display
// (xvfb-run gives one) and are skipped without it.

#include "FakePointer.h"
#include "HostedStandIn.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <gtest/gtest.h>

namespace juce
{
    // JUCE's own Linux message dispatch, which its plug-in wrappers call to work their
    // queue; without modal loops JUCE has no public call that returns after a while.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

// Works the host's message queue for about this long.
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// Runs the host's message loop until the condition holds or about five seconds have
// gone by; the plug-in's own copy of JUCE works its events meanwhile.
template <typename Condition>
bool pumpUntil (Condition condition)
{
    for (int i = 0; i < 500 && ! condition(); ++i)
        pumpMessages (10);

    return condition();
}

// A host window holding the plug-in's editor, as JUCE's plug-in host shows it.
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& instance)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    ~OpenEditor()
    {
        editor.reset();
        pumpMessages (20);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

struct EditorCase { const StandInProduct* product; int rows; };

void PrintTo (const EditorCase& c, std::ostream* out)      { *out << c.product->name; }

class StandInEditor : public testing::TestWithParam<EditorCase>
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no X display (run under xvfb-run)";

        instance = loadStandIn (*GetParam().product);
        ASSERT_NE (instance, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// The generic editor gives every parameter a row of 40 pixels; the editor is tall
// enough to show them all at once.
TEST_P (StandInEditor, ReportsASizeThatShowsEveryParameter)
{
    auto* effect = effectOf (*instance);
    ERect* rect = nullptr;
    effect->dispatcher (effect, effEditGetRect, 0, 0, &rect, 0.0f);
    ASSERT_NE (rect, nullptr);

    EXPECT_EQ (rect->bottom - rect->top, GetParam().rows * 40);
    EXPECT_GE (rect->right - rect->left, 400);
    EXPECT_LE (rect->right - rect->left, 440);
}

TEST_P (StandInEditor, OpensInAHostWindowClosesAndOpensAgain)
{
    for (int round = 0; round < 2; ++round)
    {
        OpenEditor open (*instance);
        ASSERT_NE (open.editor, nullptr);

        // The host window takes the plug-in editor's size once the plug-in has opened it.
        EXPECT_TRUE (pumpUntil ([&] { return open.editor->getHeight() == GetParam().rows * 40; }))
            << "round " << round << ": host window is " << open.editor->getWidth() << " x " << open.editor->getHeight();
    }

    // Audio still runs after the editor has gone, and the instance unloads cleanly.
    EXPECT_GT (render (*instance, stereoImpulse (4096)).getMagnitude (0, 4096), 0.0f);
    instance.reset();
}

// A row for each parameter: the delay has ten, the reverb six.
EditorCase editorOf (const StandInProduct& product)
{
    return { &product, product.standIn == testsupport::StandIn::delay ? 10 : 6 };
}

INSTANTIATE_TEST_SUITE_P (Products, StandInEditor, testing::ValuesIn (casePerStandIn (editorOf)),
                          [] (const auto& info) { return std::string (info.param.product->name); });

//==============================================================================
// What the host hears of one parameter, in order: 'b' begin, 'v' value, 'e' end.
class GestureRecorder : public juce::AudioProcessorListener
{
public:
    explicit GestureRecorder (int parameterToWatch) : watched (parameterToWatch) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        record (index, 'v');
        const juce::ScopedLock lock (mutex);
        lastValue = value;
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override   { record (index, 'b'); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override     { record (index, 'e'); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::String events() const         { const juce::ScopedLock lock (mutex); return sequence; }
    float lastReportedValue() const     { const juce::ScopedLock lock (mutex); return lastValue; }

private:
    void record (int index, char event)
    {
        const juce::ScopedLock lock (mutex);

        // One 'v' stands for a run of value reports; the run's length does not matter.
        if (index == watched && ! (event == 'v' && sequence.endsWithChar ('v')))
            sequence += juce::String::charToString ((juce::juce_wchar) event);
    }

    const int watched;
    juce::CriticalSection mutex;
    juce::String sequence;
    float lastValue = -1.0f;
};

// The generic editor lays out one 40-pixel row per parameter: the name in the first
// 100 pixels, then the slider, from 106 pixels to 80 short of where the value text and
// the 50-pixel label begin (270 pixels in). Rows are 10 pixels higher than the slider.
juce::Point<int> sliderPoint (int parameterIndex, float proportion)
{
    return { 106 + juce::roundToInt (proportion * (270 - 106)), parameterIndex * 40 + 20 };
}

// Suites named *PointerTest run alone, since they move the X server's one pointer
// (cmake/TestRegistration.cmake).
TEST (StandInEditorDragPointerTest, DraggingASliderReportsBeginValuesAndEndToTheHost)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    FakePointer pointer;

    if (! pointer.isAvailable())
        GTEST_SKIP() << "the X server offers no XTEST extension";

    auto delay = loadStandIn (delayProduct());
    ASSERT_NE (delay, nullptr);

    const auto feedback = findParameter (*delay, "Feedback");
    setParameterByText (*delay, "Feedback", "10 %");
    GestureRecorder recorder (feedback);
    delay->addListener (&recorder);

    {
        OpenEditor open (*delay);
        ASSERT_NE (open.editor, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return open.editor->getHeight() == 400; }));

        // The plug-in maps its own window inside the host's; clicks reach it from then on.
        auto* hostWindow = open.editor->getWindowHandle();
        ASSERT_TRUE (pumpUntil ([&] { return pointer.hasViewableChild (hostWindow); }));

        const auto origin = open.editor->getScreenPosition();
        auto moveTo = [&] (float proportion)
        {
            const auto point = origin + sliderPoint (feedback, proportion);
            pointer.moveTo (point.x, point.y);
            pumpMessages (20);    // paces the drag like a hand; the order of events is what counts
        };

        moveTo (0.2f);
        pointer.press (true);

        for (int step = 1; step <= 10; ++step)
            moveTo (0.2f + 0.06f * (float) step);

        pointer.press (false);
        EXPECT_TRUE (pumpUntil ([&] { return recorder.events().endsWithChar ('e'); })) << recorder.events();
    }

    delay->removeListener (&recorder);

    // Begin, then values, then end, and the value the host last heard is the plug-in's.
    EXPECT_EQ (recorder.events(), "bve");
    const auto value = delay->getParameters()[feedback]->getValue();
    EXPECT_EQ (recorder.lastReportedValue(), value);
    EXPECT_GT (value, 0.6f) << parameterText (*delay, "Feedback");
}

} // namespace
