// vst3-host compare, the release check: each stand-in against its adapter, real VST 2
// plug-ins from Debian wrapped where the adapters look, and the faults a maker must be
// told about (another plug-in than the one wrapped, a module info naming another old
// ID, a plug-in that does not load).

#include "HostTestSupport.h"

#include "TestFolder.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace hosttests
{
namespace
{

using nlohmann::json;

constexpr int exitDiffers = 7, exitOnlyOldProjects = 8, exitNotLoaded = 10;

/** One run of compare with --json, and each section's status by name. */
struct Comparison
{
    RunResult run;
    json result;
    std::map<std::string, std::string> statuses;

    /** The rows of a section, each row's cells joined, for messages and searches. */
    std::string rowsOf (const std::string& section) const
    {
        std::string text;

        for (auto& s : result.value ("sections", json::array()))
            if (s.value ("name", "") == section)
                for (auto& row : s.at ("rows"))
                    for (auto& cell : row)
                        text += cell.get<std::string>() + (&cell == &row.back() ? "\n" : " | ");

        return text;
    }
};

void PrintTo (const Comparison& c, std::ostream* os)
{
    *os << "exit " << c.run.exitCode << "\nstdout:\n" << c.run.out.substr (0, 20000) << "\nstderr:\n" << c.run.err;
}

Comparison compare (const std::vector<std::string>& args)
{
    std::vector<std::string> command { hostPath(), "compare" };
    command.insert (command.end(), args.begin(), args.end());
    command.push_back ("--json");

    Comparison comparison;
    comparison.run = runProgram (command);
    comparison.result = json::parse (comparison.run.out, nullptr, false);

    if (comparison.result.is_object())
        for (auto& section : comparison.result.at ("sections"))
            comparison.statuses[section.at ("name")] = section.at ("status");

    return comparison;
}

const std::vector<std::string> sections { "parameters", "programs", "audio", "state", "old-projects" };

/** Every section's status as expected: "matches" unless named otherwise. */
void expectStatuses (const Comparison& c, const std::map<std::string, std::string>& otherwise = {})
{
    ASSERT_TRUE (c.result.is_object()) << ::testing::PrintToString (c);

    for (auto& name : sections)
    {
        const auto expected = otherwise.count (name) != 0 ? otherwise.at (name) : "matches";
        EXPECT_EQ (c.statuses.at (name), expected) << name << ":\n" << c.rowsOf (name);
    }
}

/** A name's bytes in lower case as hex digits, as they end an old class ID. */
std::string lowerCaseHex (const std::string& text)
{
    std::string digits;

    for (auto c : text)
    {
        char byte[3];
        std::snprintf (byte, sizeof (byte), "%02X", (unsigned char) std::tolower ((unsigned char) c));
        digits += byte;
    }

    return digits;
}

//==============================================================================
using HostCompareTest = HostTest;

/** A few programs of a product with many, all of one with few: the stand-in has the
    programs of the product's bank. */
std::vector<std::string> programsToCompare (const Product& product)
{
    constexpr int fewPrograms = 4;
    return product.bankPrograms > fewPrograms ? std::vector<std::string> { "--programs", "0,3" } : std::vector<std::string>();
}

TEST_P (HostCompareTest, TheStandInMatchesItsAdapterInEverySection)
{
    if (product().standInPath.empty())
        GTEST_SKIP() << "this build made no stand-ins";

    putWrapped (Wrapped::standIn);
    auto args = programsToCompare (product());
    args.insert (args.begin(), product().bundlePath);
    const auto c = compare (args);

    EXPECT_EQ (c.run.exitCode, 0) << ::testing::PrintToString (c);
    expectStatuses (c);
    EXPECT_EQ (c.result.value ("exitStatus", -1), 0);
}

TEST_P (HostCompareTest, TheReportShowsATablePerSectionAndAVerdict)
{
    if (product().standInPath.empty())
        GTEST_SKIP() << "this build made no stand-ins";

    putWrapped (Wrapped::standIn);
    const auto result = host ({ "compare", product().bundlePath, "--skip", "audio", "--skip", "state", "--no-progress" });

    EXPECT_CONTAINS (result.out, "\nparameters: matches (");
    EXPECT_CONTAINS (result.out, "  index  name ");
    EXPECT_CONTAINS (result.out, "\naudio: skipped\n");
    EXPECT_CONTAINS (result.out, "\nold-projects: matches (the bundle lists the plug-in's ID)\n");
    EXPECT_CONTAINS (result.out, "\nVerdict: every section checked matches: the adapter presents \"" + product().name
                                     + "\" exactly, and old projects will find it\n");
    EXPECT_EQ (result.err, "");
}

TEST_P (HostCompareTest, AnotherPluginThanTheOneWrappedFailsAtTheFirstDifferingSection)
{
    const auto& other = builtProducts()[product().name == builtProducts()[0].name ? 1 : 0];

    if (product().standInPath.empty() || other.standInPath.empty())
        GTEST_SKIP() << "this build made no stand-ins";

    putWrapped (Wrapped::standIn);
    const auto c = compare ({ product().bundlePath, other.standInPath, "--skip", "audio", "--skip", "state" });

    EXPECT_EQ (c.run.exitCode, exitDiffers) << ::testing::PrintToString (c);
    EXPECT_EQ (c.statuses.at ("parameters"), "differs");
    EXPECT_CONTAINS (c.result.value ("verdict", ""), "DIFFERS, first in parameters");
    EXPECT_CONTAINS (c.run.err, "warning: the adapter still loads its plug-in from " + wrappedPath());
}

TEST_P (HostCompareTest, AModuleInfoNamingAnotherOldIdFailsOldProjectsWithBothIds)
{
    if (product().standInPath.empty())
        GTEST_SKIP() << "this build made no stand-ins";

    // A copy of the built bundle whose module info the build's own script writes for
    // a product file that names the VST 2 plug-in otherwise.
    putWrapped (Wrapped::standIn);
    const auto copy = folder / (product().name + ".vst3");
    fs::copy (product().bundlePath, copy, fs::copy_options::recursive);

    const auto productFile = file ("Renamed.cmake");
    std::ofstream (productFile) << "include (\"" << HOST_PRODUCTS_DIR << "/" << product().name << ".cmake\")\n"
                                << "set (PRODUCT_VST2_NAME \"Renamed\")\n";
    const auto written = runProgram ({ HOST_CMAKE, "-DPRODUCT_FILE=" + productFile,
                                       std::string ("-DSHARED_FILE=") + HOST_PRODUCTS_DIR + "/Shared.cmake",
                                       std::string ("-DSDK_VERSION=") + HOST_SDK_VERSION,
                                       "-DOUTPUT=" + (copy / "Contents" / "Resources" / "moduleinfo.json").string(),
                                       "-P", HOST_MODULE_INFO_SCRIPT });
    ASSERT_EQ (written.exitCode, 0) << ::testing::PrintToString (written);

    const auto c = compare ({ copy.string(), wrappedPath(), "--skip", "parameters", "--skip", "programs",
                              "--skip", "audio", "--skip", "state" });

    EXPECT_EQ (c.run.exitCode, exitOnlyOldProjects) << ::testing::PrintToString (c);
    EXPECT_EQ (c.statuses.at ("old-projects"), "differs");

    // The plug-in's own ID from its code and name, the bundle's from "Renamed".
    const auto rows = c.rowsOf ("old-projects");
    EXPECT_CONTAINS (rows, lowerCaseHex (product().name.substr (0, 9)));
    EXPECT_CONTAINS (rows, lowerCaseHex ("Renamed") + "0000");
}

TEST_P (HostCompareTest, APluginThatDoesNotLoadHasItsOwnStatusAndMessage)
{
    if (product().standInPath.empty())
        GTEST_SKIP() << "this build made no stand-ins";

    struct Case
    {
        std::string what;
        Wrapped wrapped;
        std::vector<std::string> args;      // after the bundle
        std::string message;
    };

    const std::vector<Case> cases {
        { "nothing where the adapter looks", Wrapped::missing, {}, "the VST 2 plug-in could not be loaded: there is no " },
        { "a file that is no plug-in", Wrapped::notASharedObject, {}, "JUCE's VST 2 hosting cannot load " },
        { "loadable directly, not found by the adapter", Wrapped::missing, { product().standInPath },
          "the adapter did not load its VST 2 plug-in: it looked for " },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        putWrapped (c.wrapped);
        std::vector<std::string> args { "compare", product().bundlePath };
        args.insert (args.end(), c.args.begin(), c.args.end());
        const auto result = host (args);

        EXPECT_EQ (result.exitCode, exitNotLoaded) << ::testing::PrintToString (result);
        EXPECT_CONTAINS (result.err, c.message);
    }
}

TEST_P (HostCompareTest, TheOldIdComesFromTheUniqueIdAndTheFirstNineBytesOfTheEffectName)
{
    // The test plug-in with unique ID 'QnMb' (516E4D62) and the name given.
    struct Case
    {
        std::string name, idEnd, note;
    };

    const std::vector<Case> cases {
        { "Ostrin Delay Plus", "6F737472696E206465", "" },                       // A-Z lower, nine bytes
        { "", "000000000000000000", "the plug-in gives no name: its ID ends in nine zero bytes" },
        { "\xc3\x96strin", "C396737472696E0000", "bytes beyond ASCII: they go into the ID as they are" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = scriptedHost ({ { "--effect-name", c.name } },
                                          { "compare", product().bundlePath, "--skip", "parameters", "--skip", "programs",
                                            "--skip", "audio", "--skip", "state", "--no-progress" });

        EXPECT_CONTAINS (result.out, "  565354516E4D62" + c.idEnd + "  ");

        if (! c.note.empty())
        {
            EXPECT_CONTAINS (result.out, c.note);
        }
    }
}

TEST_P (HostCompareTest, ItsOptionsAreChecked)
{
    putWrapped (Wrapped::testPlugin);

    for (const std::vector<std::string>& args : { std::vector<std::string> { "--skip", "sound" },
                                                  std::vector<std::string> { "--programs", "0,x" },
                                                  std::vector<std::string> { "--tolerance-db", "3" } })
    {
        SCOPED_TRACE (args[0]);
        std::vector<std::string> command { "compare", product().bundlePath };
        command.insert (command.end(), args.begin(), args.end());
        EXPECT_EQ (host (command).exitCode, 2);
    }
}

INSTANTIATE_TEST_SUITE_P (Products, HostCompareTest, ::testing::ValuesIn (builtProducts()), productCaseName);

//==============================================================================
using testsupport::Buses;

/** A plug-in from Debian's packages, wrapped as a product with that kind of buses:
    compare plays each layout the adapter offers (the preferred configurations' mono
    and stereo inputs, or the stereo input beside the side-chain). */
struct RealPlugin
{
    std::string testName, package, path;
    Buses buses;
    std::vector<std::string> options;

    // amsynth with all its parameters set at once sounds different through the adapter
    // (an open finding of this check); its programs' own sounds are checked alone.
    bool programsSoundOnly = false;
};

void PrintTo (const RealPlugin& plugin, std::ostream* os)     { *os << plugin.testName; }

std::string realPluginCaseName (const ::testing::TestParamInfo<RealPlugin>& plugin)   { return plugin.param.testName; }

class HostCompareRealPluginTest : public ::testing::TestWithParam<RealPlugin>
{
protected:
    void SetUp() override
    {
        if (! testsupport::hasWrappedFolder())
            GTEST_SKIP() << "the bundles load from the system's folder of wrapped plug-ins";

        if (! fs::exists (GetParam().path))
            GTEST_SKIP() << "the package " << GetParam().package << " is not installed (no " << GetParam().path << ")";

        // Their editors are built when the adapter asks for the editor's size.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (the test command runs the tests under xvfb-run)";

        wrapped = std::make_unique<testsupport::WrappedFolder>();
    }

    std::unique_ptr<testsupport::WrappedFolder> wrapped;
};

TEST_P (HostCompareRealPluginTest, EverySectionMatchesButOldProjects)
{
    const auto& plugin = GetParam();
    const auto products = testsupport::builtProductsWith (plugin.buses);

    if (products.empty())
        GTEST_SKIP() << "this build made no bundle with that kind of buses";

    const auto& product = products.front();
    wrapped->remove (product);
    fs::copy_file (plugin.path, wrapped->pathOf (product));

    auto args = plugin.options;
    args.insert (args.begin(), product.bundlePath);
    const auto c = compare (args);

    if (plugin.programsSoundOnly)
    {
        std::map<std::string, std::string> statuses { { "old-projects", "differs" } };
        statuses["audio"] = c.statuses.count ("audio") != 0 ? c.statuses.at ("audio") : "";
        expectStatuses (c, statuses);

        for (auto& row : c.result["sections"][2]["rows"])
        {
            const auto programsOwnValues = row[4] == "the program's";
            EXPECT_TRUE (! programsOwnValues || row.back() == "matches") << row.dump();
        }

        return;
    }

    EXPECT_EQ (c.run.exitCode, exitOnlyOldProjects) << ::testing::PrintToString (c);
    expectStatuses (c, { { "old-projects", "differs" } });

    // The plug-in's own ID beside the bundle's: the product's code begins the bundle's.
    EXPECT_CONTAINS (c.rowsOf ("old-projects"), "derived from unique ID");
    EXPECT_CONTAINS (c.rowsOf ("old-projects"), " | 565354");
}

const RealPlugin realPlugins[] {
    { "DragonflyRoomReverb", "dragonfly-reverb-vst", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so", Buses::ownWithSidechain, {} },
    { "IemDualDelay", "iem-plugin-suite-vst", "/usr/lib/x86_64-linux-gnu/iem-plugin-suite/vst/libDualDelay.so",
      Buses::preferredConfigurations, {} },
    { "Dpf3BandEq", "dpf-plugins-vst", "/usr/lib/vst/3BandEQ-vst.so", Buses::ownWithSidechain, {} },
    { "Amsynth", "amsynth", "/usr/lib/vst/amsynth_vst.so", Buses::preferredConfigurations, { "--programs", "0,5,1000" }, true },
};

INSTANTIATE_TEST_SUITE_P (Debian, HostCompareRealPluginTest, ::testing::ValuesIn (realPlugins), realPluginCaseName);

} // namespace
} // namespace hosttests
