// What the controller shows of the wrapped plug-in: its parameters and programs when it
// loads, JUCE's own parameters alone when it does not.

#include "BundleTestSupport.h"
#include "JuceVst3Facts.h"

#include "Strings.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

using jucevst3::numMidiControllerParameters;

const std::vector<std::string> scriptedNames { "Delay Time", "Feedback", "Tone", "Width", "Dry/Wet" };

/** The IDs JUCE's wrapper gives its own parameters. It numbers them one way for a
    processor whose parameters are all objects of JUCE's parameter classes (as one
    without any parameters counts) and another way for one that publishes its
    parameters by index, as the adapter does when the wrapped plug-in is there.
*/
struct JuceParameterIds
{
    Vst::ParamID bypass, firstMidiController;
};

constexpr JuceParameterIds idsWithoutParameters { jucevst3::bypassParameterIdWithoutIndex, jucevst3::firstMidiControllerIdWithoutIndex };

/** By index: the bypass takes the ID after the last index, the MIDI controller
    stand-ins follow the program parameter if there is one.
*/
JuceParameterIds idsBehindIndexedParameters (int numParameters, bool hasProgramParameter)
{
    return { (Vst::ParamID) numParameters, (Vst::ParamID) (numParameters + 1 + (hasProgramParameter ? 1 : 0)) };
}

/** Checks the parameters JUCE's wrapper adds behind the plug-in's own, from index
    first on: its bypass, the program parameter if asked for, then the MIDI controller
    stand-ins, channel by channel.
*/
void expectJuceParametersFrom (const std::vector<Vst::ParameterInfo>& infos, int first,
                               bool hasProgramParameter, JuceParameterIds ids)
{
    const auto firstController = first + 1 + (hasProgramParameter ? 1 : 0);
    ASSERT_EQ ((int) infos.size(), firstController + numMidiControllerParameters);

    const auto& bypass = infos[(size_t) first];
    EXPECT_EQ (getTitle (bypass), jucevst3::bypassParameterTitle);
    EXPECT_EQ (bypass.id, ids.bypass);
    EXPECT_EQ (bypass.flags, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass);
    EXPECT_EQ (bypass.stepCount, 1);

    for (int i = 0; i < numMidiControllerParameters; ++i)
    {
        const auto& info = infos[(size_t) (firstController + i)];
        const auto title = jucevst3::midiControllerTitle (i / jucevst3::numMidiControllers, i % jucevst3::numMidiControllers);

        ASSERT_EQ (getTitle (info), title);
        ASSERT_EQ (info.id, ids.firstMidiController + (Vst::ParamID) i) << title;
        ASSERT_EQ (info.flags, 0) << title;
    }
}

//==============================================================================
class AbsentWrappedPluginTest : public PluginTest {};

TEST_P (AbsentWrappedPluginTest, ControllerShowsOnlyJucesOwnParameters)
{
    const auto infos = createPlugin().getParameterInfos();

    EXPECT_EQ (plugin->getParameterCount(), 1 + numMidiControllerParameters);
    expectJuceParametersFrom (infos, 0, false, idsWithoutParameters);
}

TEST_P (AbsentWrappedPluginTest, ControllerShowsOneUnnamedProgram)
{
    const auto programs = readProgramList (createPlugin());

    EXPECT_EQ (programs.count, 1);
    EXPECT_EQ (programs.names, std::vector<std::string> { "" });
}

INSTANTIATE_TEST_SUITE_P (Products, AbsentWrappedPluginTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::missing, Wrapped::notASharedObject })),
                          pluginCaseName);

//==============================================================================
class PresentWrappedPluginTest : public PluginTest
{
protected:
    void expectScriptedParametersFirst()
    {
        const auto infos = plugin->getParameterInfos();
        ASSERT_GE (infos.size(), scriptedNames.size());

        for (size_t i = 0; i < scriptedNames.size(); ++i)
        {
            SCOPED_TRACE (scriptedNames[i]);
            EXPECT_EQ (getTitle (infos[i]), scriptedNames[i]);
            EXPECT_EQ (infos[i].id, parameterIdForName (scriptedNames[i]));
            EXPECT_EQ (infos[i].flags, Vst::ParameterInfo::kCanAutomate);
            EXPECT_EQ (infos[i].stepCount, 0);
        }
    }
};

TEST_P (PresentWrappedPluginTest, ControllerShowsTheWrappedParametersBeforeJucesOwn)
{
    testPlugin().setParameters (scriptedNames);
    createPlugin();

    EXPECT_EQ (plugin->getParameterCount(), (int) scriptedNames.size() + 1 + numMidiControllerParameters);
    expectScriptedParametersFirst();

    const auto numScripted = (int) scriptedNames.size();
    expectJuceParametersFrom (plugin->getParameterInfos(), numScripted, false,
                              idsBehindIndexedParameters (numScripted, false));
}

TEST_P (PresentWrappedPluginTest, ControllerReachedOnlyByMessagesShowsTheSameParameters)
{
    // With proxies in between, JUCE's controller finds its processor through a message
    // that the host application creates and the proxies carry.
    testPlugin().setParameters (scriptedNames);
    createPlugin ({ PluginConnection::throughProxies });

    EXPECT_GE (module->getHostApplication().getNumMessagesCreated(), 1);
    EXPECT_GE (plugin->getControllerToComponentProxy()->getNumMessagesPassed(), 1);
    EXPECT_EQ (plugin->getParameterCount(), (int) scriptedNames.size() + 1 + numMidiControllerParameters);
    expectScriptedParametersFirst();
}

TEST_P (PresentWrappedPluginTest, ControllerShowsTheWrappedProgramsAndAProgramParameter)
{
    testPlugin().setPrograms ({ "Short", "Long", "Ping Pong" });
    testPlugin().setInitialProgram (1);
    testPlugin().setParameters (scriptedNames);
    createPlugin();

    // JUCE's VST 2 hosting selects program 0 when it loads a plug-in, whatever the
    // plug-in started with; every entry carries the name of the current program.
    const auto programs = readProgramList (*plugin);
    EXPECT_EQ (programs.count, 3);
    EXPECT_EQ (programs.names, (std::vector<std::string> { "Short", "Short", "Short" }));

    const auto infos = plugin->getParameterInfos();
    const auto numScripted = (int) scriptedNames.size();
    expectJuceParametersFrom (infos, numScripted, true, idsBehindIndexedParameters (numScripted, true));
    ASSERT_GT (infos.size(), scriptedNames.size() + 1);

    const auto& program = infos[scriptedNames.size() + 1];
    EXPECT_EQ (getTitle (program), jucevst3::programParameterTitle);
    EXPECT_EQ (program.id, jucevst3::programParameterId);
    EXPECT_EQ (program.flags, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsProgramChange);
    EXPECT_EQ (program.stepCount, 2);
    EXPECT_DOUBLE_EQ (program.defaultNormalizedValue, 0.0);
}

TEST_P (PresentWrappedPluginTest, DefaultTestPluginGivesOneNamedProgramAndNoProgramParameter)
{
    createPlugin();

    EXPECT_EQ (readProgramList (*plugin).names, std::vector<std::string> { "Default" });

    // The test plug-in's four default parameters, then JUCE's own without a program parameter.
    expectJuceParametersFrom (plugin->getParameterInfos(), 4, false, idsBehindIndexedParameters (4, false));
}

INSTANTIATE_TEST_SUITE_P (Products, PresentWrappedPluginTest,
                          ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
