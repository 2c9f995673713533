/*
 * Checks which editor the adapter hands to a host: its own message editor when no plug-in could be
 * loaded, the wrapped plug-in's editor when there is one, and null when the plug-in has none. The
 * message is examined in two ways, by the pixels of a snapshot for colour and position, and by the
 * glyphs sent to a recording renderer for the exact text and font height. Each opening returns an
 * editor that the test owns, and it must be destroyed before the next opening and before its
 * adapter. Tests that create an editor skip when there is no X display.
 */
#include "AdapterTestSupport.h"

#include <PluginEditor.h>

namespace
{
    struct InkBounds
    {
        // The bounds start inverted, so the first differing pixel sets all four through min and
        // max. A right edge still at -1 therefore means that no pixel was found.
        int left = std::numeric_limits<int>::max(), right = -1, top = std::numeric_limits<int>::max(), bottom = -1;
        bool empty() const noexcept { return right < 0; }
    };

    // Where the image differs from its background colour.
    InkBounds findInk (const juce::Image& image, juce::Colour background)
    {
        // The comparison is exact, so the blended pixels at the edge of a letter count as ink too.
        // The bounds are inclusive: a single pixel at (5, 7) gives left and right 5, top and
        // bottom 7.
        InkBounds ink;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != background)
                {
                    ink.left = std::min (ink.left, x);
                    ink.right = std::max (ink.right, x);
                    ink.top = std::min (ink.top, y);
                    ink.bottom = std::max (ink.bottom, y);
                }

        return ink;
    }

    // JUCE's graphics need an X display on Linux; the test command provides a virtual one.
    bool hasDisplay()
    {
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    }

    // This has to be a macro, because GTEST_SKIP returns from the function it stands in; inside a
    // helper it would leave only the helper and the test would carry on.
    #define SKIP_WITHOUT_DISPLAY() if (! hasDisplay()) GTEST_SKIP() << "needs an X display"

    /** A software renderer that also notes each glyph drawn through it, with its font. */
    class GlyphRecorder  : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

        void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
        {
            glyphs.add (glyphNumber);
            // Overwritten at each glyph, so after painting it holds the font of the last one
            // drawn.
            font = getFont();
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
        }

        juce::Array<int> glyphs;
        juce::Font font;
    };

    /** The glyphs of the text in the font, without those of white space (which JUCE
        places but does not draw). */
    juce::Array<int> visibleGlyphsOf (const juce::String& text, const juce::Font& font)
    {
        juce::Array<int> glyphs, visible;
        juce::Array<float> offsets;
        font.getGlyphPositions (text, glyphs, offsets);

        // Pairs glyph i with character i, which holds as long as the font gives one glyph per
        // character. The second bound keeps the text index in range if there are more glyphs than
        // characters.
        for (int i = 0; i < glyphs.size() && i < text.length(); ++i)
            if (! juce::CharacterFunctions::isWhitespace (text[i]))
                visible.add (glyphs[i]);

        return visible;
    }

    // Looks only at direct children, where JUCE puts the corner or border resizer of an editor.
    bool hasResizerChild (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
            if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr
                 || dynamic_cast<juce::ResizableBorderComponent*> (child) != nullptr)
                return true;

        return false;
    }
}

TEST_F (AdapterTest, WithoutAWrappedPluginTheMessageEditorIsShown)
{
    SKIP_WITHOUT_DISPLAY();
    auto adapter = createAdapter (wrapped);
    ASSERT_EQ (adapter->getWrappedPlugin(), nullptr);
    ASSERT_TRUE (adapter->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (adapter->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<AdapterAudioProcessorEditor*> (editor.get()), nullptr);

    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 300);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_FALSE (hasResizerChild (*editor));
    EXPECT_EQ (juce::String (AdapterAudioProcessorEditor::message), "Plugin cannot be found, please run installer again !!!");
}

TEST_F (AdapterTest, TheMessageIsWhiteTextCentredOnOneLine)
{
    SKIP_WITHOUT_DISPLAY();
    auto adapter = createAdapter (wrapped);
    std::unique_ptr<juce::AudioProcessorEditor> editor (adapter->createEditorIfNeeded());

    // At scale 1.0 an image pixel is a component pixel, so (399, 299) below is the last corner of
    // the 400 by 300 editor.
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto background = juce::Colour (0xff323e44);

    ASSERT_EQ (snapshot.getPixelAt (0, 0), background);
    ASSERT_EQ (snapshot.getPixelAt (399, 299), background);

    const auto ink = findInk (snapshot, background);
    ASSERT_FALSE (ink.empty()) << "no text was drawn";

    // One line of 15-pixel text: far less tall than two lines, centred both ways.
    EXPECT_LT (ink.bottom - ink.top, 22);
    // The middle of the ink is compared with half the editor's size, 300 / 2 and 400 / 2. The
    // tolerance of 3 pixels allows for letter shapes that do not fill their line evenly.
    EXPECT_NEAR ((ink.top + ink.bottom) / 2.0, 150.0, 3.0);
    EXPECT_NEAR ((ink.left + ink.right) / 2.0, 200.0, 3.0);
    EXPECT_GT (ink.right - ink.left, 200) << "the whole message fits the width";

    int whitePixels = 0;

    // Only pure white is counted, since smoothed edges mix with the background. The bounds are
    // inclusive, hence the <= in both loops.
    for (int y = ink.top; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x)
            whitePixels += snapshot.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;

    EXPECT_GT (whitePixels, 50) << "the text is white";
}

TEST_F (AdapterTest, TheTextDrawnIsTheMessage)
{
    SKIP_WITHOUT_DISPLAY();
    auto adapter = createAdapter (wrapped);
    std::unique_ptr<juce::AudioProcessorEditor> editor (adapter->createEditorIfNeeded());

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    GlyphRecorder recorder (image);

    {
        // The inner scope ends the Graphics object before the recorder's results are read.
        juce::Graphics g (recorder);
        editor->paintEntireComponent (g, true);
    }

    // Every character, in order, and nothing shortened with an ellipsis.
    const auto expected = visibleGlyphsOf ("Plugin cannot be found, please run installer again !!!", recorder.font);
    // Without this check, two empty lists would compare equal and the test would pass with nothing
    // drawn.
    ASSERT_FALSE (expected.isEmpty());
    EXPECT_EQ (recorder.glyphs, expected);
    EXPECT_FLOAT_EQ (recorder.font.getHeight(), 15.0f);
}

TEST_F (AdapterTest, EveryOpeningGivesAFreshEditor)
{
    SKIP_WITHOUT_DISPLAY();
    auto adapter = createAdapter (wrapped);

    std::unique_ptr<juce::AudioProcessorEditor> first (adapter->createEditorIfNeeded());
    EXPECT_EQ (adapter->getActiveEditor(), first.get());
    // JUCE hands back the active editor while one exists, so the first must be deleted for the
    // second call to create another. Its destructor also clears the processor's active editor.
    first.reset();
    EXPECT_EQ (adapter->getActiveEditor(), nullptr);

    // The two pointers are not compared, because the new editor may be allocated at the old
    // address.
    std::unique_ptr<juce::AudioProcessorEditor> second (adapter->createEditorIfNeeded());
    EXPECT_NE (second, nullptr);
    EXPECT_EQ (adapter->getActiveEditor(), second.get());
}

// JUCE's VST 2 editor window keeps the plug-in's own size and is never resizable; the
// bundle tests check that the host cannot resize it (EveryEditorTest).
TEST_F (AdapterTest, TheWrappedPluginsOwnEditorIsHandedOverAtEachOpening)
{
    SKIP_WITHOUT_DISPLAY();
    auto& plugin = wrapped.putTestPlugin (thisProduct());
    plugin.setHasEditor (true);
    plugin.fn.tp_setEditorRect (0, 0, 240, 320);

    auto adapter = createAdapter (wrapped);
    ASSERT_NE (adapter->getWrappedPlugin(), nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (adapter->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // The editor belongs to the wrapped instance and not to the adapter, so it is handed over as
    // it is, without an adapter editor around it.
    EXPECT_EQ (&editor->processor, adapter->getWrappedPlugin());
    EXPECT_EQ (dynamic_cast<AdapterAudioProcessorEditor*> (editor.get()), nullptr);

    editor.reset();
    std::unique_ptr<juce::AudioProcessorEditor> reopened (adapter->createEditorIfNeeded());
    EXPECT_NE (reopened, nullptr);
    EXPECT_EQ (&reopened->processor, adapter->getWrappedPlugin());
}

TEST_F (AdapterTest, AWrappedPluginWithoutEditorStillReportsOne)
{
    wrapped.putTestPlugin (thisProduct()).setHasEditor (false);
    auto adapter = createAdapter (wrapped);
    ASSERT_NE (adapter->getWrappedPlugin(), nullptr);

    // The adapter's answer does not depend on the wrapped plug-in, so a true result here does not
    // promise an editor, and the caller must be ready for null.
    EXPECT_TRUE (adapter->hasEditor());
    EXPECT_EQ (adapter->createEditorIfNeeded(), nullptr);
}
