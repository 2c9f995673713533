// vst3-host info against the built bundles: what it reports with and without the
// wrapped plug-in.

#include "HostTestSupport.h"

#include <algorithm>
#include <functional>
#include <iomanip>
#include <regex>
#include <sstream>

namespace hosttests
{
namespace
{


using HostInfoTest = HostTest;

constexpr const char* notFound = "Wrapped plug-in: not found or not loadable";

TEST_P (HostInfoTest, WithoutTheWrappedPluginItSaysNotFoundOrNotLoadable)
{
    const auto result = host ({ "info", product().bundlePath });

    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.out, notFound);
    EXPECT_EQ (result.err, "");

    // What JUCE's wrapper shows of an adapter without its plug-in: its bypass, the
    // MIDI CC parameters counted (not listed), one unnamed program.
    EXPECT_CONTAINS (result.out, "2081 in all; 2080 of them are the MIDI CC parameters");
    EXPECT_LACKS (result.out, "MIDI CC 0|");
    EXPECT_CONTAINS (result.out, "\"Factory Presets\", ID 1886548852, 1 program:\n        0  \"\"\n");
}

TEST_P (HostInfoTest, EveryKindOfBrokenPluginIsNotFoundOrNotLoadable)
{
    const auto info = std::vector<std::string> { "info", product().bundlePath };

    const std::vector<std::pair<std::string, std::function<RunResult()>>> cases
    {
        { "a folder",                      [&] { putWrapped (Wrapped::folder);            return host (info); } },
        { "a file that is no library",     [&] { putWrapped (Wrapped::notASharedObject);  return host (info); } },
        { "a library without entry point", [&] { putWrapped (Wrapped::noEntryPoint);      return host (info); } },
        { "an entry point giving null",    [&] { return scriptedHost ({ { "--fail", "null-effect" } }, info); } },
        { "an effect with a wrong magic",  [&] { return scriptedHost ({ { "--fail", "bad-magic" } }, info); } },
    };

    for (auto& [what, run] : cases)
    {
        SCOPED_TRACE (what);
        const auto result = run();

        ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
        EXPECT_CONTAINS (result.out, notFound);
        EXPECT_CONTAINS (result.out, "2081 in all; 2080 of them are the MIDI CC parameters");
    }
}

TEST_P (HostInfoTest, ANegativeParameterCountLoadsWithoutParameters)
{
    const auto result = scriptedHost ({ { "--parameter-count", "-3" } }, { "info", product().bundlePath });

    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.out, "Wrapped plug-in: found (0 parameters, 1 program)");
    EXPECT_CONTAINS (result.out, "2081 in all; 2080 of them are the MIDI CC parameters");
}

TEST_P (HostInfoTest, TheClassesCarryTheProductsIdentity)
{
    const auto result = host ({ "info", product().bundlePath });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    // The last four bytes of both class IDs are the plug-in code.
    std::ostringstream code;
    for (auto c : product().code)
        code << std::hex << std::uppercase << std::setw (2) << std::setfill ('0') << (int) (unsigned char) c;

    EXPECT_CONTAINS (result.out, "Classes (2):\n  [0] " + product().name + "\n      category:      Audio Module Class\n"
                                 "      class ID:      ABCDEF019182FAEB514E444C" + code.str() + "\n");
    EXPECT_CONTAINS (result.out, "  [1] " + product().name + "\n      category:      Component Controller Class\n"
                                 "      class ID:      ABCDEF011234ABCD514E444C" + code.str() + "\n");
    EXPECT_EQ (countOf (result.out, "      version:       " + product().version + "\n"), 2);
    EXPECT_EQ (countOf (result.out, "      subcategories: " + product().subCategories + "\n"), 2);
    EXPECT_EQ (countOf (result.out, "      SDK version:   VST 3.7.2\n"), 2);
    EXPECT_EQ (countOf (result.out, "      vendor:        Quendal\n"), 2);
}

TEST_P (HostInfoTest, BusesAreListedWithTheirNamesAndArrangements)
{
    const auto result = host ({ "info", product().bundlePath });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    EXPECT_CONTAINS (result.out, "  audio input  0: \"Input\", main, 2 channels, arrangement Stereo");
    EXPECT_CONTAINS (result.out, "  audio output 0: \"Output\", main, 2 channels, arrangement Stereo");
    EXPECT_CONTAINS (result.out, "  event input  0: \"MIDI Input\", main, 16 channels");

    if (product().buses == testsupport::Buses::ownWithSidechain)
        EXPECT_CONTAINS (result.out, "  audio input  1: \"Sidechain\", aux, 2 channels, arrangement Stereo");
    else
        EXPECT_LACKS (result.out, "audio input  1");
}

TEST_P (HostInfoTest, WithTheTestPluginItListsItsParametersAndProgram)
{
    putWrapped (Wrapped::testPlugin);
    const auto result = host ({ "info", product().bundlePath });

    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.out, "Wrapped plug-in: found (4 parameters, 1 program)");
    EXPECT_CONTAINS (result.out, "2085 in all; 2080 of them are the MIDI CC parameters");

    // Index, the ID JUCE hashes from the name, title, then the rest of the row.
    EXPECT_CONTAINS (result.out, "      0  0x0021bf9f  \"Gain\"");
    EXPECT_CONTAINS (result.out, "      2  0x1460a354  \"Switch\"");
    EXPECT_CONTAINS (result.out, "  1      yes          0.0000   0.0000 \"Off\"");    // Switch: one step
    EXPECT_CONTAINS (result.out, "1 program:\n        0  \"Default\"\n");
}

TEST_P (HostInfoTest, ALongValueTextKeepsItsColumnApartFromTheFlags)
{
    const std::string longText = "a value text far longer than the value column is wide";
    const auto result = scriptedHost ({ { "--value-texts", "2=" + longText } }, { "info", product().bundlePath });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    // The flags start two spaces or more after the long text, and in the same column
    // on every row, so that the table still reads as one.
    const std::regex row (R"re(^\s+\d+\s+0x[0-9a-f]{8}\s.*\S  +(\S+)$)re");
    std::istringstream lines (result.out);
    std::vector<std::size_t> flagColumns;

    for (std::string line; std::getline (lines, line);)
        if (std::smatch m; std::regex_match (line, m, row))
            flagColumns.push_back ((std::size_t) m.position (1));

    EXPECT_CONTAINS (result.out, "  0.0000 \"" + longText + "\"  ");
    ASSERT_EQ (flagColumns.size(), 5u) << result.out;   // the test plug-in's four and the bypass
    EXPECT_EQ (std::count (flagColumns.begin(), flagColumns.end(), flagColumns[0]), 5) << result.out;
}

TEST_P (HostInfoTest, LatencyTailAndProgramsComeFromTheWrappedPlugin)
{
    const auto result = scriptedHost ({ { "--latency", "64" }, { "--tail", "4800" }, { "--programs", "Warm,Bright,Dark" } },
                                      { "info", product().bundlePath });

    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.out, "  latency: 64 samples\n  tail:    4800 samples\n");
    // The adapter names every entry after the current program; the host says so.
    EXPECT_CONTAINS (result.out, "3 programs:\n        0  \"Warm\"  (current)\n        1  \"Warm\"\n        2  \"Warm\"\n"
                                 "      (every entry carries the same name: choose a program by its number)\n");
    EXPECT_CONTAINS (result.out, "Wrapped plug-in: found (4 parameters, 3 programs)");
}

TEST_P (HostInfoTest, AnInfiniteTailIsCalledInfinite)
{
    const auto result = scriptedHost ({ { "--tail", "2147483647" } }, { "info", product().bundlePath });

    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.out, "  tail:    infinite\n");
}

TEST_P (HostInfoTest, APluginWithoutParametersButNamedProgramsIsFound)
{
    // The verdict rests on parameters and program names together.
    const auto result = scriptedHost ({ { "--parameters", "" }, { "--programs", "Only" } }, { "info", product().bundlePath });

    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.out, "Wrapped plug-in: found (0 parameters, 1 program)");
}

INSTANTIATE_TEST_SUITE_P (Products, HostInfoTest, ::testing::ValuesIn (builtProducts()), productCaseName);

} // namespace
} // namespace hosttests
