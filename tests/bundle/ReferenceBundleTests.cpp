// Everything a host sees of a bundle, the same as of its reference bundle: the same
// shared code with a VST3 wrapper built without the corrections that make an instance
// cheaper (vst3/corrections/2x), which must not change any of it. Each case is dumped
// from both bundles, one after the other, with the same plug-in wrapped.

#include "BundleTestSupport.h"
#include "ReferenceBundles.h"

#include "HarnessError.h"
#include "Strings.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <filesystem>
#include <iomanip>
#include <sstream>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;
namespace fs = std::filesystem;

/** A real plug-in of Debian's of the product's kind, by its VST3 subcategories; empty
    when none is installed or the product is of another kind. */
std::string realPluginFor (const testsupport::Product& product)
{
    // The order counts: the first kind that is named in the subcategories and whose file exists
    // wins. A product that is both falls back to the delay when the reverb is not installed.
    const std::pair<const char*, const char*> pluginsByKind[] {
        { "Reverb", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so" },
        { "Delay",  "/usr/lib/vst/lsp-plugins/art-delay-stereo.so" },
    };

    for (auto [kind, path] : pluginsByKind)
        if (product.subCategories.find (kind) != std::string::npos && fs::exists (path))
            return path;

    return {};
}

// dumpCaseName() uses these values as indices into its list of names, so both have to keep the
// same order.
enum class WrappedKind { none, standIn, realPlugin };

// One test case: the product, the path of the bundle it is compared with, and what both of them
// wrap.
struct DumpCase
{
    std::string product, referenceBundle;
    WrappedKind wrapped;
};

// GoogleTest finds this by argument-dependent lookup to describe a failing case, so it has to stay
// in the namespace of DumpCase.
void PrintTo (const DumpCase& c, std::ostream* os)
{
    *os << c.product << " wrapping " << (c.wrapped == WrappedKind::none ? "nothing" : c.wrapped == WrappedKind::standIn ? "its stand-in" : "a real plug-in");
}

// Pairs each reference bundle with each kind, so two bundles make six cases. The real plug-in's
// case is listed even where none is installed; the test then skips it, and the set of test names
// stays the same on each machine.
std::vector<DumpCase> dumpCases()
{
    std::vector<DumpCase> cases;

    for (const auto& [product, bundle] : referencebundles::bundles)
        for (auto kind : { WrappedKind::none, WrappedKind::standIn, WrappedKind::realPlugin })
            cases.push_back ({ product, bundle, kind });

    return cases;
}

// GoogleTest wants names that are unique and made of letters, digits and underscores only, so the
// kind is appended without a separator.
std::string dumpCaseName (const ::testing::TestParamInfo<DumpCase>& info)
{
    const char* kinds[] = { "None", "StandIn", "RealPlugin" };
    return info.param.product + kinds[(int) info.param.wrapped];
}

//==============================================================================
/** The lines of a dump: each a name and what the host got. */
class Dump
{
public:
    // Joins the parts without separators; callers put the spaces in. Seventeen digits tell two
    // different doubles apart, so a difference in the last bit still shows: 0.3 is written as
    // 0.29999999999999999.
    template <typename... Parts>
    void add (Parts&&... parts)
    {
        std::ostringstream line;
        line << std::setprecision (17);
        (line << ... << parts);
        lines.push_back (line.str());
    }

    // The bytes 0x0a and 0xff under the name "state" give "state 2:0aff". The size is written
    // before the stream turns to hexadecimal and so stays decimal.
    void addBytes (const char* name, const std::vector<std::uint8_t>& bytes)
    {
        std::ostringstream line;
        line << name << " " << bytes.size() << ":" << std::hex << std::setfill ('0');

        // The width holds for one output only and is set again for each byte. Without the cast a
        // byte would be written as a character.
        for (auto byte : bytes)
            line << std::setw (2) << (int) byte;

        lines.push_back (line.str());
    }

    // Open to the functions below, which add lines they have put together themselves. The
    // comparison goes by position, so the order of the lines matters as much as their text.
    std::vector<std::string> lines;
};

// The default is the length of a String128; the shorter fields of the class records have to pass
// their own size.
std::string text (const char16* characters, size_t maxChars = 128)   { return toUtf8 (characters, maxChars); }

// Result codes are written next to the fields, so a query that fails in one bundle only shows as a
// difference too.
void dumpFactory (Dump& dump, Vst3Module& module)
{
    const auto factory = module.getFactoryInfo();
    dump.add ("factory ", fromFixedAscii (factory.vendor, sizeof (factory.vendor)), " | ",
              fromFixedAscii (factory.url, sizeof (factory.url)), " | ",
              fromFixedAscii (factory.email, sizeof (factory.email)), " | ", factory.flags);

    for (const auto& record : module.getClassRecords())
    {
        dump.add ("class ", record.index, " ", toHexString (record.id), " ", record.infoResult, " ", record.info.cardinality,
                  " ", record.getCategory(), " ", record.getName());
        dump.add ("  info2 ", record.info2Result, " ", record.info2.classFlags, " ",
                  fromFixedAscii (record.info2.subCategories, sizeof (record.info2.subCategories)), " ",
                  fromFixedAscii (record.info2.vendor, sizeof (record.info2.vendor)), " ",
                  fromFixedAscii (record.info2.version, sizeof (record.info2.version)), " ",
                  fromFixedAscii (record.info2.sdkVersion, sizeof (record.info2.sdkVersion)));
        dump.add ("  infoW ", record.infoWResult, " ", text (record.infoW.name, 64), " ", text (record.infoW.vendor, 64),
                  " ", text (record.infoW.version, 64), " ", text (record.infoW.sdkVersion, 64));
    }
}

// Details that the plug-in does not give leave their line out, which the comparison then notices
// as a shift.
void dumpBuses (Dump& dump, Vst3Plugin& plugin)
{
    for (auto type : { Vst::kAudio, Vst::kEvent })
    {
        for (auto direction : { Vst::kInput, Vst::kOutput })
        {
            const auto count = plugin.getBusCount (type, direction);
            dump.add ("buses ", type, " ", direction, " ", count);

            for (int i = 0; i < count; ++i)
            {
                if (const auto info = plugin.getBusInfo (type, direction, i))
                    dump.add ("  bus ", i, " ", getName (*info), " ", info->channelCount, " ", info->busType, " ", info->flags);

                // Speaker arrangements belong to audio buses; event buses have none to ask for.
                if (type == Vst::kAudio)
                    if (const auto arrangement = plugin.getBusArrangement (direction, i))
                        dump.add ("  arrangement ", *arrangement);
            }
        }
    }
}

void dumpParameters (Dump& dump, Vst3Plugin& plugin)
{
    auto& controller = *plugin.getController();
    const auto count = controller.getParameterCount();
    dump.add ("parameters ", count);

    // Runs one past either end on purpose, so the answer to a wrong index is compared as well:
    // with 3 parameters it asks for -1 to 3, and -1 and 3 should give "none".
    for (int32 i = -1; i <= count; ++i)
    {
        Vst::ParameterInfo info {};

        if (controller.getParameterInfo (i, info) != kResultTrue)
        {
            dump.add ("  ", i, " none");
            continue;
        }

        const auto id = info.id;
        dump.add ("  ", i, " ", id, " ", getTitle (info), " | ", getShortTitle (info), " | ", getUnits (info), " ",
                  info.stepCount, " ", info.defaultNormalizedValue, " ", info.unitId, " ", info.flags);
        dump.add ("    value ", controller.getParamNormalized (id), " plain ", controller.normalizedParamToPlain (id, 0.3),
                  " normalised ", controller.plainParamToNormalized (id, 0.3));

        // Each value is turned into text and that text read back. What comes back need not be the
        // value that went in; it only has to be the same in both bundles.
        for (auto value : { 0.0, 0.3, 1.0 })
        {
            const auto shown = plugin.getParameterText (id, value);
            Vst::String128 input {};
            copyToUtf16 (shown, input, 128);
            // Set anew for each text, so a call that refuses the text and writes nothing shows -1
            // and not the value read before.
            Vst::ParamValue read = -1.0;
            const auto result = controller.getParamValueByString (id, input, read);
            dump.add ("    text ", value, " ", shown, " read ", result, " ", read);
        }
    }
}

void dumpMidiMapping (Dump& dump, Vst3Plugin& plugin)
{
    const auto mapping = plugin.queryController<Vst::IMidiMapping>();
    dump.add ("midi mapping ", mapping != nullptr);

    if (mapping == nullptr)
        return;

    // Channels and controllers both run one past either end, to include the answers for numbers
    // that do not exist. Channels 0 to 15 are the valid ones.
    for (int16 channel = -1; channel <= 16; ++channel)
    {
        std::ostringstream line;
        line << "  channel " << channel << ":";

        for (int16 controller = -1; controller <= Vst::kCountCtrlNumber; ++controller)
        {
            // Reset before each query, so an assignment that leaves the ID alone shows this marker
            // and not the previous controller's ID.
            Vst::ParamID id = 0xffffffff;
            // Chained output operators are evaluated from left to right since C++17, so the query
            // has filled in the ID before it is written.
            line << " " << mapping->getMidiControllerAssignment (0, channel, controller, id) << "/" << id;
        }

        dump.lines.push_back (line.str());
    }
}

void dumpUnitsAndPrograms (Dump& dump, Vst3Plugin& plugin)
{
    const auto units = plugin.queryController<Vst::IUnitInfo>();
    dump.add ("unit info ", units != nullptr);

    if (units == nullptr)
        return;

    for (int32 i = 0; i < units->getUnitCount(); ++i)
    {
        Vst::UnitInfo info {};
        dump.add ("  unit ", i, " ", units->getUnitInfo (i, info), " ", info.id, " ", info.parentUnitId, " ",
                  text (info.name), " ", info.programListId);
    }

    // The counts come from the plug-in itself, so two bundles that offer different numbers of
    // lists or programs also differ in the number of lines.
    for (int32 i = 0; i < units->getProgramListCount(); ++i)
    {
        Vst::ProgramListInfo info {};
        dump.add ("  program list ", i, " ", units->getProgramListInfo (i, info), " ", info.id, " ", text (info.name), " ", info.programCount);

        for (int32 p = 0; p < info.programCount; ++p)
        {
            Vst::String128 name {};
            dump.add ("    program ", p, " ", units->getProgramName (info.id, p, name), " ", text (name));
        }
    }
}

/** A host's edits of a MIDI-controller parameter, of the bypass and of the first
    parameter, read back; then the states and what processing reports and produces.
*/
void dumpEditsStateAndAudio (Dump& dump, Vst3Plugin& plugin)
{
    auto& controller = *plugin.getController();
    const auto count = controller.getParameterCount();

    // The indices count from both ends of the list, so they follow its length. One that the
    // controller does not have, such as a negative one from a short list, is passed over below.
    for (int32 i : { 0, count - 2 * Vst::kCountCtrlNumber, count - 1 })
    {
        Vst::ParameterInfo info {};

        if (controller.getParameterInfo (i, info) != kResultTrue)
            continue;

        for (auto value : { 0.25, 1.5, -0.5 })
            dump.add ("edit ", info.id, " ", value, " ", controller.setParamNormalized (info.id, value), " ", controller.getParamNormalized (info.id));
    }

    // Taken after the edits, so the state shows what they left behind, and before processing, so
    // it can be set against the one taken at the end.
    dump.addBytes ("component state", plugin.getComponentState());

    // A controller without a state of its own may make the harness throw. The message then becomes
    // the line to compare, and the rest of the dump still follows.
    try
    {
        dump.addBytes ("controller state", plugin.getControllerState());
    }
    catch (const HarnessError& e)
    {
        dump.add ("controller state: ", e.what());
    }

    constexpr int blockSize = 128;
    plugin.startProcessing (Vst3Plugin::makeProcessSetup (48000.0, blockSize));
    dump.add ("latency ", plugin.getProcessor().getLatencySamples(), " tail ", plugin.getProcessor().getTailSamples());

    auto buffers = plugin.createAudioBuffers (blockSize);
    fillWithTestSignal (*buffers, blockSize);
    dump.add ("process ", plugin.process (*buffers, blockSize));

    for (int bus = 0; bus < buffers->getNumOutputBuses(); ++bus)
    {
        for (int channel = 0; channel < buffers->getNumChannels (false, bus); ++channel)
        {
            std::ostringstream line;
            // Nine digits are enough to tell two different floats apart, so equal lines mean equal
            // samples.
            line << "  output " << bus << " " << channel << ":" << std::setprecision (9);

            for (int i = 0; i < blockSize; ++i)
                line << " " << buffers->getOutput (bus, channel)[i];

            dump.lines.push_back (line.str());
        }
    }

    plugin.stopProcessing();
    // Processing may carry pending edits into the wrapped plug-in, so the state is dumped a second
    // time once it has stopped.
    dump.addBytes ("component state after processing", plugin.getComponentState());

    // Read last, so it includes the restart requests made during everything above.
    const auto records = plugin.getComponentHandler().getRecords();
    dump.add ("restart flags ", records.getCombinedRestartFlags());
}

// The order of the calls is part of the result: the last one edits parameters and processes audio,
// so the functions that only read have to run before it. The plug-in is declared after the module
// and is therefore destroyed before this function lets go of the module.
std::vector<std::string> dumpBundle (const std::string& bundlePath)
{
    Dump dump;
    auto module = Vst3Module::load (bundlePath);
    dumpFactory (dump, *module);

    auto plugin = Vst3Plugin::create (module);
    dumpBuses (dump, *plugin);
    dumpParameters (dump, *plugin);
    dumpMidiMapping (dump, *plugin);
    dumpUnitsAndPrograms (dump, *plugin);
    dumpEditsStateAndAudio (dump, *plugin);
    return dump.lines;
}

//==============================================================================
class ReferenceBundleTest : public ::testing::TestWithParam<DumpCase> {};

TEST_P (ReferenceBundleTest, AHostSeesTheSameAsOfTheReferenceBundle)
{
    if (! testsupport::hasWrappedFolder())
        GTEST_SKIP() << "the bundles load their wrapped plug-in from the system's folder";

    const auto& param = GetParam();
    const auto& product = testsupport::builtProduct (param.product);
    WrappedFolder folder;
    // Each case starts without a wrapped plug-in, which is all that the case "nothing" needs. It
    // also clears the way for the copy below, since copy_file fails when the target exists.
    folder.remove (product);

    if (param.wrapped == WrappedKind::standIn)
        folder.put (product, Wrapped::standIn);

    if (param.wrapped == WrappedKind::realPlugin)
    {
        const auto real = realPluginFor (product);

        if (real.empty())
            GTEST_SKIP() << "no real plug-in installed for " << param.product;

        fs::copy_file (real, folder.pathOf (product));
    }

    // Both dumps are made after the folder is filled and with nothing changed in between, so the
    // wrapper is the only thing that differs.
    const auto corrected = dumpBundle (product.bundlePath);
    const auto reference = dumpBundle (param.referenceBundle);

    // Guards against an empty success: two dumps that both broke off early would be equal as well.
    ASSERT_GT (corrected.size(), 2000u);
    // Does not end the test, so the loop below can still show where the dumps part.
    EXPECT_EQ (corrected.size(), reference.size());
    int differences = 0;

    // Compares the part that both have. A single line too many shifts all that follow, so the loop
    // stops after ten differences instead of reporting thousands; the first one is the one to look
    // at.
    for (size_t i = 0; i < std::min (corrected.size(), reference.size()) && differences < 10; ++i)
    {
        if (corrected[i] != reference[i])
        {
            ADD_FAILURE() << "line " << i << "\n  bundle:    " << corrected[i] << "\n  reference: " << reference[i];
            ++differences;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Products, ReferenceBundleTest, ::testing::ValuesIn (dumpCases()), dumpCaseName);

} // namespace
} // namespace bundletests
