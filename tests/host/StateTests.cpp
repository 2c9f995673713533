// vst3-host state save / load: a saved state brings back a changed parameter and the
// program, in vst3-host's own JUCE-hosted plug-in and in the harness's info.

#include "HostTestSupport.h"

namespace hosttests
{
namespace
{

using HostStateTest = HostTest;

const std::map<std::string, std::string> threePrograms { { "--programs", "Warm,Bright,Dark" } };

// Bright and Dark hold Gain and Mix values of their own; Warm the initial ones (0.5, 1).
const std::map<std::string, std::string> programsWithValues { { "--programs", "Warm,Bright,Dark" },
                                                              { "--program-values", "1:0=0.125,1:1=0.375,2:0=0.875,2:1=0.625" } };

TEST_P (HostStateTest, SaveAndLoadBringBackAChangedParameterAndTheProgram)
{
    const auto preset = file ("state.vstpreset");

    const auto saved = scriptedHost (threePrograms, { "state", "save", product().bundlePath, preset,
                                                      "--program", "2", "--set", "Gain=0.25" });
    ASSERT_EQ (saved.exitCode, 0) << ::testing::PrintToString (saved);
    EXPECT_CONTAINS (saved.out, "Program: 2 of 3\n");
    EXPECT_CONTAINS (saved.out, "  \"Program\" = 1.0000 \"Dark\"\n");
    EXPECT_CONTAINS (saved.out, "  \"Gain\" = 0.2500 \"0.250\"\n");

    // A fresh process, a fresh plug-in at its defaults: only the file carries them.
    const auto loaded = scriptedHost (threePrograms, { "state", "load", product().bundlePath, preset });
    ASSERT_EQ (loaded.exitCode, 0) << ::testing::PrintToString (loaded);
    EXPECT_CONTAINS (loaded.out, "Program: 2 of 3\n");
    EXPECT_CONTAINS (loaded.out, "  \"Program\" = 1.0000 \"Dark\"\n");
    EXPECT_CONTAINS (loaded.out, "  \"Gain\" = 0.2500 \"0.250\"\n");

    const auto info = scriptedHost (threePrograms, { "info", product().bundlePath, "--state", preset });
    ASSERT_EQ (info.exitCode, 0) << ::testing::PrintToString (info);
    EXPECT_CONTAINS (info.out, "  0.2500 \"0.250\"");
    EXPECT_CONTAINS (info.out, "        2  \"Dark\"  (current)\n");
}

TEST_P (HostStateTest, AChosenProgramShowsItsOwnValuesOnSaveAndLoad)
{
    // The adapter reports a new program's values to the host; what state save prints
    // and the file holds must both be that program's, not the one it started with.
    struct Case
    {
        std::vector<std::string> settings;
        std::string program, gain, mix;
    };

    const std::vector<Case> cases {
        { { "--program", "2" },                      "2", "0.8750 \"0.875\"", "0.6250 \"0.625\"" },
        { { "--program", "1", "--set", "Mix=0.25" }, "1", "0.1250 \"0.125\"", "0.2500 \"0.250\"" },   // the set value wins
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.settings));
        const auto preset = file ("program" + c.program + ".vstpreset");

        std::vector<std::string> save { "state", "save", product().bundlePath, preset };
        save.insert (save.end(), c.settings.begin(), c.settings.end());

        for (const auto& args : { save, std::vector<std::string> { "state", "load", product().bundlePath, preset } })
        {
            SCOPED_TRACE (args[1]);
            const auto result = scriptedHost (programsWithValues, args);

            ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
            EXPECT_CONTAINS (result.out, "Program: " + c.program + " of 3\n");
            EXPECT_CONTAINS (result.out, "  \"Gain\" = " + c.gain + "\n");
            EXPECT_CONTAINS (result.out, "  \"Mix\" = " + c.mix + "\n");
        }
    }
}

TEST_P (HostStateTest, WithoutAStateThePluginStartsAtItsDefaults)
{
    // The counterpart of the test above: the values it finds are not there by chance.
    const auto result = scriptedHost (threePrograms, { "state", "save", product().bundlePath, file ("state.vstpreset") });

    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.out, "Program: 0 of 3\n");
    EXPECT_CONTAINS (result.out, "  \"Gain\" = 0.5000 \"0.500\"\n");
}

TEST_P (HostStateTest, RenderTakesTheStateToo)
{
    const auto preset = file ("state.vstpreset");
    ASSERT_EQ (scriptedHost (threePrograms, { "state", "save", product().bundlePath, preset, "--program", "1" }).exitCode, 0);
    writeAudio (file ("in.wav"), makeTestAudio (2, 100, 48000.0));

    // The program comes back and --set wins over the state.
    const auto result = scriptedHost (threePrograms, { "render", product().bundlePath, file ("in.wav"), file ("out.wav"),
                                                       "--state", preset });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto info = scriptedHost (threePrograms, { "state", "save", product().bundlePath, file ("again.vstpreset"),
                                                     "--state", preset, "--set", "Mix=0.125" });
    ASSERT_EQ (info.exitCode, 0) << ::testing::PrintToString (info);
    EXPECT_CONTAINS (info.out, "Program: 1 of 3\n");
    EXPECT_CONTAINS (info.out, "  \"Program\" = 0.5000 \"Bright\"\n");
    EXPECT_CONTAINS (info.out, "  \"Mix\" = 0.1250 \"0.125\"\n");
}

TEST_P (HostStateTest, TheStateOfTheOtherProductIsRefused)
{
    const auto preset = file ("state.vstpreset");
    ASSERT_EQ (scriptedHost ({}, { "state", "save", product().bundlePath, preset }).exitCode, 0);

    const auto& other = builtProducts()[product().name == builtProducts()[0].name ? 1 : 0];

    for (const std::vector<std::string>& args : { std::vector<std::string> { "info", other.bundlePath, "--state", preset },
                                                  std::vector<std::string> { "state", "load", other.bundlePath, preset } })
    {
        SCOPED_TRACE (args[0]);
        const auto result = host (args);
        EXPECT_EQ (result.exitCode, 4) << ::testing::PrintToString (result);
        EXPECT_EQ (result.err.rfind ("vst3-host: ", 0), 0u) << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P (Products, HostStateTest, ::testing::ValuesIn (builtProducts()), productCaseName);

} // namespace
} // namespace hosttests
