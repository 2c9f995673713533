// The component's state as a host saves and loads it: the adapter's block (the wrapped
// plug-in's own state followed by the current program, index big-endian, then the
// maker code), behind which JUCE's VST3 wrapper keeps data of its own.

#include "BundleTestSupport.h"
#include "JuceVst3Facts.h"

#include <algorithm>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

using jucevst3::programParameterId;

/** How the wrapped plug-in is set up before the state is taken. */
struct StateCase
{
    std::string name;
    std::vector<std::string> programs;
    int program;                                    // selected through the program parameter
    std::vector<std::pair<int, float>> values;      // parameter index, value
};

void PrintTo (const StateCase& c, std::ostream* os)    { *os << c.name; }

const std::vector<StateCase> stateCases {
    { "OneProgram",       { "Only" },                       0, { { 0, 0.125f }, { 3, 0.75f } } },
    { "LastOfThree",      { "Near", "Mid", "Far" },         2, { { 1, 0.375f }, { 2, 1.0f } } },
    { "SecondOfSeventeen", std::vector<std::string> (17, "Same name"), 1, { { 0, 0.0625f } } },
};

struct StateTestCase
{
    PluginCase plugin;
    StateCase state;
};

void PrintTo (const StateTestCase& c, std::ostream* os)
{
    PrintTo (c.plugin, os);
    *os << ", ";
    PrintTo (c.state, os);
}

std::vector<StateTestCase> allStateCases()
{
    std::vector<StateTestCase> cases;

    for (auto& pluginCase : casesFor ({ Wrapped::testPlugin }))
        for (auto& state : stateCases)
            cases.push_back ({ pluginCase, state });

    return cases;
}

std::vector<std::uint8_t> expectedTrailer (int program)
{
    return { (std::uint8_t) (program >> 24), (std::uint8_t) (program >> 16), (std::uint8_t) (program >> 8),
             (std::uint8_t) program, 'Q', 'N', 'D', 'L' };
}

/** The adapter's own block inside the component's state: JUCE's VST3 wrapper appends
    its private data behind it (jucevst3::trailer).
*/
std::vector<std::uint8_t> adapterBlockOf (const std::vector<std::uint8_t>& state)
{
    const auto& marker = jucevst3::trailer::marker;
    constexpr size_t sizeField = 8;

    if (state.size() < marker.size() + 2 * sizeField
        || ! std::equal (marker.begin(), marker.end(), state.end() - (std::ptrdiff_t) marker.size()))
        return state;

    const auto sizeAt = state.size() - marker.size() - sizeField;
    const auto privateSize = jucevst3::trailer::treeSize (state);

    if (privateSize + sizeField > sizeAt)
        return state;

    return { state.begin(), state.begin() + (std::ptrdiff_t) (sizeAt - privateSize - sizeField) };
}

/** PluginTest takes its product from a PluginCase; the state tables add a scene. */
class StateTest : public ::testing::TestWithParam<StateTestCase>
{
protected:
    void SetUp() override
    {
        if (! testsupport::hasWrappedFolder())
            GTEST_SKIP() << "the bundles load from the system's folder of wrapped plug-ins";

        const auto& product = GetParam().plugin.product.name;
        const auto bundle = findBuiltBundle (product);
        ASSERT_FALSE (bundle.empty());

        wrapped = putWrapped (product, Wrapped::testPlugin);
        testPlugin().setPrograms (scene().programs);
        module = Vst3Module::load (bundle);
    }

    const StateCase& scene() const        { return GetParam().state; }
    TestPluginControl& testPlugin()       { return testPluginIn (*wrapped, GetParam().plugin.product.name); }

    void createPlugin()
    {
        plugin = Vst3Plugin::create (module);
    }

    /** Puts the wrapped plug-in into the case's program and values, as a host would. */
    void applyScene()
    {
        if (scene().programs.size() > 1)
        {
            const auto normalised = (double) scene().program / (double) (scene().programs.size() - 1);
            ASSERT_EQ (plugin->getController()->setParamNormalized (programParameterId, normalised), kResultTrue);
        }

        for (auto [index, value] : scene().values)
            testPlugin().fn.tp_setParameterValue (0, index, value);

        ASSERT_EQ (wrappedProgram(), scene().program);
    }

    /** Moves the wrapped plug-in away from the case's program and values. */
    void disturbScene()
    {
        if (scene().programs.size() > 1)
            plugin->getController()->setParamNormalized (programParameterId, scene().program == 0 ? 1.0 : 0.0);

        for (auto [index, value] : scene().values)
            testPlugin().fn.tp_setParameterValue (0, index, value / 2.0f + 0.01f);
    }

    void expectScene()
    {
        EXPECT_EQ (wrappedProgram(), scene().program);

        for (auto [index, value] : scene().values)
            EXPECT_FLOAT_EQ (testPlugin().fn.tp_getParameterValue (0, index), value) << "parameter " << index;
    }

    int wrappedProgram()        { return testPlugin().getEffectState().currentProgram; }

    std::unique_ptr<WrappedFolder> wrapped;
    std::shared_ptr<Vst3Module> module;
    std::unique_ptr<Vst3Plugin> plugin;
};

TEST_P (StateTest, StateEndsWithTheCurrentProgramAndTheMakersCode)
{
    createPlugin();
    applyScene();

    const auto state = plugin->getComponentState();
    const auto block = adapterBlockOf (state);
    ASSERT_LT (block.size(), state.size()) << "no private data of JUCE's behind the adapter's block";
    ASSERT_GT (block.size(), 8u);
    EXPECT_EQ (std::vector<std::uint8_t> (block.end() - 8, block.end()), expectedTrailer (scene().program));
}

TEST_P (StateTest, SetStateThenGetStateGivesTheSameBytes)
{
    createPlugin();
    applyScene();
    const auto saved = plugin->getComponentState();

    disturbScene();
    ASSERT_NE (plugin->getComponentState(), saved);

    ASSERT_EQ (plugin->restoreComponentState (saved), kResultTrue);
    EXPECT_EQ (plugin->getComponentState(), saved);
}

TEST_P (StateTest, RestoreBringsBackTheValuesAndTheProgram)
{
    createPlugin();
    applyScene();
    const auto saved = plugin->getComponentState();

    disturbScene();
    plugin->getComponentHandler().clear();
    ASSERT_EQ (plugin->restoreComponentState (saved), kResultTrue);

    expectScene();

    // The controller follows, and asks the host to read the values again.
    EXPECT_NE (plugin->getComponentHandler().getCombinedRestartFlags() & Vst::kParamValuesChanged, 0);

    if (scene().programs.size() > 1)
    {
        EXPECT_DOUBLE_EQ (plugin->getController()->getParamNormalized (programParameterId),
                          (double) scene().program / (double) (scene().programs.size() - 1));
    }
}

TEST_P (StateTest, StateSavedByOneInstanceRestoresIntoAFreshOne)
{
    createPlugin();
    applyScene();
    const auto saved = plugin->getComponentState();
    plugin.reset();

    createPlugin();
    ASSERT_EQ (wrappedProgram(), 0);
    ASSERT_EQ (plugin->restoreComponentState (saved), kResultTrue);

    expectScene();
    EXPECT_EQ (plugin->getComponentState(), saved);
}

std::string stateCaseName (const ::testing::TestParamInfo<StateTestCase>& info)
{
    return info.param.plugin.product.name + "_" + info.param.state.name;
}

INSTANTIATE_TEST_SUITE_P (Scenes, StateTest, ::testing::ValuesIn (allStateCases()), stateCaseName);

} // namespace
} // namespace bundletests
