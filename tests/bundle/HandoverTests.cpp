// A state that a VST 2 host stored for the product, handed to the bundle by a host that
// can no longer load the VST 2 plug-in: the bank as VST 2 hosts write it (vst2banks),
// behind the 'VstW' header with its bypass flag, or alone. The host sees the restored
// values, program and bypass through the controller, as after any restore. And the
// blocks the adapter refuses, handed over or its own: setState answers kResultFalse
// and nothing changes, the controller's setComponentState after it included.

#include "BundleTestSupport.h"
#include "JuceVst3Facts.h"

#include "RemapParamID.h"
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

TEST_P (HandoverTest, BlocksTheAdapterRefusesAreAnsweredSoAndChangeNothing)
{
    const auto bank = bankOfAHost();

    // The bundle's own state on program 5, bypassed: the wrapped plug-in's bank, the
    // adapter's program trailer, JUCE's trailer with the bypass.
    moveOn (1.0);
    plugin->getController()->setParamNormalized (programParameterId, 5.0 / (numPrograms - 1));
    setValues (0.5f);
    const auto own = plugin->getComponentState();
    const auto juceTrailerAt = own.end() - (std::ptrdiff_t) jucevst3::trailer::length (own);
    const Bytes wrappedBank (own.begin(), juceTrailerAt - 8), programTrailer (juceTrailerAt - 8, juceTrailerAt),
                juceTrailer (juceTrailerAt, own.end());

    const auto join = [] (std::initializer_list<Bytes> parts)
    {
        Bytes joined;

        for (const auto& part : parts)
            joined.insert (joined.end(), part.begin(), part.end());

        return joined;
    };
    const auto cut = [] (Bytes bytes, size_t count) { bytes.resize (bytes.size() - count); return bytes; };
    const auto withField = [] (Bytes bytes, size_t offset, std::int32_t value)
    {
        vst2banks::setInt (bytes, offset, value);
        return bytes;
    };

    const auto withMarker = [] (Bytes bytes, size_t offset, const char (&marker)[5])
    {
        vst2banks::setMarker (bytes, offset, marker);
        return bytes;
    };

    const auto truncatedBank = cut (wrappedBank, 28);
    const auto bankAnnouncingMore = withField (wrappedBank, vst2banks::offsets::numPrograms, numPrograms + 1);
    const auto handedOver = vst2banks::withHandoverHeader (bank, true);

    const std::pair<const char*, Bytes> refused[] = {
        { "its own state cut inside the bank",              join ({ truncatedBank, programTrailer, juceTrailer }) },
        { "cut inside the bank, without JUCE's trailer",    join ({ truncatedBank, programTrailer }) },
        { "cut inside the bank, without either trailer",    truncatedBank },
        { "a bank announcing more programs than it holds",  join ({ bankAnnouncingMore, programTrailer, juceTrailer }) },
        { "handed over: a bank of version 3",               withField (handedOver, vst2banks::handoverHeaderSize + vst2banks::offsets::version, 3) },
        { "handed over: a header size past the block",      withField (handedOver, vst2banks::offsets::handoverSize, (std::int32_t) handedOver.size()) },
        { "handed over: header version 2",                  withField (handedOver, vst2banks::offsets::handoverVersion, 2) },
        { "handed over alone: a bank cut inside",           cut (bank, 28) },
        // What JUCE's VST 2 hosting turns down by its header, saying nothing of it.
        { "a bank of a kind JUCE does not know",            join ({ withMarker (wrappedBank, vst2banks::offsets::kind, "FxZz"), programTrailer, juceTrailer }) },
        { "no VST 2 file at all",                           join ({ Bytes (300, 'x'), programTrailer, juceTrailer }) },
    };

    for (const auto& [what, block] : refused)
    {
        SCOPED_TRACE (what);
        moveOn (0.0);
        const auto stateBefore = plugin->getComponentState();
        const auto valuesBefore = values();

        // The host's restore: setState, then the controller's setComponentState, which
        // this one makes whatever setState answered.
        EXPECT_EQ (plugin->restoreComponentState (block), kResultFalse);
        EXPECT_EQ (values(), valuesBefore);
        EXPECT_NEAR (shownProgram(), 2.0, 1.0e-6);
        EXPECT_EQ (shownBypass(), 0.0);
        EXPECT_EQ (plugin->getComponentState(), stateBefore);
        EXPECT_EQ (plugin->getComponentHandler().getCombinedRestartFlags() & Vst::kParamIDMappingChanged, 0);
    }

    // A parameter bank alone leaves the plug-in on its program, 2, whose values the
    // bank holds as moveOn left them.
    struct Accepted { const char* what; Bytes block; double program; float firstValue; };

    const Accepted accepted[] = {
        { "its own state",                      own,                                    5.0, 0.5f },
        { "without JUCE's trailer",             join ({ wrappedBank, programTrailer }), 5.0, 0.5f },
        { "without either trailer",             wrappedBank,                            2.0, 0.25f },
        { "handed over behind the header",      handedOver,                             5.0, 0.5f },
        { "handed over alone",                  bank,                                   5.0, 0.5f },
    };

    for (const auto& c : accepted)
    {
        SCOPED_TRACE (c.what);
        moveOn (0.0);
        EXPECT_EQ (plugin->restoreComponentState (c.block), kResultOk);
        EXPECT_NEAR (shownProgram(), c.program, 1.0e-6);
        EXPECT_FLOAT_EQ (values().front(), c.firstValue);
    }
}

INSTANTIATE_TEST_SUITE_P (Products, HandoverTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })), pluginCaseName);

} // namespace
} // namespace bundletests
