// vst3-host info: what a VST3 host sees of a bundle, read through the VST3
// interfaces alone (the harness), so that nothing of JUCE's hosting colours it.

#include "Host.h"
#include "HostError.h"
#include "PresetFile.h"
#include "Table.h"

#include "HarnessError.h"
#include "Strings.h"
#include "Vst3Plugin.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <set>
#include <sstream>

namespace vst3host
{

using namespace Steinberg;
using namespace vst3harness;

namespace
{
    // The processing setup, the two places that print the rate and the help text share this value.
    // The error message and the help text cast it to int, so a rate with a fraction would lose it
    // there.
    constexpr double infoSampleRate = 48000.0;
    constexpr int infoBlockSize = 512;

    // std::quoted also escapes: a quotation mark or backslash in the text gets a backslash in
    // front. An empty text comes out as a pair of quotation marks, so an empty name stays visible
    // in the listing.
    std::string quoted (const std::string& text)
    {
        std::ostringstream s;
        s << std::quoted (text);
        return s.str();
    }

    //==============================================================================
    void printFactory (const Vst3Module& module, std::ostream& out)
    {
        // The factory's strings are fixed-size char arrays, so each goes to fromFixedAscii
        // together with its size.
        const auto info = module.getFactoryInfo();
        out << "Bundle:  " << module.getBundlePath() << "\n"
            << "Library: " << module.getBinaryPath() << "\n"
            << "Factory: vendor " << quoted (fromFixedAscii (info.vendor, sizeof (info.vendor)))
            << ", url " << quoted (fromFixedAscii (info.url, sizeof (info.url)))
            << ", e-mail " << quoted (fromFixedAscii (info.email, sizeof (info.email)))
            << ", flags " << info.flags << "\n";
    }

    void printClass (const ClassRecord& record, std::ostream& out)
    {
        out << "  [" << record.index << "] " << record.getName() << "\n"
            << "      category:      " << record.getCategory() << "\n"
            << "      class ID:      " << toHexString (record.id) << "\n"
            << "      cardinality:   " << record.info.cardinality << "\n";

        // PClassInfo2 comes from a later factory interface that a bundle need not offer. The
        // fields of info2 are read only when the query for it succeeded; otherwise one line says
        // what is unknown.
        if (record.info2Result == kResultOk)
        {
            const auto& info2 = record.info2;
            out << "      vendor:        " << fromFixedAscii (info2.vendor, sizeof (info2.vendor)) << "\n"
                << "      version:       " << fromFixedAscii (info2.version, sizeof (info2.version)) << "\n"
                << "      subcategories: " << fromFixedAscii (info2.subCategories, sizeof (info2.subCategories)) << "\n"
                << "      SDK version:   " << fromFixedAscii (info2.sdkVersion, sizeof (info2.sdkVersion)) << "\n"
                << "      class flags:   " << info2.classFlags << "\n";
        }
        else
        {
            out << "      (no PClassInfo2: vendor, version and subcategories unknown)\n";
        }
    }

    // Lists whatever the factory exports, so a separate edit controller class shows up beside the
    // audio effect. Choosing the class to load is left to run.
    void printClasses (const Vst3Module& module, std::ostream& out)
    {
        const auto records = module.getClassRecords();
        out << "\nClasses (" << records.size() << "):\n";

        for (auto& record : records)
            printClass (record, out);
    }

    //==============================================================================
    std::string describeBusType (Vst::BusType type)
    {
        // BusType is a plain integer, so a plug-in can report a value outside the two known ones.
        // Such a value is printed as its number, for instance "type 7".
        return type == Vst::kMain ? "main" : type == Vst::kAux ? "aux" : "type " + std::to_string (type);
    }

    // Builds one line in pieces, so each way out of the function has to end it with a newline. The
    // trailing space in "input " makes it as wide as "output" and keeps the indices aligned.
    void printBus (const Vst3Plugin& plugin, Vst::MediaType type, Vst::BusDirection direction, int index, std::ostream& out)
    {
        out << "  " << (type == Vst::kAudio ? "audio" : "event") << " " << (direction == Vst::kInput ? "input " : "output")
            << " " << index << ": ";

        const auto info = plugin.getBusInfo (type, direction, index);

        if (! info.has_value())
        {
            out << "(no information)\n";
            return;
        }

        out << quoted (getName (*info)) << ", " << describeBusType (info->busType) << ", "
            << info->channelCount << " channel" << (info->channelCount == 1 ? "" : "s");

        // Speaker arrangements exist for audio buses only. When the plug-in gives none for this
        // bus, the line simply goes without that part.
        if (type == Vst::kAudio)
            if (const auto arrangement = plugin.getBusArrangement (direction, index))
                out << ", arrangement " << Vst::SpeakerArr::getSpeakerArrangementString (*arrangement, false);

        // The flag tells how the plug-in wants the bus to start out, not whether it is active at
        // the moment.
        out << ", " << ((info->flags & Vst::BusInfo::kDefaultActive) != 0 ? "active" : "inactive") << " by default\n";
    }

    void printBuses (const Vst3Plugin& plugin, std::ostream& out)
    {
        out << "\nBuses:\n";

        // Gives the order audio inputs, audio outputs, event inputs, event outputs. A kind without
        // buses adds no line.
        for (auto type : { Vst::kAudio, Vst::kEvent })
            for (auto direction : { Vst::kInput, Vst::kOutput })
                for (int i = 0; i < plugin.getBusCount (type, direction); ++i)
                    printBus (plugin, type, direction, i, out);
    }

    //==============================================================================
    /** The parameters that JUCE's VST3 wrapper adds to emulate MIDI controllers, as a
        host finds them: the targets of the controller's MIDI mapping.
    */
    std::set<Vst::ParamID> findMidiControllerParameters (const Vst3Plugin& plugin)
    {
        // A set, because several channel and controller pairs may lead to the same parameter,
        // which must count once.
        std::set<Vst::ParamID> ids;
        // FUnknownPtr asks the controller for the interface and is null when the controller does
        // not offer it.
        FUnknownPtr<Vst::IMidiMapping> mapping (plugin.getController());

        // With no mapping or no event input there is nothing to look up. The empty set then makes
        // summariseParameters list every parameter it gets information for.
        if (mapping == nullptr || plugin.getBusCount (Vst::kEvent, Vst::kInput) == 0)
            return ids;

        // Asks for each pair on event bus 0. kCountCtrlNumber goes beyond the 128 MIDI controllers
        // to take in aftertouch and pitch bend, which VST3 numbers behind them.
        for (int16 channel = 0; channel < 16; ++channel)
            for (Vst::CtrlNumber controller = 0; controller < Vst::kCountCtrlNumber; ++controller)
                if (Vst::ParamID id {}; mapping->getMidiControllerAssignment (0, channel, controller, id) == kResultTrue)
                    ids.insert (id);

        return ids;
    }

    // Joins the names of the set flags with commas: kIsReadOnly and kIsList together give
    // "read-only,list". kCanAutomate is left out because the table has a column of its own for it.
    // With none of the named flags set the result is "-", so the cell is not blank.
    std::string describeFlags (int32 flags)
    {
        std::string text;
        const auto add = [&] (int32 flag, const char* name) { if ((flags & flag) != 0) text += (text.empty() ? "" : ",") + std::string (name); };

        add (Vst::ParameterInfo::kIsBypass, "bypass");
        add (Vst::ParameterInfo::kIsProgramChange, "program-change");
        add (Vst::ParameterInfo::kIsReadOnly, "read-only");
        add (Vst::ParameterInfo::kIsHidden, "hidden");
        add (Vst::ParameterInfo::kIsList, "list");
        add (Vst::ParameterInfo::kIsWrapAround, "wrap-around");
        return text.empty() ? "-" : text;
    }

    // Four fixed decimals keep the numbers in the table equally precise: 0.5 becomes "0.5000".
    std::string describeNumber (double value)
    {
        std::ostringstream s;
        s << std::fixed << std::setprecision (4) << value;
        return s.str();
    }

    /** The value and the text the controller shows for it. */
    std::string describeValue (const Vst3Plugin& plugin, Vst::ParamID id, double value)
    {
        return describeNumber (value) + " " + quoted (plugin.getParameterText (id, value));
    }

    // The host's index has to be stored, because skipped parameters make the position in the list
    // differ from it.
    struct ListedParameter
    {
        int index;
        Vst::ParameterInfo info;
    };

    // The counts need not add up. Bypass and program-change parameters are listed but not in
    // numOwn, and a parameter without information counts in numInAll alone.
    struct ParameterSummary
    {
        int numInAll = 0, numMidiControllers = 0, numOwn = 0;
        std::vector<ListedParameter> listed;
        std::optional<Vst::ParameterInfo> programChange;
    };

    ParameterSummary summariseParameters (const Vst3Plugin& plugin)
    {
        const auto midiControllers = findMidiControllerParameters (plugin);
        ParameterSummary summary;
        summary.numInAll = plugin.getParameterCount();

        for (int i = 0; i < summary.numInAll; ++i)
        {
            const auto info = plugin.getParameterInfo (i);

            if (! info.has_value())
                continue;

            if (midiControllers.count (info->id) != 0)
            {
                ++summary.numMidiControllers;
                continue;
            }

            summary.listed.push_back ({ i, *info });

            // Program change is tested first, so a parameter with both flags counts as that. If
            // several carry the flag, the last one is kept.
            if ((info->flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                summary.programChange = *info;
            else if ((info->flags & Vst::ParameterInfo::kIsBypass) == 0)
                ++summary.numOwn;
        }

        return summary;
    }

    // Pads to eight digits, so that the IDs line up: 26 becomes 0x0000001a. std::setw holds for
    // the next output only and therefore has to follow the "0x".
    std::string hexId (Vst::ParamID id)
    {
        std::ostringstream s;
        s << "0x" << std::hex << std::setw (8) << std::setfill ('0') << id;
        return s.str();
    }

    // The cells must stay in the order of the header row in printParameters. The current value is
    // asked for here, at printing time, so it includes a state restored before.
    TableRow describeParameter (const Vst3Plugin& plugin, const Vst::ParameterInfo& info)
    {
        const auto current = plugin.getController()->getParamNormalized (info.id);
        return { quoted (getTitle (info)), quoted (getUnits (info)), std::to_string (info.stepCount),
                 (info.flags & Vst::ParameterInfo::kCanAutomate) != 0 ? "yes" : "no",
                 describeNumber (info.defaultNormalizedValue), describeValue (plugin, info.id, current),
                 describeFlags (info.flags) };
    }

    void printParameters (const Vst3Plugin& plugin, const ParameterSummary& summary, std::ostream& out)
    {
        out << "\nParameters (" << summary.numInAll << " in all";

        if (summary.numMidiControllers > 0)
            out << "; " << summary.numMidiControllers << " of them are the MIDI CC parameters that JUCE adds, not listed";

        out << "):\n";

        // The header is row 0, which puts the parameter at listed[i] into rows[i + 1].
        std::vector<TableRow> rows { { "title", "units", "steps", "automatable", "default", "value", "flags" } };

        for (auto& p : summary.listed)
            rows.push_back (describeParameter (plugin, p.info));

        // The header takes part in the width calculation, so titles and values share the same
        // columns. The list holds one number per column and has to grow with the header.
        const auto widths = findColumnWidths (rows, { 7, 7, 7, 13, 9, 22 });
        // The first two columns are laid out by hand: five characters for the index, ten for the
        // ID from hexId and two spaces behind each. Changing either format means changing this
        // heading as well.
        out << "  index  ID          " << joinCells (rows[0], widths) << "\n";

        for (std::size_t i = 0; i < summary.listed.size(); ++i)
            out << "  " << std::setw (5) << summary.listed[i].index << "  " << hexId (summary.listed[i].info.id) << "  "
                << joinCells (rows[i + 1], widths) << "\n";
    }

    //==============================================================================
    struct ProgramSummary
    {
        // The total over all program lists whose information could be read.
        int numPrograms = 0;
        // Starts as true, so a plug-in without any program list also counts as having no named
        // program. One non-empty name turns it false for good.
        bool allUnnamed = true;
    };

    /** The program the program-change parameter selects, or -1. */
    int findCurrentProgram (const Vst3Plugin& plugin, const std::optional<Vst::ParameterInfo>& programChange)
    {
        if (! programChange.has_value())
            return -1;

        const auto value = plugin.getController()->getParamNormalized (programChange->id);
        // The controller holds a normalised value from 0 to 1, and stepCount is one less than the
        // number of programs. With five programs stepCount is 4, so 0.5 selects program 2.
        // Rounding absorbs small errors from the division that made the value, where truncation
        // could land one program too low.
        return (int) std::lround (value * std::max (1, (int) programChange->stepCount));
    }

    // Prints and counts in the same pass; the totals later feed printWrappedVerdict.
    ProgramSummary printPrograms (const Vst3Plugin& plugin, const ParameterSummary& parameters, std::ostream& out)
    {
        ProgramSummary summary;
        FUnknownPtr<Vst::IUnitInfo> units (plugin.getController());
        // IUnitInfo is optional for a controller. Without it the section still appears, with zero
        // lists.
        const auto numLists = units != nullptr ? units->getProgramListCount() : 0;

        out << "\nProgram lists (" << numLists << "):\n";

        for (int32 list = 0; list < numLists; ++list)
        {
            Vst::ProgramListInfo info {};

            // A list that gives no information adds nothing to the totals, and the remaining lists
            // are still printed.
            if (units->getProgramListInfo (list, info) != kResultTrue)
            {
                out << "  [" << list << "] (no information)\n";
                continue;
            }

            // The current program is marked only in the list that shares its ID with the
            // program-change parameter. Other lists get -1, which no program index equals.
            const auto current = parameters.programChange.has_value() && parameters.programChange->id == (Vst::ParamID) info.id
                                     ? findCurrentProgram (plugin, parameters.programChange) : -1;

            out << "  [" << list << "] " << quoted (toUtf8 (info.name)) << ", ID " << info.id << ", "
                << info.programCount << " program" << (info.programCount == 1 ? "" : "s") << ":\n";

            std::set<std::string> names;

            for (int32 program = 0; program < info.programCount; ++program)
            {
                Vst::String128 name {};
                // A failed query leaves the text empty, so for allUnnamed it counts like an empty
                // name. The output still tells them apart: "(no name given)" for the failure, a
                // pair of quotation marks for the empty name.
                const auto named = units->getProgramName (info.id, program, name) == kResultTrue;
                const auto text = named ? toUtf8 (name) : std::string();
                summary.allUnnamed = summary.allUnnamed && text.empty();
                ++summary.numPrograms;

                out << "      " << std::setw (3) << program << "  " << (named ? quoted (text) : "(no name given)")
                    << (program == current ? "  (current)" : "") << "\n";
                names.insert (text);
            }

            // The set keeps distinct names, so three programs all called "Default" leave one
            // entry. A list with a single program is excluded, since one name is normal there.
            if (info.programCount > 1 && names.size() == 1)
                out << "      (every entry carries the same name: choose a program by its number)\n";
        }

        return summary;
    }

    //==============================================================================
    std::string describeTail (uint32 samples)
    {
        // VST3 marks an endless tail with the largest 32-bit number, which would otherwise be
        // printed as an absurdly long tail.
        return samples == Vst::kInfiniteTail ? "infinite" : std::to_string (samples) + " samples";
    }

    // VST3 wants the setup made while the plug-in is inactive, so setupProcessing comes before
    // setActive. Latency and tail may depend on rate and block size, which is why they are read
    // afterwards and printed under the setup they belong to.
    void printProcessing (Vst3Plugin& plugin, std::ostream& out)
    {
        out << "\nProcessing at " << infoSampleRate << " Hz, blocks of up to " << infoBlockSize << " samples:\n";

        if (plugin.setupProcessing (Vst3Plugin::makeProcessSetup (infoSampleRate, infoBlockSize)) != kResultOk)
            throw HostError (exitPluginFailed, "the plug-in refuses to process at " + std::to_string ((int) infoSampleRate) + " Hz");

        if (plugin.setActive (true) != kResultOk)
            throw HostError (exitPluginFailed, "the plug-in refuses to become active");

        out << "  latency: " << plugin.getProcessor().getLatencySamples() << " samples\n"
            << "  tail:    " << describeTail (plugin.getProcessor().getTailSamples()) << "\n";

        // Undoes the activation above, so the plug-in is inactive again when this function
        // returns.
        plugin.setActive (false);
    }

    /** The adapter itself never says whether it found its wrapped plug-in; without
        one it answers neutrally: no parameters of its own, one unnamed program.
    */
    void printWrappedVerdict (const ParameterSummary& parameters, const ProgramSummary& programs, std::ostream& out)
    {
        out << "\nWrapped plug-in: ";

        // All three conditions have to hold. One program named "Init", two unnamed programs or a
        // single parameter of its own is enough for "found". Bypass, program-change and MIDI
        // parameters do not count, since numOwn leaves them out.
        if (parameters.numOwn == 0 && programs.numPrograms <= 1 && programs.allUnnamed)
            out << "not found or not loadable\n";
        else
            out << "found (" << parameters.numOwn << " parameter" << (parameters.numOwn == 1 ? "" : "s") << ", "
                << programs.numPrograms << " program" << (programs.numPrograms == 1 ? "" : "s") << ")\n";
    }

    //==============================================================================
    void restoreState (Vst3Plugin& plugin, const ClassRecord& component, const std::string& path)
    {
        const auto preset = PresetFile::read (path);

        // Compared before the plug-in is given anything, so a foreign preset leaves it unchanged.
        // Both IDs are compared as text and need the same hexadecimal form.
        if (preset.classId != toHexString (component.id))
            throw HostError (exitFile, path + " holds the state of another plug-in (class " + preset.classId + ")");

        // The component gets its state before the controller does; if it refuses, the controller's
        // part is not tried.
        if (plugin.restoreComponentState (preset.componentState) != kResultOk)
            throw HostError (exitPluginFailed, "the plug-in refuses the state in " + path);

        // A controller that keeps no state of its own answers kNotImplemented, as the
        // SDK's own preset loader allows.
        if (preset.controllerState.has_value() && plugin.getController() != nullptr)
            if (const auto result = plugin.restoreControllerState (*preset.controllerState); result != kResultOk && result != kNotImplemented)
                throw HostError (exitPluginFailed, "the controller refuses its state in " + path);
    }
}

//==============================================================================
static int run (const CommandLine& commandLine, Output output)
{
    const auto& bundlePath = commandLine.getArgument (0);
    checkBundle (bundlePath);

    try
    {
        auto module = Vst3Module::load (bundlePath);
        auto& out = output.out;

        // Factory and classes are printed before an effect is looked for, so a bundle without one
        // still shows its contents ahead of the error.
        printFactory (*module, out);
        printClasses (*module, out);

        const auto component = module->findClass (kVstAudioEffectClass);

        if (! component.has_value())
            throw HostError (exitBundle, bundlePath + " has no audio effect class");

        auto plugin = Vst3Plugin::create (module);

        // The state goes in before anything about the plug-in is printed, so buses, parameters,
        // programs, latency and tail describe the restored plug-in.
        if (const auto state = commandLine.getValue ("--state"))
        {
            restoreState (*plugin, *component, *state);
            out << "\nState: restored from " << *state << "\n";
        }

        printBuses (*plugin, out);
        // Collected once, since the table, the program lists and the verdict all need it.
        const auto parameters = summariseParameters (*plugin);
        printParameters (*plugin, parameters, out);
        const auto programs = printPrograms (*plugin, parameters, out);
        printProcessing (*plugin, out);
        printWrappedVerdict (parameters, programs, out);
        return exitOk;
    }
    catch (const HarnessError& e)
    {
        // Turns the harness's own exception type into the HostError that the other failures here
        // use, with the bundle's path in front of the message.
        throw HostError (exitBundle, "cannot load " + bundlePath + ": " + e.what());
    }
}

// The rate in the help text is built from infoSampleRate, so it follows a change of the constant.
Command makeInfoCommand()
{
    return { "info",
             { Argument::named ("BUNDLE.vst3") },
             { Option::text ("--state", "FILE", "restores a state saved with \"state save\" first") },
             "What a host sees: factory and classes, buses, parameters (the MIDI CC parameters that JUCE adds "
             "are counted, not listed), program lists, latency and tail at " + std::to_string ((int) infoSampleRate)
             + " Hz, and whether an adapter found its wrapped plug-in. An adapter without its plug-in answers "
             "neutrally (no parameters of its own, one unnamed program); info then says \"not found or not loadable\".",
             run };
}

} // namespace vst3host
