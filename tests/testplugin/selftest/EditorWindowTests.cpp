/*
    The test plug-in's X11 editor window, looked at through an X connection of the
    test's own: parentage, size, colour, destruction, the shared connection, the
    refusals, and resizing with audioMasterSizeWindow.
*/

#include "SelfTestHost.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

// Xlib last: its macros (None, Status, Bool ...) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace selftest;

namespace
{
    int xErrorsSeen = 0;

    // The test stands for the host: its handler must still be in place after the
    // plug-in has caught errors of its own, and it notes errors instead of exiting.
    int noteXError (Display*, XErrorEvent*)
    {
        ++xErrorsSeen;
        return 0;
    }

    std::string hex (unsigned long value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "0x%lx", value);
        return text;
    }

    std::string hexColour (uint32_t rgb)
    {
        char text[16];
        std::snprintf (text, sizeof (text), "0x%06x", (unsigned int) rgb);
        return text;
    }

    /** DISPLAY taken away for a while, so that XOpenDisplay (nullptr) fails. */
    class ScopedNoDisplay
    {
    public:
        ScopedNoDisplay()
        {
            if (auto* value = std::getenv ("DISPLAY"))
                saved = value;

            unsetenv ("DISPLAY");
        }

        ~ScopedNoDisplay()
        {
            if (saved)
                setenv ("DISPLAY", saved->c_str(), 1);
        }

    private:
        std::optional<std::string> saved;
    };

    /** Opens editors in windows the test makes on its own connection. */
    class EditorWindowTests : public TestPluginFixture
    {
    protected:
        void SetUp() override
        {
            if (std::getenv ("DISPLAY") == nullptr)
                GTEST_SKIP() << "needs an X display (run under xvfb-run)";

            display = XOpenDisplay (nullptr);
            ASSERT_NE (display, nullptr) << "DISPLAY is set but cannot be opened";
            previousHandler = XSetErrorHandler (noteXError);
            xErrorsSeen = 0;
            ASSERT_FALSE (control.isEditorDisplayOpen()) << "a window of an earlier test is still open";
            control.setHasEditor (true);
        }

        void TearDown() override
        {
            if (display == nullptr)
                return;

            // The plug-in's windows go before the test's parents do.
            for (int i = control.getLiveEffectCount(); --i >= 0;)
                if (auto* e = static_cast<AEffect*> (control.fn.tp_getEffect (control.fn.tp_getLiveEffectId (i))))
                    e->dispatcher (e, vst2opcodes::effEditClose, 0, 0, nullptr, 0.0f);

            for (auto window : parents)
                XDestroyWindow (display, window);

            XSync (display, False);
            XSetErrorHandler (previousHandler);
            XCloseDisplay (display);
        }

        /** A mapped top-level window at the screen's corner, larger than any editor here.
            Override-redirect, so that a window manager cannot delay its mapping. */
        Window makeParent()
        {
            const auto screen = DefaultScreen (display);
            XSetWindowAttributes attributes {};
            attributes.override_redirect = True;
            attributes.background_pixel = WhitePixel (display, screen);
            const auto window = XCreateWindow (display, RootWindow (display, screen), 0, 0, 640, 480, 0,
                                               CopyFromParent, InputOutput, CopyFromParent,
                                               CWOverrideRedirect | CWBackPixel, &attributes);
            XMapWindow (display, window);
            XSync (display, False);
            parents.push_back (window);
            return window;
        }

        VstIntPtr openEditorIn (Window parent)
        {
            return dispatch (vst2opcodes::effEditOpen, 0, 0, reinterpret_cast<void*> ((uintptr_t) parent));
        }

        std::vector<Window> childrenOf (Window window)
        {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            std::vector<Window> result;

            if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
                result.assign (children, children + count);

            if (children != nullptr)
                XFree (children);

            return result;
        }

        Window parentOf (Window window)
        {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            XQueryTree (display, window, &root, &parent, &children, &count);

            if (children != nullptr)
                XFree (children);

            return parent;
        }

        /** The attributes, or nullopt when the server knows no such window. */
        std::optional<XWindowAttributes> attributesOf (Window window)
        {
            XSync (display, False);
            const auto errorsBefore = xErrorsSeen;
            XWindowAttributes attributes {};
            const auto ok = XGetWindowAttributes (display, window, &attributes) != 0;
            XSync (display, False);

            if (! ok || xErrorsSeen != errorsBefore)
                return std::nullopt;

            return attributes;
        }

        /** What the window shows at x, y, as 0xRRGGBB. */
        uint32_t colourAt (Window window, int x, int y)
        {
            auto* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);

            if (image == nullptr)
            {
                ADD_FAILURE() << "no image of " << hex (window);
                return 0xffffffffu;
            }

            XColor colour {};
            colour.pixel = XGetPixel (image, 0, 0);
            XDestroyImage (image);
            XQueryColor (display, DefaultColormap (display, DefaultScreen (display)), &colour);
            return (uint32_t) ((colour.red >> 8) << 16 | (colour.green >> 8) << 8 | (colour.blue >> 8));
        }

        /** Checks the corners and the centre of a window in a parent of the test's.
            Other tests may share the display and cover that corner of the screen, and
            without backing store an image shows what is on top. So the server is
            grabbed (no other client can restack meanwhile) and the parent raised,
            which has the server paint the uncovered backgrounds at once. The plug-in
            must not be called in between: its connection waits for the grab too. */
        void expectFilled (Window window, int width, int height, uint32_t rgb)
        {
            const std::pair<int, int> points[] = { { 0, 0 }, { width - 1, 0 }, { width / 2, height / 2 },
                                                    { 0, height - 1 }, { width - 1, height - 1 } };
            std::vector<uint32_t> seen;

            XGrabServer (display);
            XRaiseWindow (display, parentOf (window));

            for (auto [x, y] : points)
                seen.push_back (colourAt (window, x, y));

            XUngrabServer (display);
            XSync (display, False);

            for (size_t i = 0; i < seen.size(); ++i)
                EXPECT_EQ (hexColour (seen[i]), hexColour (rgb)) << "at " << points[i].first << ", " << points[i].second;
        }

        bool handlerIsStillTheTests()
        {
            const auto current = XSetErrorHandler (noteXError);
            return current == noteXError;
        }

        Display* display = nullptr;
        XErrorHandler previousHandler = nullptr;
        std::vector<Window> parents;
    };

    class EditorWithoutDisplayTests : public TestPluginFixture {};
}

//==============================================================================
TEST_F (EditorWindowTests, TheWindowIsAChildOfTheParentWithTheReportedSizeAndColour)
{
    struct Case { short top, left, bottom, right; int colour; int width, height; };

    const Case cases[] =
    {
        { 0, 0, 300, 400, -1, 400, 300 },          // the default rectangle and colour
        { 10, 20, 210, 420, 0x123456, 400, 200 },  // width = right - left, height = bottom - top
        { 0, 0, 480, 1, 0xff0000, 1, 480 },
        { 0, 0, 0, 0, 0x00ff00, 1, 1 },            // an empty rectangle still gives a window
        { 5, 5, 100, 100, 0x000000, 95, 95 },
        { 0, 0, 64, 64, 0xffffff, 64, 64 }
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height) + " colour " + std::to_string (c.colour));
        control.fn.tp_setEditorRect (c.top, c.left, c.bottom, c.right);

        if (c.colour >= 0)
            control.setEditorColour ((uint32_t) c.colour);

        const auto colour = c.colour >= 0 ? (uint32_t) c.colour : 0x4080c0u;
        const auto parent = makeParent();
        createEffect();
        control.clearLog();

        ASSERT_EQ (openEditorIn (parent), 1);
        const auto info = control.getEditorInfo();
        const auto window = (Window) info.window;
        ASSERT_NE (window, 0u);

        EXPECT_EQ (childrenOf (parent), std::vector<Window> { window });
        EXPECT_EQ (parentOf (window), parent);

        const auto attributes = attributesOf (window);
        ASSERT_TRUE (attributes.has_value());
        EXPECT_EQ (attributes->x, 0);
        EXPECT_EQ (attributes->y, 0);
        EXPECT_EQ (attributes->width, c.width);
        EXPECT_EQ (attributes->height, c.height);
        EXPECT_EQ (attributes->map_state, IsViewable);
        expectFilled (window, c.width, c.height, colour);

        // The plug-in's own account agrees with the server's.
        EXPECT_EQ (info.parent, parent);
        EXPECT_EQ (info.width, c.width);
        EXPECT_EQ (info.height, c.height);
        EXPECT_EQ ((uint32_t) info.colour, colour);
        EXPECT_EQ (info.serverKnowsWindow, 1);
        EXPECT_EQ (info.serverParent, parent);
        EXPECT_EQ (info.serverWidth, c.width);
        EXPECT_EQ (info.serverHeight, c.height);
        EXPECT_EQ (info.viewable, 1);
        EXPECT_EQ (info.windowsCreated, 1);
        EXPECT_EQ (control.getLog().back(), "[" + std::to_string (info.effectId) + "] editor window=" + hex (window)
                                               + " parent=" + hex (parent) + " size=" + std::to_string (c.width)
                                               + "x" + std::to_string (c.height) + " colour=" + hexColour (colour));

        EXPECT_EQ (dispatch (vst2opcodes::effEditClose), 1);
        EXPECT_FALSE (attributesOf (window).has_value()) << "the window is destroyed on close";
        EXPECT_TRUE (childrenOf (parent).empty());
        EXPECT_EQ (control.getEditorInfo().window, 0u);
        EXPECT_EQ (control.getLog().back(), "[" + std::to_string (info.effectId) + "] editor destroyed window=" + hex (window));
        EXPECT_FALSE (control.isEditorDisplayOpen());
        closeEffect (effect);
    }

    EXPECT_TRUE (handlerIsStillTheTests());
}

TEST_F (EditorWindowTests, TheConnectionIsSharedAndClosedWithTheLastWindow)
{
    const auto parent = makeParent();
    auto* first = createEffect();
    ASSERT_EQ (openEditorIn (parent), 1);
    const auto firstWindow = (Window) control.getEditorInfo (1).window;
    EXPECT_TRUE (control.isEditorDisplayOpen());

    auto* second = createEffect();
    ASSERT_EQ (openEditorIn (parent), 1);
    const auto secondWindow = (Window) control.getEditorInfo (2).window;
    EXPECT_NE (firstWindow, secondWindow);
    EXPECT_EQ (childrenOf (parent).size(), 2u);

    effect = first;
    dispatch (vst2opcodes::effEditClose);
    EXPECT_FALSE (attributesOf (firstWindow).has_value());
    EXPECT_TRUE (attributesOf (secondWindow).has_value()) << "closing one editor leaves the other";
    EXPECT_TRUE (control.isEditorDisplayOpen());

    // effClose with the editor still open takes the window along.
    closeEffect (second);
    EXPECT_FALSE (attributesOf (secondWindow).has_value());
    EXPECT_FALSE (control.isEditorDisplayOpen());
    EXPECT_EQ (control.findLogLines ({ "[2] editor destroyed window=" + hex (secondWindow) }).size(), 1u);
}

TEST_F (EditorWindowTests, OpeningAgainWithoutClosingReplacesTheWindow)
{
    const auto parent = makeParent(), otherParent = makeParent();
    createEffect();
    ASSERT_EQ (openEditorIn (parent), 1);
    const auto firstWindow = (Window) control.getEditorInfo().window;

    ASSERT_EQ (openEditorIn (otherParent), 1);
    const auto info = control.getEditorInfo();

    // Not the first id: a new connection may be given the same ids again.
    EXPECT_EQ (childrenOf (parent), std::vector<Window>()) << "the first window " << hex (firstWindow) << " is gone";
    EXPECT_EQ (childrenOf (otherParent), std::vector<Window> { (Window) info.window });
    EXPECT_EQ (info.windowsCreated, 2);
    EXPECT_EQ (control.getEffectState().editorOpenCount, 2);

    dispatch (vst2opcodes::effEditClose);
    EXPECT_FALSE (control.isEditorDisplayOpen()) << "the replaced window let go of the connection";
}

TEST_F (EditorWindowTests, ABadOrMissingParentIsRefusedWithoutHarm)
{
    // An id that surely names no window: one the test made and destroyed.
    const auto gone = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow (display, gone);
    XSync (display, False);

    struct Case { const char* what; Window parent; std::string reason; };

    const Case cases[] =
    {
        { "null", 0, "no parent window" },
        { "destroyed", gone, "bad parent window " + hex (gone) },
        { "not an X id at all", (Window) 0xdeadbeefcafe, "bad parent window 0xdeadbeefcafe" }
    };

    createEffect();
    int refusals = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (openEditorIn (c.parent), 0);
        EXPECT_EQ (control.getLog().back(), "[1] editor refused: " + c.reason);

        const auto info = control.getEditorInfo();
        EXPECT_EQ (info.window, 0u);
        EXPECT_EQ (info.openRefusals, ++refusals);
        EXPECT_EQ (info.windowsCreated, 0);
        EXPECT_EQ (control.getEffectState().editorOpen, 1) << "the call is counted all the same";
        EXPECT_FALSE (control.isEditorDisplayOpen()) << "a refused window holds no connection";
        EXPECT_EQ (dispatch (vst2opcodes::effEditClose), 1);
    }

    EXPECT_EQ (xErrorsSeen, 0) << "the plug-in's errors reached the host's handler";
    EXPECT_TRUE (handlerIsStillTheTests());

    // The caught errors left nothing behind that spoils the next window.
    ASSERT_EQ (openEditorIn (makeParent()), 1);
    EXPECT_EQ (control.getEditorInfo().serverKnowsWindow, 1);
}

TEST_F (EditorWindowTests, EditorLinesCanBeSwitchedOff)
{
    createEffect();
    control.setLogCategory (TP_LOG_EDITOR, false);
    control.clearLog();

    ASSERT_EQ (openEditorIn (makeParent()), 1);
    dispatch (vst2opcodes::effEditClose);
    openEditorIn (0);

    for (auto& line : control.getLog())
        EXPECT_EQ (line.find ("editor"), std::string::npos) << line;

    EXPECT_EQ (control.findLogLines ({ "effEditOpen(14)" }).size(), 2u);
}

TEST_F (EditorWindowTests, AWindowThatWentWithItsParentIsHandledQuietly)
{
    for (const bool idleFirst : { true, false })
    {
        SCOPED_TRACE (idleFirst ? "noticed in effEditIdle" : "found out in effEditClose");
        const auto parent = makeParent();
        createEffect();
        ASSERT_EQ (openEditorIn (parent), 1);
        const auto window = (Window) control.getEditorInfo().window;

        XDestroyWindow (display, parent);
        XSync (display, False);
        parents.pop_back();

        if (idleFirst)
        {
            EXPECT_EQ (dispatch (vst2opcodes::effEditIdle), 0);
            EXPECT_EQ (control.getLog().back(), "[" + std::to_string (control.getLatestEffectId())
                                                   + "] editor lost window=" + hex (window));
            EXPECT_EQ (control.getEditorInfo().window, 0u);
            EXPECT_FALSE (control.isEditorDisplayOpen());
        }
        else
        {
            EXPECT_EQ (control.getEditorInfo().serverKnowsWindow, 0);
        }

        EXPECT_EQ (dispatch (vst2opcodes::effEditClose), 1);
        EXPECT_FALSE (control.isEditorDisplayOpen());
        closeEffect (effect);
    }

    EXPECT_EQ (xErrorsSeen, 0);
    EXPECT_TRUE (handlerIsStillTheTests());
}

//==============================================================================
TEST_F (EditorWindowTests, ResizeAfterOpenAsksTheHostWithTheNewSize)
{
    for (const VstIntPtr hostAnswer : { 1, 0 })
    {
        SCOPED_TRACE ("the host answers " + std::to_string (hostAnswer));
        host.sizeWindowAnswer = hostAnswer;
        control.fn.tp_setEditorRect (10, 20, 310, 420);
        control.setEditorResizeAfterOpen (520, 260);
        const auto parent = makeParent();
        createEffect();

        ERect* rect = nullptr;
        ASSERT_EQ (dispatch (vst2opcodes::effEditGetRect, 0, 0, &rect), 1);

        // What a host that asks at that moment would find.
        struct Seen { int rectWidth = 0, rectHeight = 0, windowWidth = 0, windowHeight = 0; };
        std::optional<Seen> seen;

        host.onCall = [&] (const HostCall& call)
        {
            if (call.opcode != vst2opcodes::audioMasterSizeWindow)
                return;

            Seen s { rect->right - rect->left, rect->bottom - rect->top };
            const auto children = childrenOf (parent);

            if (children.size() == 1)
                if (auto attributes = attributesOf (children[0]))
                    s = { s.rectWidth, s.rectHeight, attributes->width, attributes->height };

            seen = s;
        };

        const auto before = host.getCalls (vst2opcodes::audioMasterSizeWindow).size();
        control.fn.tp_clearTriggeredReports();
        control.fn.tp_addTriggeredReport (vst2opcodes::effEditOpen, TP_REPORT_UPDATE_DISPLAY, 0, 0.0f, 1);
        control.clearLog();
        ASSERT_EQ (openEditorIn (parent), 1);
        host.onCall = nullptr;

        const auto id = "[" + std::to_string (control.getLatestEffectId()) + "] ";
        const auto window = hex (control.getEditorInfo().window);
        EXPECT_EQ (control.getLog(), (std::vector<std::string> {
            id + "effEditOpen(14) index=0 value=0 opt=0 parent=" + hex (parent),
            id + "editor window=" + window + " parent=" + hex (parent) + " size=400x300 colour=0x4080c0",
            id + "editor resized window=" + window + " size=520x260",
            id + "host audioMasterSizeWindow(15) index=520 value=260 opt=0",
            id + "host audioMasterUpdateDisplay(42) index=0 value=0 opt=0" })) << "the resize is part of opening";

        const auto calls = host.getCalls (vst2opcodes::audioMasterSizeWindow);
        ASSERT_EQ (calls.size(), before + 1);
        EXPECT_EQ (calls.back().effect, effect);
        EXPECT_EQ (calls.back().index, 520);
        EXPECT_EQ (calls.back().value, 260);

        ASSERT_TRUE (seen.has_value());
        EXPECT_EQ (seen->rectWidth, 520) << "the rectangle changes before the host is asked";
        EXPECT_EQ (seen->rectHeight, 260);
        EXPECT_EQ (seen->windowWidth, 520) << "the window is resized before the host is asked";
        EXPECT_EQ (seen->windowHeight, 260);

        ERect* after = nullptr;
        dispatch (vst2opcodes::effEditGetRect, 0, 0, &after);
        ASSERT_EQ (after, rect) << "the same rectangle, updated";
        EXPECT_EQ (rect->top, 10);
        EXPECT_EQ (rect->left, 20);
        EXPECT_EQ (rect->bottom, 270);
        EXPECT_EQ (rect->right, 540);

        control.setGain (0.5f);
        EXPECT_EQ (rect->right, 540) << "another live setting keeps the effect's new size";

        const auto info = control.getEditorInfo();
        EXPECT_EQ (info.sizeRequests, 1);
        EXPECT_EQ (info.requestedWidth, 520);
        EXPECT_EQ (info.requestedHeight, 260);
        EXPECT_EQ (info.sizeAnswer, (long long) hostAnswer);
        EXPECT_EQ (info.width, 520);
        EXPECT_EQ (info.serverWidth, 520);
        EXPECT_EQ (info.serverHeight, 260);

        dispatch (vst2opcodes::effEditClose);
        closeEffect (effect);
    }
}

TEST_F (EditorWindowTests, WithoutAResizeScriptedTheHostIsNotAsked)
{
    createEffect();
    ASSERT_EQ (openEditorIn (makeParent()), 1);
    EXPECT_TRUE (host.getCalls (vst2opcodes::audioMasterSizeWindow).empty());
    EXPECT_EQ (control.getEditorInfo().sizeRequests, 0);

    control.setEditorResizeAfterOpen (300, 200);
    control.switchOffEditorResizeAfterOpen();
    ASSERT_EQ (openEditorIn (makeParent()), 1);
    EXPECT_TRUE (host.getCalls (vst2opcodes::audioMasterSizeWindow).empty());
}

TEST_F (EditorWindowTests, AnOpenEditorCanBeResizedAndRepaintedLater)
{
    createEffect();
    EXPECT_EQ (control.resizeEditor (0, 300, 100), 0) << "no window, nothing to resize";
    EXPECT_TRUE (host.getCalls (vst2opcodes::audioMasterSizeWindow).empty());

    const auto parent = makeParent();
    ASSERT_EQ (openEditorIn (parent), 1);
    const auto window = (Window) control.getEditorInfo().window;

    host.sizeWindowAnswer = 7;
    EXPECT_EQ (control.resizeEditor (0, 300, 120), 7);
    auto attributes = attributesOf (window);
    ASSERT_TRUE (attributes.has_value());
    EXPECT_EQ (attributes->width, 300);
    EXPECT_EQ (attributes->height, 120);

    const auto calls = host.getCalls (vst2opcodes::audioMasterSizeWindow);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].index, 300);
    EXPECT_EQ (calls[0].value, 120);
    EXPECT_EQ (control.getEditorInfo().sizeAnswer, 7);

    EXPECT_EQ (control.resizeEditor (0, 0, -5), 7) << "sizes below 1 count as 1";
    EXPECT_EQ (attributesOf (window)->width, 1);
    EXPECT_EQ (host.getCalls (vst2opcodes::audioMasterSizeWindow).back().value, 1);

    control.resizeEditor (0, 200, 100);
    expectFilled (window, 200, 100, 0x4080c0);
    control.setEditorColour (0xc03020);
    expectFilled (window, 200, 100, 0xc03020);
    EXPECT_EQ (control.getLog().back(), "[1] editor repainted window=" + hex (window) + " colour=0xc03020");
    EXPECT_EQ (control.getEditorInfo().colour, 0xc03020);
}

//==============================================================================
TEST_F (EditorWithoutDisplayTests, OpeningIsRefusedAndLogged)
{
    ASSERT_FALSE (control.isEditorDisplayOpen());
    const ScopedNoDisplay noDisplay;
    control.setHasEditor (true);
    createEffect();

    EXPECT_EQ (dispatch (vst2opcodes::effEditOpen, 0, 0, reinterpret_cast<void*> ((uintptr_t) 0x400001)), 0);
    EXPECT_EQ (control.getLog().back(), "[1] editor refused: no X display");
    EXPECT_EQ (control.getEditorInfo().openRefusals, 1);
    EXPECT_EQ (control.getEditorInfo().window, 0u);
    EXPECT_FALSE (control.isEditorDisplayOpen());

    EXPECT_EQ (dispatch (vst2opcodes::effEditIdle), 0);
    EXPECT_EQ (dispatch (vst2opcodes::effEditClose), 1);
    EXPECT_EQ (control.resizeEditor (1, 100, 100), 0);
}
