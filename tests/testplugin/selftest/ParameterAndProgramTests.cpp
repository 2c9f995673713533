#include "SelfTestHost.h"

#include <cstring>

using namespace selftest;

namespace
{
    class ParameterTests : public TestPluginFixture {};
    class ProgramTests : public TestPluginFixture {};
}

//==============================================================================
TEST_F (ParameterTests, DefaultParametersHaveNamesLabelsTextsAndInitialValues)
{
    struct Case { int index; const char* name; const char* label; const char* text; float value; };

    const Case cases[] =
    {
        { 0, "Gain",   "dB", "0.500", 0.5f },
        { 1, "Mix",    "%",  "1.000", 1.0f },
        { 2, "Switch", "",   "Off",   0.0f },
        { 3, "Mode",   "",   "A",     0.0f }
    };

    createEffect();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (getText (vst2opcodes::effGetParamName, c.index), c.name);
        EXPECT_EQ (getText (vst2opcodes::effGetParamLabel, c.index), c.label);
        EXPECT_EQ (getText (vst2opcodes::effGetParamDisplay, c.index), c.text);
        EXPECT_EQ (effect->getParameter (effect, c.index), c.value);
        EXPECT_EQ (dispatch (vst2opcodes::effCanBeAutomated, c.index), 1);
    }
}

TEST_F (ParameterTests, TextIsTheLastStepAtOrBelowTheValue)
{
    struct Case { int index; float value; const char* text; };

    const Case cases[] =
    {
        { 2, 0.0f, "Off" }, { 2, 0.49f, "Off" }, { 2, 0.5f, "On" }, { 2, 1.0f, "On" },
        { 3, 0.33f, "A" }, { 3, 0.34f, "B" }, { 3, 0.66f, "B" }, { 3, 0.875f, "C" },
        { 0, 0.125f, "0.125" }
    };

    createEffect();

    for (auto& c : cases)
    {
        effect->setParameter (effect, c.index, c.value);
        EXPECT_EQ (getText (vst2opcodes::effGetParamDisplay, c.index), c.text) << "index " << c.index << " value " << c.value;
    }

    // Below the first threshold there is no text; an empty table is numeric again.
    control.setParameterTextSteps (2, { { 0.5f, "On" } });
    effect->setParameter (effect, 2, 0.0f);
    EXPECT_EQ (getText (vst2opcodes::effGetParamDisplay, 2), "");
    effect->setParameter (effect, 2, 0.5f);
    EXPECT_EQ (getText (vst2opcodes::effGetParamDisplay, 2), "On");

    control.setParameterTextSteps (2, {});
    EXPECT_EQ (getText (vst2opcodes::effGetParamDisplay, 2), "0.500");
}

TEST_F (ParameterTests, NamesKeepTheirBytesAndNeverOverrunSixtyFourBytes)
{
    const std::string longName (40, 'x');
    const std::string tooLong (100, 'y');
    const std::string latin1 = "\xe9t\xe9";
    const std::string utf8 = "Gr\xc3\xb6\xc3\x9f" "e";

    control.setParameterName (0, longName);
    control.setParameterName (1, tooLong);
    control.setParameterName (2, latin1);
    control.setParameterName (3, utf8);
    createEffect();

    EXPECT_EQ (getText (vst2opcodes::effGetParamName, 0), longName);
    EXPECT_EQ (getText (vst2opcodes::effGetParamName, 2), latin1);
    EXPECT_EQ (getText (vst2opcodes::effGetParamName, 3), utf8);

    char buffer[256];
    std::memset (buffer, 0x55, sizeof (buffer));
    dispatch (vst2opcodes::effGetParamName, 1, 0, buffer);
    EXPECT_EQ (std::string (buffer), tooLong.substr (0, 63));
    EXPECT_EQ (buffer[64], 0x55) << "wrote beyond 64 bytes";

    control.setParameterName (0, "Renamed");
    EXPECT_EQ (getText (vst2opcodes::effGetParamName, 0), "Renamed") << "names change in live effects";
}

TEST_F (ParameterTests, CountsFromNegativeToVeryLarge)
{
    struct Case { int count; int probe; const char* name; };

    const Case cases[] =
    {
        { 0, 0, "" }, { -5, 0, "" }, { 25000, 17, "Param 17" }, { 25000, 24999, "Param 24999" }, { 25000, 25000, "" }
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        control.setParameterCount (c.count);
        createEffect();

        EXPECT_EQ (effect->numParams, c.count);
        EXPECT_EQ (getText (vst2opcodes::effGetParamName, c.probe), c.name);
        EXPECT_EQ (dispatch (vst2opcodes::effCanBeAutomated, c.probe), *c.name != 0 ? 1 : 0);
        EXPECT_EQ (effect->getParameter (effect, c.probe), 0.0f);
    }
}

TEST_F (ParameterTests, AutomatableFlagAndDefaultsArePerParameter)
{
    createEffect();
    control.setParameterAutomatable (1, false);
    EXPECT_EQ (dispatch (vst2opcodes::effCanBeAutomated, 0), 1);
    EXPECT_EQ (dispatch (vst2opcodes::effCanBeAutomated, 1), 0) << "live effects take the flag";

    control.setParameterDefault (1, 0.25f);
    EXPECT_EQ (effect->getParameter (effect, 1), 1.0f) << "an initial value is for new effects";
    createEffect();
    EXPECT_EQ (effect->getParameter (effect, 1), 0.25f);
}

TEST_F (ParameterTests, ValuesAreStoredAndTextsParsedBack)
{
    createEffect();
    effect->setParameter (effect, 1, 0.3f);
    effect->setParameter (effect, 9, 0.7f);
    EXPECT_EQ (effect->getParameter (effect, 1), 0.3f);
    EXPECT_EQ (effect->getParameter (effect, 9), 0.0f);
    EXPECT_EQ (control.fn.tp_getParameterValue (0, 1), 0.3f);

    EXPECT_EQ (dispatch (vst2opcodes::effString2Parameter, 2, 0, (void*) "On"), 1);
    EXPECT_EQ (effect->getParameter (effect, 2), 0.5f);
    EXPECT_EQ (dispatch (vst2opcodes::effString2Parameter, 0, 0, (void*) "0.75"), 1);
    EXPECT_EQ (effect->getParameter (effect, 0), 0.75f);
    EXPECT_EQ (dispatch (vst2opcodes::effString2Parameter, 4, 0, (void*) "0.75"), 0);

    control.fn.tp_setParameterValue (0, 3, 0.9f);
    EXPECT_EQ (getText (vst2opcodes::effGetParamDisplay, 3), "C");
}

//==============================================================================
TEST_F (ProgramTests, DefaultIsOneProgramNamedDefault)
{
    createEffect();
    char buffer[256] = {};

    EXPECT_EQ (dispatch (vst2opcodes::effGetProgram), 0);
    EXPECT_EQ (getText (vst2opcodes::effGetProgramName, 0), "Default");
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgramNameIndexed, 0, -1, buffer), 1);
    EXPECT_STREQ (buffer, "Default");
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgramNameIndexed, 1, -1, buffer), 0);
}

TEST_F (ProgramTests, EachProgramKeepsItsOwnValues)
{
    control.setPrograms ({ "P0", "P1", "P2" });
    control.fn.tp_setProgramParameterValue (1, 0, 0.9f);
    createEffect();

    EXPECT_EQ (effect->numPrograms, 3);
    EXPECT_EQ (effect->getParameter (effect, 0), 0.5f);

    dispatch (vst2opcodes::effSetProgram, 0, 1);
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgram), 1);
    EXPECT_EQ (effect->getParameter (effect, 0), 0.9f);
    effect->setParameter (effect, 0, 0.1f);

    dispatch (vst2opcodes::effSetProgram, 0, 2);
    EXPECT_EQ (effect->getParameter (effect, 0), 0.5f);
    dispatch (vst2opcodes::effSetProgram, 0, 1);
    EXPECT_EQ (effect->getParameter (effect, 0), 0.1f) << "the edit was kept with its program";

    for (VstIntPtr invalid : { 3, -1 })
    {
        dispatch (vst2opcodes::effSetProgram, 0, invalid);
        EXPECT_EQ (dispatch (vst2opcodes::effGetProgram), 1);
    }
}

TEST_F (ProgramTests, NamesAreReadIndexedAndRenamedForTheCurrentProgram)
{
    control.setPrograms ({ "P0", "P1" });
    createEffect();
    char buffer[256] = {};

    dispatch (vst2opcodes::effSetProgram, 0, 1);
    dispatch (vst2opcodes::effSetProgramName, 0, 0, (void*) "Renamed");
    EXPECT_EQ (getText (vst2opcodes::effGetProgramName, 0), "Renamed");
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgramNameIndexed, 0, -1, buffer), 1);
    EXPECT_STREQ (buffer, "P0");
    EXPECT_EQ (control.getProgramName (0, 1), "Renamed");

    control.fn.tp_setProgramName (0, "Live");
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgramNameIndexed, 0, -1, buffer), 1);
    EXPECT_STREQ (buffer, "Live");

    control.fn.tp_setSupportsIndexedProgramNames (0);
    std::strcpy (buffer, "untouched");
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgramNameIndexed, 0, -1, buffer), 0);
    EXPECT_STREQ (buffer, "untouched");
}

TEST_F (ProgramTests, NoProgramsAndOddCurrentPrograms)
{
    control.setPrograms ({});
    createEffect();
    char buffer[256] = "untouched";

    EXPECT_EQ (effect->numPrograms, 0);
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgram), 0);
    EXPECT_EQ (getText (vst2opcodes::effGetProgramName, 0), "");
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgramNameIndexed, 0, -1, buffer), 0);
    dispatch (vst2opcodes::effSetProgram, 0, 0);
    effect->setParameter (effect, 0, 0.2f);
    EXPECT_EQ (effect->getParameter (effect, 0), 0.2f) << "values live on without programs";

    control.setPrograms ({ "P0", "P1", "P2" });
    control.fn.tp_setProgramParameterValue (2, 1, 0.4f);
    control.setInitialProgram (2);
    createEffect();
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgram), 2);
    EXPECT_EQ (effect->getParameter (effect, 1), 0.4f);

    control.setInitialProgram (-1);
    createEffect();
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgram), -1);
    EXPECT_EQ (getText (vst2opcodes::effGetProgramName, 0), "");
    dispatch (vst2opcodes::effSetProgram, 0, 0);
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgram), 0);
}
