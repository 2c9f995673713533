// The stand-in's own editor (JUCE's generic editor) through its adapter's view, as a
// Linux host shows it: embedded in the host's X11 window and served by the host's run
// loop. It shows a row for every parameter at the size the view reports, and a drag
// on one of its sliders with the X server's pointer reaches the host as the adapter's
// own edit: begin, values, end, under the parameter's ID. These need an X display
// (the test command runs them under xvfb-run) and are skipped without one.

#include "EndToEndAdapterTest.h"

#include "FakePointer.h"
#include "Vst3Editor.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace endtoend
{
namespace
{

using namespace Steinberg;
using namespace vst3harness;
using namespace std::chrono_literals;

// The generic editor lays out one row of 40 pixels per parameter.
constexpr int rowHeight = 40;

// The host's window is black until the view draws into it.
constexpr std::uint32_t hostBackground = 0xff000000;

class EndToEndEditorTest : public EndToEndAdapterTest
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr || ! HostWindow::isDisplayAvailable())
            GTEST_SKIP() << "needs an X display (the test command runs the tests under xvfb-run)";

        EndToEndAdapterTest::SetUp();
    }

    void TearDown() override
    {
        editor.reset();
        EndToEndAdapterTest::TearDown();
    }

    Vst3Editor& openEditor (const Product& product)
    {
        createPlugin (product);
        editor = std::make_unique<Vst3Editor> (*plugin);
        editor->attach();
        EXPECT_TRUE (editor->runUntilSizeSettles (300ms, 10s));
        return *editor;
    }

    /** Services the run loop until the stand-in has drawn over all of the host's
        background, then a little longer for the last of its painting; saves the
        picture in the test's folder.
    */
    Image captureDrawn (const std::string& name)
    {
        Image image;
        editor->getFrame().runUntil ([&]
        {
            image = editor->getWindow().capture();
            return ! image.isEmpty() && image.count (hostBackground) == 0;
        }, 10s);

        editor->getFrame().runFor (300ms);
        image = editor->getWindow().capture();

        if (! image.isEmpty())
            writePng (image, file (name + ".png"));

        return image;
    }

    // Declared after the plug-in (in EndToEndAdapterTest), so the view goes before it.
    std::unique_ptr<Vst3Editor> editor;
};

int countColours (const Image& image, int x, int y, int w, int h)
{
    std::set<std::uint32_t> colours;

    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            colours.insert (image.at (column, row));

    return (int) colours.size();
}

//==============================================================================
/** The parameters of each stand-in design, one row each in its editor. */
struct EditorRows
{
    StandIn design;
    int numParameters;
};

const std::vector<EditorRows> editorRows { { StandIn::delay, 10 }, { StandIn::reverb, 6 } };

// Suites named *ScreenTest hold the screen while they read its pixels (cmake/TestRegistration.cmake).
class EditorScreenTest : public EndToEndEditorTest, public ::testing::WithParamInterface<Product>
{
};

TEST_P (EditorScreenTest, EveryParameterHasARowAtTheSizeTheViewReports)
{
    const auto* rows = entryForDesignOf (GetParam(), editorRows);
    ASSERT_NE (rows, nullptr);
    const auto numParameters = rows->numParameters;
    auto& view = openEditor (GetParam());

    const auto size = view.getSize();
    ASSERT_TRUE (size.has_value());
    EXPECT_EQ (size->getHeight(), numParameters * rowHeight);
    EXPECT_GE (size->getWidth(), 300);

    const auto image = captureDrawn (GetParam().name + "-editor");
    ASSERT_EQ (image.width, size->getWidth());
    ASSERT_EQ (image.height, size->getHeight());
    EXPECT_EQ (image.count (hostBackground), 0) << "the editor covers the whole window";

    // A row with a control in it holds its background, the control's colours and the
    // shading between; an empty row holds one colour.
    for (int row = 0; row < numParameters; ++row)
        EXPECT_GE (countColours (image, 0, row * rowHeight, image.width, rowHeight), 8) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P (Products, EditorScreenTest, ::testing::ValuesIn (productsWithStandIns()),
                          testsupport::productCaseName);

//==============================================================================
// A row of the generic editor spans the editor's width: the parameter's name in the
// first 100 pixels, the units in the last 50, and between them the slider, 6 pixels
// after the name and 80 before the end, where its value box sits. It fills the middle
// of its row's height.
std::pair<int, int> sliderPoint (int editorWidth, int parameterIndex, float proportion)
{
    const auto left = 106, right = editorWidth - 50 - 80;
    return { left + (int) std::lround (proportion * (float) (right - left)), parameterIndex * rowHeight + rowHeight / 2 };
}

// Suites named *PointerTest run alone, since they move the X server's one pointer.
using EditorDragPointerTest = EndToEndEditorTest;

TEST_F (EditorDragPointerTest, DraggingAStandInSliderReachesTheHostAsBeginPerformAndEnd)
{
    FakePointer pointer;

    if (! pointer.isAvailable())
        GTEST_SKIP() << "the X server offers no XTEST extension, or libXtst is missing";

    // The delay stand-in's second row is its Feedback slider.
    auto& view = openEditor (builtProductWith (StandIn::delay));
    captureDrawn ("before-drag");

    const auto feedback = findParameterId ("Feedback");
    const auto before = plugin->getController()->getParamNormalized (feedback);
    auto& handler = plugin->getComponentHandler();
    handler.clear();

    const auto window = view.getWindow().getGeometry();
    const auto moveTo = [&] (float proportion)
    {
        const auto [x, y] = sliderPoint (window.width, 1, proportion);
        pointer.moveTo (window.x + x, window.y + y);
        view.getFrame().runFor (30ms);     // paces the drag like a hand; the order of events is what counts
    };

    moveTo (0.25f);
    pointer.press (true);

    for (int step = 1; step <= 10; ++step)
        moveTo (0.25f + 0.065f * (float) step);

    pointer.press (false);

    const auto ended = [&] (const ComponentHandler::Records& records)
    {
        return std::any_of (records.edits.begin(), records.edits.end(), [&] (auto& edit)
        {
            return edit.kind == ComponentHandler::Edit::Kind::end && edit.id == feedback;
        });
    };

    EXPECT_TRUE (view.getFrame().runUntil ([&] { return ended (handler.getRecords()); }, 5s));
    captureDrawn ("after-drag");

    // Every edit is of Feedback: a begin, then values, then an end.
    const auto edits = handler.getEdits();
    ASSERT_GE (edits.size(), 3u);

    for (auto& edit : edits)
        EXPECT_EQ (edit.id, feedback);

    using Kind = ComponentHandler::Edit::Kind;
    EXPECT_EQ (edits.front().kind, Kind::begin);
    EXPECT_EQ (edits.back().kind, Kind::end);

    for (size_t i = 1; i + 1 < edits.size(); ++i)
        EXPECT_EQ (edits[i].kind, Kind::perform) << "edit " << i;

    // The host last heard the value the controller holds now, far up the slider.
    const auto last = edits[edits.size() - 2].value;
    EXPECT_EQ (last, plugin->getController()->getParamNormalized (feedback));
    EXPECT_GT (last, 0.8);
    EXPECT_LT (before, 0.5);
}

} // namespace
} // namespace endtoend
