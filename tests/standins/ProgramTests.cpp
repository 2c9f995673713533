// The programs as a VST 2 host sees them: how many, their names, what selecting one
// does, and that edits stay with the program they were made in.

#include "HostedStandIn.h"

#include <gtest/gtest.h>

namespace
{

// Programs 0 to 7 carry the factory names. From 8 on the name counts from one, so index 8 is "Init
// 9" and the last name ends in the number of programs.
TEST (DelayPrograms, FactoryProgramsFirstThenNumberedInits)
{
    const auto numPrograms = delayProduct().bankPrograms;
    auto instance = loadStandIn (delayProduct());
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getNumPrograms(), numPrograms);

    const juce::StringArray factory { "Classic Echo", "Slapback", "Quarter Repeats", "Dotted Eighth",
                                      "Ping-Pong Wide", "Dub Space", "Tape Wash", "Doubler" };
    juce::StringArray all;

    for (int i = 0; i < numPrograms; ++i)
    {
        const auto name = instance->getProgramName (i);
        EXPECT_EQ (name, i < factory.size() ? factory[i] : "Init " + juce::String (i + 1)) << "program " << i;
        all.add (name);
    }

    // Distinct names, so that a host can pick a program by its name.
    all.removeDuplicates (false);
    // Duplicates were removed with case respected, so two names that differ only in case count as
    // distinct. Reading all the names must also leave program 0 selected.
    EXPECT_EQ (all.size(), numPrograms);
    EXPECT_EQ (instance->getCurrentProgram(), 0);
}

// The texts stand in parameter order: texts[i] is compared with parameter i.
struct ProgramCase { int program; juce::StringArray texts; };

void PrintTo (const ProgramCase& c, std::ostream* out)     { *out << "program " << c.program; }

class DelayProgramSelection : public testing::TestWithParam<ProgramCase> {};

// Texts of the seven real parameters after selecting the program.
TEST_P (DelayProgramSelection, SelectingAProgramSetsItsValues)
{
    auto instance = loadStandIn (delayProduct());
    ASSERT_NE (instance, nullptr);

    instance->setCurrentProgram (GetParam().program);
    EXPECT_EQ (instance->getCurrentProgram(), GetParam().program);

    for (int i = 0; i < GetParam().texts.size(); ++i)
        EXPECT_EQ (instance->getParameters()[i]->getCurrentValueAsText(), GetParam().texts[i]) << "parameter " << i;
}

// Factory programs with tempo sync both off and on, then program 100, which lies past the eight
// factory ones and so must show the default texts of the parameters.
INSTANTIATE_TEST_SUITE_P (Programs, DelayProgramSelection, testing::Values (
    ProgramCase { 1,   { "95 ms",  "10 %", "35 %", "Off", "1/8",  "Off", "120 Hz" } },
    ProgramCase { 3,   { "375 ms", "45 %", "30 %", "On",  "1/8.", "Off", "150 Hz" } },
    ProgramCase { 4,   { "250 ms", "55 %", "35 %", "On",  "1/8",  "On",  "200 Hz" } },
    ProgramCase { 7,   { "30 ms",  "0.0 %", "50 %", "Off", "1/8",  "Off", "20 Hz" } },
    ProgramCase { 100, { "350 ms", "35 %", "30 %", "Off", "1/8",  "Off", "80 Hz" } }));

// Leaves an edited program and comes back to it. The edit is never saved explicitly, so switching
// programs has to keep it.
TEST (DelayPrograms, EditsStayWithTheirProgram)
{
    auto instance = loadStandIn (delayProduct());
    ASSERT_NE (instance, nullptr);
    const auto mix = findParameter (*instance, "Mix");

    instance->setCurrentProgram (5);
    setParameterByText (*instance, "Mix", "80 %");
    instance->setCurrentProgram (6);
    // Program 6 has its own Mix of 45 %. Had the edit leaked into it, or had the switch not loaded
    // its values, this would still read 80 %.
    EXPECT_EQ (parameterText (*instance, "Mix"), "45 %");

    instance->setCurrentProgram (5);
    EXPECT_EQ (parameterText (*instance, "Mix"), "80 %");
    EXPECT_EQ (instance->getParameters()[mix]->getCurrentValueAsText(), "80 %");
}

TEST (DelayPrograms, RenamingTheCurrentProgram)
{
    auto instance = loadStandIn (delayProduct());
    ASSERT_NE (instance, nullptr);

    // Program 9 is selected first because this is about renaming the program in use, whose name
    // must be seen at once, without switching away and back.
    instance->setCurrentProgram (9);
    instance->changeProgramName (9, "My Echo");
    EXPECT_EQ (instance->getProgramName (9), "My Echo");
    // The neighbour keeps its name, which would change if the rename were off by one.
    EXPECT_EQ (instance->getProgramName (8), "Init 9");
}

// One factory program; a product with a larger bank fills the rest with inits.
TEST (ReverbPrograms, HallFirstThenNumberedInits)
{
    const auto numPrograms = reverbProduct().bankPrograms;
    auto instance = loadStandIn (reverbProduct());
    ASSERT_NE (instance, nullptr);

    ASSERT_EQ (instance->getNumPrograms(), numPrograms);
    EXPECT_EQ (instance->getCurrentProgram(), 0);
    EXPECT_EQ (instance->getProgramName (0), "Hall");

    // With a bank of a single program this loop does not run, and "Hall" is all there is to check.
    for (int i = 1; i < numPrograms; ++i)
        EXPECT_EQ (instance->getProgramName (i), "Init " + juce::String (i + 1)) << "program " << i;
}

} // namespace
