// The adapter's editor view as a Linux host shows it: embedded in an X11 window of
// the host's through kPlatformTypeX11EmbedWindowID and serviced by the host's run
// loop. Screenshots of every case land in the build tree (screenshots/).

#include "BundleTestSupport.h"

#include "Vst3Editor.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstdlib>
#include <limits>
#include <filesystem>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;
using namespace std::chrono_literals;

// Drives the plug-in's view from opening to closing: a test scripts the wrapped editor where there
// is one, opens the view, attaches it, lets the run loop turn until the size settles, and then
// compares reported sizes and captured pixels. The scripting comes before openEditor, which
// creates the plug-in and its view together. The pixel checks go through captureWhen, which polls
// the window and also stores the picture. Without an X display the tests are skipped.
constexpr std::uint32_t messageBackground = 0xff323e44, white = 0xffffffff;
constexpr int wrappedColour = 0x20a060;
// The scripted colour has no alpha, while a captured pixel is compared as an opaque one:
// 0xff000000 | 0x20a060 gives 0xff20a060.
constexpr std::uint32_t wrappedPixel = 0xff000000u | wrappedColour;

// Owns the view and the helpers that the editor tests share. The suites below are aliases of this
// class: an alias gives TEST_P a suite name of its own, so that each suite can be instantiated
// with the wrapped cases it needs.
class EditorTest : public PluginTest
{
protected:
    void SetUp() override
    {
        // The environment is read first, so no display is tried when none is named. GTEST_SKIP
        // returns from SetUp, which leaves out both PluginTest::SetUp and the test body.
        if (std::getenv ("DISPLAY") == nullptr || ! HostWindow::isDisplayAvailable())
            GTEST_SKIP() << "needs an X display (the test command runs the tests under xvfb-run)";

        PluginTest::SetUp();
    }

    /** The test plug-in with an editor of the size and colour these tests look for. */
    void scriptWrappedEditor (int width, int height)
    {
        testPlugin().setHasEditor (true);
        // Height goes before width here, the reverse of this method's own parameters: 320 by 240
        // is passed as (0, 0, 240, 320).
        testPlugin().fn.tp_setEditorRect (0, 0, height, width);
        testPlugin().fn.tp_setEditorColour (wrappedColour);
    }

    // Creates the plug-in and then the view on it, so whatever is scripted must be in place before
    // this call. The reference stays valid until TearDown destroys the view.
    Vst3Editor& openEditor()
    {
        createPlugin();
        editor = std::make_unique<Vst3Editor> (*plugin);
        return *editor;
    }

    /** Services the loop until the window shows what the check looks for; saves
        the last picture either way.
    */
    Image captureWhen (const std::function<bool (const Image&)>& check, const std::string& name)
    {
        Image image;
        // Each evaluation of the condition takes a new capture, and image keeps the latest. The
        // outcome of runUntil is dropped: after five seconds without a match the caller still gets
        // the last picture, so a test that depends on its content has to repeat the check on it.
        editor->getFrame().runUntil ([&] { image = editor->getWindow().capture(); return check (image); }, 5s);

        const auto folder = std::filesystem::path (BUNDLE_SCREENSHOT_FOLDER);
        std::filesystem::create_directories (folder);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        auto file = std::string (info->name()) + "-" + name + ".png";
        // The name of a parameterised test has a slash before its parameter, which the path would
        // take for a folder. Replacing it turns "Test/case" into "Test_case", one file name.
        std::replace (file.begin(), file.end(), '/', '_');

        if (! image.isEmpty())
            writePng (image, (folder / file).string());

        return image;
    }

    // A missing size ends this helper before the optional is dereferenced; the calling test goes
    // on with its next check.
    static void expectSize (const std::optional<ViewRect>& size, int width, int height)
    {
        ASSERT_TRUE (size.has_value());
        EXPECT_EQ (size->getWidth(), width);
        EXPECT_EQ (size->getHeight(), height);
    }

    // Asks the host's window, not the view, so a view that reports a new size while the window
    // stays at the old one is found out.
    void expectWindowSize (int width, int height)
    {
        const auto geometry = editor->getWindow().getGeometry();
        EXPECT_EQ (geometry.width, width);
        EXPECT_EQ (geometry.height, height);
    }

    // The thresholds leave room for the text and its smoothed edges. Of the 120000 pixels more
    // than 108000 must be exactly the background, and more than 50 must be pure white, so an empty
    // background does not pass for the message.
    static bool showsMessage (const Image& image)
    {
        return image.width == 400 && image.height == 300
            && image.count (messageBackground) > 400 * 300 * 9 / 10 && image.count (white) > 50;
    }

    // Nothing but the colour may show: 320 by 240 needs 76800 matching pixels, so one stray pixel
    // or a size off by one fails.
    static bool isFilledWith (const Image& image, std::uint32_t colour, int width, int height)
    {
        return image.width == width && image.height == height && image.count (colour) == width * height;
    }

    // Declared after the plug-in (in PluginTest), so the view goes before it.
    std::unique_ptr<Vst3Editor> editor;

    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp as well; editor is null then and the
        // reset does nothing.
        editor.reset();
    }
};

using EveryEditorTest = EditorTest;

TEST_P (EveryEditorTest, TheViewEmbedsInAnX11WindowAndRefusesResizing)
{
    if (GetParam().wrapped == Wrapped::testPlugin)
        scriptWrappedEditor (320, 240);

    auto& view = openEditor();

    EXPECT_TRUE (view.supportsX11EmbedWindow());
    EXPECT_EQ (view.canResize(), kResultFalse);

    view.attach();
    // Asked a second time because being attached to a window must not change the answer.
    EXPECT_EQ (view.canResize(), kResultFalse);
    EXPECT_GT (view.getFrame().getNumEventHandlers(), 0) << "the view services its X connection through the host's run loop";
}

TEST_P (EveryEditorTest, AttachingAndDetachingTwiceShowsTheEditorEachTime)
{
    const auto isWrapped = GetParam().wrapped == Wrapped::testPlugin;

    if (isWrapped)
        scriptWrappedEditor (320, 240);

    auto& view = openEditor();

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        view.attach();
        ASSERT_TRUE (view.runUntilSizeSettles (200ms, 5s));

        // The expected picture depends on the case: an even fill from the wrapped editor, or the
        // message when nothing is wrapped. The round goes into the file name so that the second
        // picture does not overwrite the first.
        const auto image = captureWhen ([&] (auto& i) { return isWrapped ? isFilledWith (i, wrappedPixel, 320, 240) : showsMessage (i); },
                                        "round" + std::to_string (round));
        EXPECT_TRUE (isWrapped ? isFilledWith (image, wrappedPixel, 320, 240) : showsMessage (image));

        view.detach();

        if (isWrapped)
        {
            // The view and the plug-in are the same in both rounds, so windowsCreated must read 1
            // after the first and 2 after the second. An editor that kept its window and merely
            // showed it again would fail in round 2.
            TestPluginEditorInfo info {};
            testPlugin().fn.tp_getEditorInfo (0, &info);
            EXPECT_EQ (info.window, 0u) << "the wrapped editor closes with the view";
            EXPECT_EQ (info.windowsCreated, round);
        }
    }
}

TEST_P (EveryEditorTest, TheViewRefusesNullPointersAndScalesThatAreNoSizes)
{
    // Each row as docs/host-input.md gives it, detached and attached; none may throw
    // or crash.
    if (GetParam().wrapped == Wrapped::testPlugin)
        scriptWrappedEditor (320, 240);

    auto& opened = openEditor();
    const auto sizeBefore = opened.getSize();
    ASSERT_TRUE (sizeBefore.has_value());
    auto& view = opened.getView();
    FUnknownPtr<IPlugViewContentScaleSupport> scaling (&view);
    ASSERT_NE (scaling.get(), nullptr);

    // For X11 embedding the host passes the window's ID in the pointer argument itself. It is a
    // number in a pointer's clothing, not an address to read from.
    auto* const someWindow = reinterpret_cast<void*> (opened.getWindow().getId());
    void* obj = nullptr;

    // The entries are closures over the view, so building the table calls nothing, and the same
    // table can be run in both states of the view.
    const std::vector<AnsweredCall> calls {
        { "queryInterface into nothing",          [&] { return view.queryInterface (IPlugView::iid, nullptr); }, kInvalidArgument },
        { "queryInterface of no ID",              [&] { return view.queryInterface (nullptr, &obj); }, kInvalidArgument },
        { "queryInterface of another interface",  [&] { return view.queryInterface (Vst::IComponent::iid, nullptr); }, kInvalidArgument },
        { "isPlatformTypeSupported of no type",   [&] { return view.isPlatformTypeSupported (nullptr); }, kResultFalse },
        { "attached to no window",                [&] { return view.attached (nullptr, kPlatformTypeX11EmbedWindowID); }, kResultFalse },
        { "attached with no type",                [&] { return view.attached (someWindow, nullptr); }, kResultFalse },
        { "onSize of no size",                    [&] { return view.onSize (nullptr); }, kResultFalse },
        { "getSize into nothing",                 [&] { return view.getSize (nullptr); }, kResultFalse },
        { "checkSizeConstraint of no size",       [&] { return view.checkSizeConstraint (nullptr); }, kResultFalse },
        { "setContentScaleFactor 0",              [&] { return scaling->setContentScaleFactor (0.0f); }, kResultFalse },
        { "setContentScaleFactor -1",             [&] { return scaling->setContentScaleFactor (-1.0f); }, kResultFalse },
        { "setContentScaleFactor NaN",            [&] { return scaling->setContentScaleFactor (std::numeric_limits<float>::quiet_NaN()); }, kResultFalse },
        { "setContentScaleFactor infinity",       [&] { return scaling->setContentScaleFactor (std::numeric_limits<float>::infinity()); }, kResultFalse },
    };

    expectAnswers (calls, ", detached");
    // The table has just tried attached with a null window and with a null type. Those refusals
    // must leave the view detached, or this proper attach would not start from a clean state.
    opened.attach();
    expectAnswers (calls, ", attached");

    // The handler the view gives the host's run loop follows the same rule.
    ASSERT_GT (opened.getFrame().getNumEventHandlers(), 0);
    auto* handler = opened.getFrame().getEventHandler (0);
    expectAnswers ({
        { "event handler queryInterface into nothing", [&] { return handler->queryInterface (Linux::IEventHandler::iid, nullptr); }, kInvalidArgument },
        { "event handler queryInterface of no ID",     [&] { return handler->queryInterface (nullptr, &obj); }, kInvalidArgument },
    });

    // The refused factors left the opened at its size.
    EXPECT_EQ (scaling->setContentScaleFactor (1.0f), kResultTrue);
    expectSize (opened.getSize(), sizeBefore->getWidth(), sizeBefore->getHeight());
}

INSTANTIATE_TEST_SUITE_P (Products, EveryEditorTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::missing, Wrapped::testPlugin })), pluginCaseName);

//==============================================================================
using MessageEditorTest = EditorTest;

TEST_P (MessageEditorTest, IsFourHundredByThreeHundredWithWhiteTextOnTheBackground)
{
    auto& view = openEditor();
    expectSize (view.getSize(), 400, 300);

    view.attach();
    ASSERT_TRUE (view.runUntilSizeSettles (200ms, 5s));
    expectSize (view.getSize(), 400, 300);
    expectWindowSize (400, 300);

    const auto image = captureWhen (showsMessage, "message");
    // Fatal, because the pixel counts below mean nothing for a picture that is not the message.
    ASSERT_TRUE (showsMessage (image));

    // One line of text, centred: every white pixel lies in a band around the middle.
    const auto band = image.count (white, 0, 150 - 15, 400, 30);
    // The band covers rows 135 to 164. Equal counts mean that no white pixel lies outside it.
    EXPECT_EQ (band, image.count (white));
    // Columns 0 to 19 and 380 to 399 must be free of white, which shows that the line fits the
    // width with a margin and is not cut off at either side.
    EXPECT_EQ (image.count (white, 0, 0, 20, 300) + image.count (white, 380, 0, 20, 300), 0);
}

// Runs for the missing case alone, in which the view shows the message in place of a wrapped
// editor.
INSTANTIATE_TEST_SUITE_P (Products, MessageEditorTest, ::testing::ValuesIn (casesFor ({ Wrapped::missing })), pluginCaseName);

//==============================================================================
using WrappedEditorTest = EditorTest;

TEST_P (WrappedEditorTest, TheViewHasTheWrappedEditorsSizeAndColour)
{
    scriptWrappedEditor (320, 240);
    auto& view = openEditor();
    // Read before attaching as well, because a host sizes its window by this answer before it
    // embeds the view.
    expectSize (view.getSize(), 320, 240);

    view.attach();
    ASSERT_TRUE (view.runUntilSizeSettles (200ms, 5s));
    expectSize (view.getSize(), 320, 240);
    expectWindowSize (320, 240);

    const auto image = captureWhen ([] (auto& i) { return isFilledWith (i, wrappedPixel, 320, 240); }, "wrapped");
    EXPECT_TRUE (isFilledWith (image, wrappedPixel, 320, 240));
}

TEST_P (WrappedEditorTest, TheViewFollowsAWrappedEditorThatResizesItselfAfterOpening)
{
    scriptWrappedEditor (320, 240);
    // Scripted together with the first size, before the view opens: the editor starts at 320 by
    // 240 and then changes to 500 by 200 by itself.
    testPlugin().fn.tp_setEditorResizeAfterOpen (500, 200);
    auto& view = openEditor();

    view.attach();
    ASSERT_TRUE (view.runUntilSizeSettles (200ms, 5s));
    expectSize (view.getSize(), 500, 200);
    expectWindowSize (500, 200);

    // The last request is what counts. Earlier ones may carry sizes passed through on the way, so
    // neither their number nor their values are checked.
    const auto& requests = view.getFrame().getResizeRequests();
    ASSERT_FALSE (requests.empty()) << "the view asks the frame to resize it";
    EXPECT_EQ (requests.back().width, 500);
    EXPECT_EQ (requests.back().height, 200);

    const auto image = captureWhen ([] (auto& i) { return isFilledWith (i, wrappedPixel, 500, 200); }, "resized");
    EXPECT_TRUE (isFilledWith (image, wrappedPixel, 500, 200));
}

INSTANTIATE_TEST_SUITE_P (Products, WrappedEditorTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })), pluginCaseName);

//==============================================================================
/** A real editor written by others: one of the LSP plug-ins (Debian's
    lsp-plugins-vst) under the product's file name. Its editor window starts at 1 by
    1 and resizes itself once it has laid itself out.
*/
using RealEditorTest = EditorTest;

constexpr const char* lspPlugin = "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so";

TEST_P (RealEditorTest, AnLspEditorThatResizesItselfEndsAtItsOwnSize)
{
    if (! std::filesystem::exists (lspPlugin))
        GTEST_SKIP() << lspPlugin << " is not installed (Debian package lsp-plugins-vst)";

    // The copy must be in place before openEditor creates the plug-in. The suite runs for the
    // missing case so that this path is free: copy_file without options throws when its target
    // exists.
    std::filesystem::copy_file (lspPlugin, wrapped->pathOf (testsupport::builtProduct (product().name)));
    auto& view = openEditor();
    const auto before = view.getSize();

    view.attach();
    // A real editor lays itself out in its own time, so the waits are longer than the 200 ms and 5
    // s used for the test plug-in. Settling too early could take the first 1 by 1 for the final
    // size.
    ASSERT_TRUE (view.runUntilSizeSettles (500ms, 10s));

    const auto after = view.getSize();
    ASSERT_TRUE (before.has_value() && after.has_value());
    EXPECT_EQ (before->getWidth(), 1);
    EXPECT_EQ (before->getHeight(), 1);

    // The final size is the editor's own affair, so a lower bound is enough to tell it from 1 by
    // 1. The window and the last resize request are then compared with the size the view reports.
    EXPECT_GT (after->getWidth(), 100);
    EXPECT_GT (after->getHeight(), 100);
    expectWindowSize (after->getWidth(), after->getHeight());

    const auto& requests = view.getFrame().getResizeRequests();
    ASSERT_FALSE (requests.empty()) << "the editor grows from its first size by asking the frame";
    EXPECT_EQ (requests.back().width, after->getWidth());
    EXPECT_EQ (requests.back().height, after->getHeight());

    // Taken for the screenshot alone. What the editor draws is not known here, so a picture that
    // is not empty will do and the result is not checked.
    captureWhen ([] (auto& i) { return ! i.isEmpty(); }, "lsp");
}

INSTANTIATE_TEST_SUITE_P (Products, RealEditorTest, ::testing::ValuesIn (casesFor ({ Wrapped::missing })), pluginCaseName);

} // namespace
} // namespace bundletests
