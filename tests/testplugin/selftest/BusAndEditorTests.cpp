#include "SelfTestHost.h"

#include <cstring>

using namespace selftest;

namespace
{
    class BusTests : public TestPluginFixture
    {
    protected:
        struct Pin
        {
            VstIntPtr answer = 0;
            std::string label;
            int flags = 0, arrangementType = 0;
        };

        Pin getPin (bool isInput, int pin)
        {
            VstPinProperties props;
            std::memset (&props, 0, sizeof (props));
            Pin result;
            result.answer = dispatch (isInput ? vst2opcodes::effGetInputProperties : vst2opcodes::effGetOutputProperties, pin, 0, &props);
            result.label = props.label;
            result.flags = props.flags;
            result.arrangementType = (int) props.arrangementType;
            return result;
        }

        /** A speaker arrangement with room for eight speakers, whichever header is used. */
        struct Arrangement
        {
            Arrangement (int type, int numChannels)
                : storage (sizeof (VstSpeakerArrangement) + 8 * sizeof (VstSpeakerProperties), 0)
            {
                get()->type = (decltype (get()->type)) type;
                get()->numChannels = numChannels;

                for (int i = 0; i < numChannels && i < 8; ++i)
                    get()->speakers[i].type = (decltype (get()->speakers[i].type)) (i + 1);
            }

            VstSpeakerArrangement* get()    { return reinterpret_cast<VstSpeakerArrangement*> (storage.data()); }

            std::vector<uint8_t> storage;
        };
    };

    class EditorTests : public TestPluginFixture {};
}

//==============================================================================
TEST_F (BusTests, PinsPairIntoStereoOrStayMono)
{
    struct Case { int channels; int pin; VstIntPtr answer; const char* label; int flags; int arrangementType; };

    const Case cases[] =
    {
        { 2, 0, 1, "In 1", TP_PIN_IS_ACTIVE | TP_PIN_IS_STEREO, 1 },
        { 2, 1, 1, "In 2", TP_PIN_IS_ACTIVE, 0 },
        { 2, 2, 0, "", 0, 0 },
        { 1, 0, 1, "In 1", TP_PIN_IS_ACTIVE, 0 },
        { 4, 2, 1, "In 3", TP_PIN_IS_ACTIVE | TP_PIN_IS_STEREO, 1 },
        { 3, 2, 1, "In 3", TP_PIN_IS_ACTIVE, 0 },
        { 0, 0, 0, "", 0, 0 }
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.channels) + " channels, pin " + std::to_string (c.pin));
        control.setChannelCounts (c.channels, c.channels);
        createEffect();

        EXPECT_EQ (effect->numInputs, c.channels);
        EXPECT_EQ (effect->numOutputs, c.channels);

        const auto pin = getPin (true, c.pin);
        EXPECT_EQ (pin.answer, c.answer);
        EXPECT_EQ (pin.label, c.label);
        EXPECT_EQ (pin.flags, c.flags);
        EXPECT_EQ (pin.arrangementType, c.arrangementType);

        const auto outPin = getPin (false, c.pin);
        EXPECT_EQ (outPin.answer, c.answer);
        EXPECT_EQ (outPin.flags, c.flags);
    }
}

TEST_F (BusTests, PinAnswersCanBeOverriddenOrRefused)
{
    createEffect();
    control.fn.tp_setPinProperties (0, 0, "Main Out", TP_PIN_IS_ACTIVE | TP_PIN_USE_SPEAKER, 0);

    const auto out = getPin (false, 0);
    EXPECT_EQ (out.answer, 1);
    EXPECT_EQ (out.label, "Main Out");
    EXPECT_EQ (out.flags, TP_PIN_IS_ACTIVE | TP_PIN_USE_SPEAKER);
    EXPECT_EQ (getPin (true, 0).label, "In 1") << "the override is for one direction";

    control.fn.tp_setAnswersPinProperties (0);
    EXPECT_EQ (getPin (true, 0).answer, 0);
    EXPECT_EQ (getPin (false, 0).answer, 0);
}

TEST_F (BusTests, SpeakerArrangementsAreRecordedAndAnswered)
{
    createEffect();
    Arrangement stereo (1, 2), mono (0, 1);

    EXPECT_EQ (dispatch (vst2opcodes::effSetSpeakerArrangement, 0, (VstIntPtr) stereo.get(), stereo.get()), 1);
    EXPECT_EQ (dispatch (vst2opcodes::effSetSpeakerArrangement, 0, (VstIntPtr) mono.get(), stereo.get()), 0)
        << "by default only matching channel counts are accepted";

    TestPluginSpeakerArrangement in {}, out {};
    EXPECT_EQ (control.fn.tp_getLastSpeakerArrangement (1, &in), 2);
    control.fn.tp_getLastSpeakerArrangement (0, &out);
    EXPECT_EQ (in.present, 1);
    EXPECT_EQ (in.type, 0);
    EXPECT_EQ (in.numChannels, 1);
    EXPECT_EQ (in.speakerTypes[0], 1);
    EXPECT_EQ (out.numChannels, 2);
    EXPECT_EQ (out.speakerTypes[1], 2);
    EXPECT_EQ (control.getLog().back(), "[1] effSetSpeakerArrangement(42) index=0 value="
                                          + std::to_string ((VstIntPtr) mono.get()) + " opt=0 in=0/1 out=1/2");

    control.fn.tp_setSpeakerArrangementAnswer (1);
    EXPECT_EQ (dispatch (vst2opcodes::effSetSpeakerArrangement, 0, 0, stereo.get()), 1);
    control.fn.tp_getLastSpeakerArrangement (1, &in);
    EXPECT_EQ (in.present, 0);
}

TEST_F (BusTests, ReportedSpeakerArrangementIsOptional)
{
    createEffect();
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;

    EXPECT_EQ (dispatch (vst2opcodes::effGetSpeakerArrangement, 0, (VstIntPtr) &in, &out), 0);
    EXPECT_EQ (in, nullptr);

    control.fn.tp_setReportedSpeakerArrangement (1, 1, 1);
    ASSERT_EQ (dispatch (vst2opcodes::effGetSpeakerArrangement, 0, (VstIntPtr) &in, &out), 1);
    ASSERT_NE (in, nullptr);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (in->type, 1);
    EXPECT_EQ (in->numChannels, 2);
    EXPECT_EQ (out->numChannels, 2);
    EXPECT_EQ (out->speakers[1].type, 2);
}

//==============================================================================
TEST_F (EditorTests, WithoutAnEditorTheRectangleIsNotHandedOut)
{
    createEffect();
    ERect* rect = nullptr;

    EXPECT_EQ (dispatch (vst2opcodes::effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ (rect, nullptr);
    EXPECT_EQ (dispatch (vst2opcodes::effEditOpen, 0, 0, (void*) 0x1234), 0);
    EXPECT_EQ (control.getEffectState().editorOpen, 0);
}

TEST_F (EditorTests, TheRectangleStaysValidAndFollowsTheScript)
{
    control.setHasEditor (true);
    control.fn.tp_setEditorRect (10, 20, 210, 420);
    createEffect();
    EXPECT_EQ ((int) effect->flags & 1, 1);

    ERect* rect = nullptr;
    ASSERT_EQ (dispatch (vst2opcodes::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE (rect, nullptr);
    EXPECT_EQ (rect->top, 10);
    EXPECT_EQ (rect->left, 20);
    EXPECT_EQ (rect->bottom, 210);
    EXPECT_EQ (rect->right, 420);

    control.fn.tp_setEditorRect (0, 0, 100, 200);
    EXPECT_EQ (rect->right, 200) << "the same rectangle, updated";

    ERect* again = nullptr;
    dispatch (vst2opcodes::effEditGetRect, 0, 0, &again);
    EXPECT_EQ (again, rect);
}

TEST_F (EditorTests, OpenAndCloseAreTrackedEvenWhenNoWindowCanBeMade)
{
    // &parent is no X window (and there may be no display): the call is refused,
    // but counted. Real windows are in EditorWindowTests.cpp.
    control.setHasEditor (true);
    createEffect();
    int parent = 0;

    EXPECT_EQ (dispatch (vst2opcodes::effEditOpen, 0, 0, &parent), 0);
    auto state = control.getEffectState();
    EXPECT_EQ (state.editorOpen, 1);
    EXPECT_EQ (state.editorOpenCount, 1);
    EXPECT_EQ (state.editorParent, &parent);
    EXPECT_EQ (control.findLogLines ({ "effEditOpen(14)", " parent=0x" }).size(), 1u);
    EXPECT_EQ (control.findLogLines ({ "[1] editor refused: " }).size(), 1u);

    EXPECT_EQ (dispatch (vst2opcodes::effEditClose), 1);
    EXPECT_EQ (control.getEffectState().editorOpen, 0);
}
