// A state that a VST 2 host stored for the product, handed to the bundle by a host that
// can no longer load the VST 2 plug-in: the bank as VST 2 hosts write it (vst2banks),
// behind the 'VstW' header with its bypass flag, or alone. The host sees the restored
// values, program and bypass through the controller, as after any restore.

#include "BundleTestSupport.h"
#include "JuceVst3Facts.h"

#include "Vst2Banks.h"

#include <string>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

using vst2banks::Bytes;

constexpr int numPrograms = 8;
using jucevst3::programParameterId;
constexpr std::int32_t testPluginId = 0x54506c67;         // 'TPlg'

class HandoverTest : public PluginTest
{
protected:
    void SetUp() override
    {
        PluginTest::SetUp();

        if (IsSkipped())
            return;

        testPlugin().fn.tp_setProgramCount (numPrograms);
        createPlugin();
        effectId = testPlugin().fn.tp_getLatestEffectId();
    }

    std::vector<float> values()
    {
        TestPluginEffectState state {};
        testPlugin().fn.tp_getEffectState (effectId, &state);
        std::vector<float> v;

        for (int i = 0; i < state.numParams; ++i)
            v.push_back (testPlugin().fn.tp_getParameterValue (effectId, i));

        return v;
    }

    void setValues (float first)
    {
        for (int i = 0; i < (int) values().size(); ++i)
            testPlugin().fn.tp_setParameterValue (effectId, i, first + 0.0625f * (float) i);
    }

    /** The VST 2 instance's bank on program 5 with known values, as a VST 2 host writes it. */
    Bytes bankOfAHost()
    {
        auto& controller = *plugin->getController();
        vst2banks::Bank bank { testPluginId, 1, 5, {}, {}, numPrograms };

        for (int program = 0; program < numPrograms; ++program)
        {
            controller.setParamNormalized (programParameterId, program / (double) (numPrograms - 1));
            setValues (program == 5 ? 0.5f : 0.125f);
            bank.programs.push_back ({ "Program " + std::to_string (program), values(), {} });
        }

        return vst2banks::writeBank (bank);
    }

    Vst::ParamID bypassId() const   { return bypassParameterId (*plugin); }

    /** Program 2, other values, the bypass as given; what the host records is forgotten. */
    void moveOn (double bypass)
    {
        auto& controller = *plugin->getController();
        controller.setParamNormalized (programParameterId, 2.0 / (numPrograms - 1));
        setValues (0.25f);
        controller.setParamNormalized (bypassId(), bypass);
        plugin->getComponentHandler().clear();
    }

    double shownProgram() const     { return plugin->getController()->getParamNormalized (programParameterId) * (numPrograms - 1); }
    double shownBypass() const      { return plugin->getController()->getParamNormalized (bypassId()); }

    int effectId = 0;
};

TEST_P (HandoverTest, TheHostSeesTheValuesProgramAndBypassOfTheVst2Instance)
{
    const auto bank = bankOfAHost();
    const auto expectedValues = (moveOn (0.0), setValues (0.5f), values());

    struct Case { const char* what; Bytes stored; double bypassBefore, bypassAfter; };

    const Case cases[] = {
        { "behind the header, bypassed",        vst2banks::withHandoverHeader (bank, true),  0.0, 1.0 },
        { "behind the header, not bypassed",    vst2banks::withHandoverHeader (bank, false), 1.0, 0.0 },
        { "the bank alone keeps the bypass",    bank,                                        1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        moveOn (c.bypassBefore);

        ASSERT_EQ (plugin->restoreComponentState (c.stored), kResultOk);
        EXPECT_EQ (values(), expectedValues);
        EXPECT_NEAR (shownProgram(), 5.0, 1.0e-6);
        EXPECT_EQ (shownBypass(), c.bypassAfter);

        // What the bundle saves now carries the same bypass in JUCE's trailer.
        const auto saved = plugin->getComponentState();
        moveOn (1.0 - c.bypassAfter);
        ASSERT_EQ (plugin->restoreComponentState (saved), kResultOk);
        EXPECT_EQ (shownBypass(), c.bypassAfter);
    }
}

TEST_P (HandoverTest, ADamagedHandoverChangesNothing)
{
    auto stored = vst2banks::withHandoverHeader (bankOfAHost(), true);
    vst2banks::setInt (stored, vst2banks::handoverHeaderSize + vst2banks::offsets::version, 3);

    moveOn (0.0);
    const auto before = values();
    plugin->restoreComponentState (stored);

    EXPECT_EQ (values(), before);
    EXPECT_NEAR (shownProgram(), 2.0, 1.0e-6);
    EXPECT_EQ (shownBypass(), 0.0);
}

INSTANTIATE_TEST_SUITE_P (Products, HandoverTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })), pluginCaseName);

} // namespace
} // namespace bundletests
