/*
    Tests of the uninstaller's main, compiled from the application's own main.m
    under the name uninstallerMain and run against the framework framework layer, which
    records each call main makes.
*/

#include <gtest/gtest.h>

#include "FrameworksControl.h"

#include <climits>
#include <ostream>
#include <string>
#include <vector>

extern "C" int uninstallerMain (int argc, const char* argv[]);

namespace
{

//==============================================================================
class UninstallerMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frameworksReset();
        frameworksSetTracing (0);
    }

    // Calls main with a NULL-terminated vector, as the process start-up does,
    // and keeps the vector so that its address can be compared with what the
    // framework layer received.
    int runMain (const std::vector<std::string>& args)
    {
        arguments = args;
        argv.clear();

        for (auto& arg : arguments)
            argv.push_back (arg.c_str());

        argv.push_back (nullptr);
        return uninstallerMain ((int) arguments.size(), argv.data());
    }

    static std::vector<FrameworkCall> getCalls()
    {
        std::vector<FrameworkCall> calls;

        for (int i = 0; i < frameworksGetNumCalls(); ++i)
            calls.push_back (frameworksGetCall (i));

        return calls;
    }

    static std::vector<FrameworkCallKind> getCallKinds()
    {
        std::vector<FrameworkCallKind> kinds;

        for (auto& call : getCalls())
            kinds.push_back (call.kind);

        return kinds;
    }

    std::vector<std::string> arguments;
    std::vector<const char*> argv;
};

const std::vector<FrameworkCallKind> threeSteps { frameworksMainBundleCall, frameworksLoadScriptsCall, frameworksApplicationMainCall };

//==============================================================================
struct ArgumentCase
{
    const char* name;
    std::vector<std::string> args;
};

std::ostream& operator<< (std::ostream& stream, const ArgumentCase& argumentCase)
{
    return stream << argumentCase.name;
}

class UninstallerMainArgumentsTest : public UninstallerMainTest,
                                     public ::testing::WithParamInterface<ArgumentCase>
{
};

TEST_P (UninstallerMainArgumentsTest, TakesTheThreeStepsInOrderAndPassesArgumentsUnchanged)
{
    const auto& args = GetParam().args;
    runMain (args);

    ASSERT_EQ (getCallKinds(), threeSteps);

    const auto calls = getCalls();
    EXPECT_NE (calls[0].bundle, nullptr);
    EXPECT_EQ (calls[1].bundle, calls[0].bundle) << "scripts must be loaded from the bundle that mainBundle returned";

    // The very vector main was given, not a copy or a shifted view of it.
    EXPECT_EQ (calls[2].argc, (int) args.size());
    EXPECT_EQ (calls[2].argv, argv.data());

    for (size_t i = 0; i < args.size(); ++i)
        EXPECT_EQ (std::string (argv[i]), args[i]) << "argument " << i << " was changed";

    EXPECT_EQ (argv.back(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (ArgumentVectors, UninstallerMainArgumentsTest, ::testing::Values (
    ArgumentCase { "None", {} },
    ArgumentCase { "ProgramNameOnly", { "Ambrel-Uninstaller" } },
    ArgumentCase { "LaunchedWithOptions", { "/Applications/Ambrel-Uninstaller.app/Contents/MacOS/Ambrel-Uninstaller",
                                            "-psn_0_1234567", "", "two words", "-NSDocumentRevisionsDebugMode", "YES" } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
class UninstallerMainScriptLoadingTest : public UninstallerMainTest,
                                         public ::testing::WithParamInterface<FrameworkScriptLoading>
{
};

TEST_P (UninstallerMainScriptLoadingTest, StartsTheLoopWhateverTheScriptLoadingGives)
{
    frameworksSetScriptLoading (GetParam());
    frameworksSetLoopResult (5);

    EXPECT_EQ (runMain ({ "Ambrel-Uninstaller" }), 5);

    ASSERT_EQ (getCallKinds(), threeSteps);
    EXPECT_EQ (getCalls()[1].scriptLoading, GetParam());
    EXPECT_EQ (getCalls()[2].argc, 1);
}

INSTANTIATE_TEST_SUITE_P (Outcomes, UninstallerMainScriptLoadingTest,
                          ::testing::Values (frameworksScriptsLoaded, frameworksScriptsNone, frameworksScriptsFailed),
                          [] (const auto& info)
                          {
                              switch (info.param)
                              {
                                  case frameworksScriptsNone:    return std::string ("NoScripts");
                                  case frameworksScriptsFailed:  return std::string ("LoadingFailed");
                                  case frameworksScriptsLoaded:  break;
                              }

                              return std::string ("Loaded");
                          });

TEST_F (UninstallerMainTest, StartsTheLoopWhenThereIsNoBundle)
{
    // The script loading then goes to nil and does nothing, as on macOS.
    frameworksSetBundleMissing (1);
    frameworksSetLoopResult (9);

    EXPECT_EQ (runMain ({ "Ambrel-Uninstaller", "x" }), 9);

    const std::vector<FrameworkCallKind> expected { frameworksMainBundleCall, frameworksApplicationMainCall };
    ASSERT_EQ (getCallKinds(), expected);
    EXPECT_EQ (getCalls()[0].bundle, nullptr);
    EXPECT_EQ (getCalls()[1].argc, 2);
    EXPECT_EQ (getCalls()[1].argv, argv.data());
}

//==============================================================================
TEST_F (UninstallerMainTest, ReturnsWhatTheLoopReturns)
{
    for (int loopResult : { 0, 1, -1, 3, 255, 256, INT_MIN, INT_MAX })
    {
        SCOPED_TRACE (loopResult);
        frameworksReset();
        frameworksSetTracing (0);
        frameworksSetLoopResult (loopResult);

        EXPECT_EQ (runMain ({ "Ambrel-Uninstaller" }), loopResult);
        EXPECT_EQ (frameworksGetNumCalls(), 3);
    }
}

} // namespace
