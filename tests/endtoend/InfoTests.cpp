// What a host sees of each product with its stand-in in place, as vst3-host info lists
// it: the stand-in's parameters under their own names with their current texts, its
// switches as one-step parameters, its placeholder slots ("", "-", "~") not
// automatable, and its programs; and, without the stand-in, that the adapter has none.

#include "HostToolSupport.h"
#include "JuceVst3Facts.h"

namespace endtoend
{
namespace
{

struct ExpectedParameter
{
    std::string title;
    int steps;
    bool automatable;
    std::string text;   // as the stand-in loads
};

/** What info shows of a product with a stand-in of the design. */
struct ExpectedInfo
{
    StandIn design;
    std::vector<ExpectedParameter> parameters;
    std::vector<std::string> lines;
};

const std::vector<ExpectedInfo>& expectedInfos()
{
    // Continuous parameters and multi-way choices have no steps for the host; only a
    // two-state parameter becomes a one-step switch. The adapter names every program
    // after the current one.
    static const std::vector<ExpectedInfo> infos {
        { StandIn::delay,
          { { "Delay Time", 0, true, "350 ms" }, { "Feedback", 0, true, "35 %" }, { "Mix", 0, true, "30 %" },
            { "Tempo Sync", 1, true, "Off" },   { "Note Value", 0, true, "1/8" }, { "Ping-Pong", 1, true, "Off" },
            { "Low Cut", 0, true, "80 Hz" },    { "", 0, false, "" },            { "-", 0, false, "" },
            { "~", 0, false, "" } },
          { "\"Factory Presets\", ID 1886548852, 128 programs:",
            "  0  \"Classic Echo\"  (current)",
            "127  \"Classic Echo\"",
            "(every entry carries the same name: choose a program by its number)",
            "Wrapped plug-in: found (10 parameters, 128 programs)" } },
        { StandIn::reverb,
          { { "Size", 0, true, "50 %" }, { "Damping", 0, true, "40 %" }, { "Width", 0, true, "100 %" },
            { "Mix", 0, true, "30 %" },  { "Pre-Delay", 0, true, "20 ms" }, { "Freeze", 1, true, "Off" } },
          { "\"Factory Presets\", ID 1886548852, 1 program:",
            "  0  \"Hall\"",
            "Wrapped plug-in: found (6 parameters, 1 program)" } },
    };

    return infos;
}

class EndToEndInfoTest : public HostToolTest, public ::testing::WithParamInterface<Product>
{
};

TEST_P (EndToEndInfoTest, ListsTheStandInsParametersSwitchesPlaceholdersAndPrograms)
{
    const auto* c = entryForDesignOf (GetParam(), expectedInfos());
    ASSERT_NE (c, nullptr);
    const auto result = host ({ "info", bundleOf (GetParam()) });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    // The stand-in's parameters first, index for index, then the two the wrapper adds.
    const auto rows = parseInfoParameters (result.out);
    ASSERT_GE (rows.size(), c->parameters.size()) << result.out;

    for (size_t i = 0; i < c->parameters.size(); ++i)
    {
        const auto& expected = c->parameters[i];
        SCOPED_TRACE ("parameter " + std::to_string (i) + " \"" + expected.title + "\"");
        EXPECT_EQ (rows[i].index, (int) i);
        EXPECT_EQ (rows[i].title, expected.title);
        EXPECT_EQ (rows[i].steps, expected.steps);
        EXPECT_EQ (rows[i].automatable, expected.automatable);
        EXPECT_EQ (rows[i].valueText, expected.text);
    }

    for (auto& line : c->lines)
        EXPECT_CONTAINS (result.out, line);
}

INSTANTIATE_TEST_SUITE_P (Products, EndToEndInfoTest, ::testing::ValuesIn (productsWithStandIns()),
                          testsupport::productCaseName);

//==============================================================================
class MissingStandInTest : public HostToolTest, public ::testing::WithParamInterface<Product>
{
};

TEST_P (MissingStandInTest, InfoSaysTheWrappedPlugInIsNotFoundWithOrWithoutAState)
{
    const auto& product = GetParam();
    const auto bundle = bundleOf (product);
    const auto saved = host ({ "state", "save", bundle, "{dir}/state.vstpreset" });
    ASSERT_EQ (saved.exitCode, 0) << ::testing::PrintToString (saved);

    standIns->remove (product);

    // The adapter takes a state it cannot hand on without complaint and stays neutral.
    for (auto& args : { std::vector<std::string> { "info", bundle },
                        std::vector<std::string> { "info", bundle, "--state", "{dir}/state.vstpreset" } })
    {
        SCOPED_TRACE (args.size() == 2 ? "without a state" : "with a state");
        const auto result = host (args);
        ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
        EXPECT_CONTAINS (result.out, "Wrapped plug-in: not found or not loadable");

        const auto rows = parseInfoParameters (result.out);
        ASSERT_EQ (rows.size(), 1u) << result.out;
        EXPECT_EQ (rows[0].title, jucevst3::bypassParameterTitle);
    }
}

INSTANTIATE_TEST_SUITE_P (Products, MissingStandInTest, ::testing::ValuesIn (productsWithStandIns()),
                          testsupport::productCaseName);

} // namespace
} // namespace endtoend
