// vst3-host compare: the maker's release check. It proves on the maker's machine that
// an adapter presents the installed VST 2 plug-in exactly (parameters, programs, audio,
// state) and that hosts will move old projects to it (old-projects), section by section.

#include "BundleFactory.h"
#include "Compare.h"
#include "Host.h"
#include "HostError.h"

#include "Platform.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <ostream>
#include <unistd.h>

namespace vst3host
{

using namespace compare;

namespace
{
    // Runs the comparison sections one after another for a bundle and a VST 2 plug-in, then
    // reduces their statuses to one sentence and one exit code. run fills a Context that the
    // section functions read, and loads one direct and one adapter instance first, to describe the
    // plug-in and see whether the adapter loaded its own. The Sections then go to decide, and with
    // its Verdict to the text report or to writeJson. Unusable arguments and a missing plug-in
    // file end the run with a HostError. The order of this list is the order of running, of
    // reporting and of naming the first difference.
    const std::vector<std::string> sectionNames { "parameters", "programs", "audio", "state", "old-projects" };
    // Used just for the first pair of instances in run; the audio cases create their own at their
    // own rates and block sizes.
    constexpr double probeRate = 48000.0;
    constexpr int probeBlockSize = 256;

    /** The file the bundle's adapter loads, by the rule the adapters follow: the
        product's wrapped file name in the folder of this build's setting, else in the
        platform's folder.
    */
    std::string findWrappedPath (const std::string& bundlePath)
    {
        // The bundle's file name is the key: /x/Foo.vst3 gives the product Foo, which is also the
        // wrapped file's name when no entry below matches.
        const auto product = juce::File (bundlePath).getFileNameWithoutExtension();
        auto fileName = product;

        // The setting is a comma-separated list of product:file pairs. With "Foo:Bar,Baz:Qux" the
        // product Foo loads Bar plus the extension, and an unlisted product keeps its own name.
        // The loop does not stop at a match, so a later entry for the same product wins.
        for (auto& entry : juce::StringArray::fromTokens (VST3HOST_WRAPPED_FILES, ",", ""))
            if (entry.upToFirstOccurrenceOf (":", false, false) == product)
                fileName = entry.fromFirstOccurrenceOf (":", false, false);

        return AdapterPlatform::defaultPluginFolder().getChildFile (fileName + VST3HOST_WRAPPED_EXTENSION)
                   .getFullPathName().toStdString();
    }

    // Turns the --programs text into program numbers, in the order given and with repeats kept.
    // The order matters: the audio cases that set parameter values run on the first number of the
    // list.
    std::vector<int> choosePrograms (const std::optional<std::string>& list, int numPrograms)
    {
        std::vector<int> programs;

        if (! list.has_value())
        {
            // A plug-in with no more than one program gives an empty list, which listCases turns
            // into -1, so that no program is selected and the plug-in stays on its own. Three
            // programs give 0, 1, 2.
            for (int p = 0; p < (numPrograms > 1 ? numPrograms : 0); ++p)
                programs.push_back (p);

            return programs;
        }

        for (auto& token : juce::StringArray::fromTokens (juce::String (*list), ",", ""))
        {
            const auto text = token.trim();

            // Digits alone are accepted, which also rules out a minus sign, so the lower bound
            // needs no test. With 8 programs "0, 7" gives 0 and 7, while "8", "-1" and the empty
            // token in "1,,2" end the command with the usage status.
            if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.getIntValue() >= numPrograms)
                throw HostError (exitUsage, "--programs needs program numbers from 0 to " + std::to_string (numPrograms - 1)
                                              + ", separated by commas, not \"" + *list + "\"");

            programs.push_back (text.getIntValue());
        }

        return programs;
    }

    // Checks the names against sectionNames, because runSection would silently run a section whose
    // name was misspelt here.
    std::vector<std::string> chooseSkipped (const CommandLine& commandLine)
    {
        const auto skipped = commandLine.getValues ("--skip");

        for (auto& name : skipped)
            if (std::find (sectionNames.begin(), sectionNames.end(), name) == sectionNames.end())
                throw HostError (exitUsage, "--skip needs one of parameters, programs, audio, state or old-projects, not \""
                                              + name + "\"");

        return skipped;
    }

    //==============================================================================
    /** What a long run has reached, on stderr: one line that is rewritten on a terminal,
        else a line when a section starts.
    */
    class Progress
    {
    public:
        // The choice between rewriting and plain lines comes from the process's stderr, not from
        // the stream passed in, so the two have to be the same output.
        Progress (std::ostream& streamToUse, bool shouldShow)
            : stream (streamToUse), shown (shouldShow), onTerminal (isatty (STDERR_FILENO) != 0) {}

        ~Progress()
        {
            // Blanks out the line before the report follows. "compare: " takes 9 characters, so
            // the last text's length plus 10 covers it all. When progress is not shown, last stays
            // empty and nothing is written.
            if (onTerminal && ! last.empty())
                stream << "\r" << std::string (last.size() + 10, ' ') << "\r" << std::flush;
        }

        // Takes texts of the form "section: detail"; the part before the colon tells when a new
        // section starts.
        void show (const std::string& text)
        {
            if (! shown)
                return;

            // "audio: case 3 of 15" gives "audio". A text without a colon counts as a section name
            // as a whole.
            const auto section = text.substr (0, text.find (':'));

            // A carriage return does not erase, so a shorter text is padded to the length of the
            // one before: 9 characters after 20 get 11 spaces, else the old tail would stay
            // visible. Off a terminal, the many case messages of one section shrink to a single
            // line.
            if (onTerminal)
                stream << "\rcompare: " << text << std::string (last.size() > text.size() ? last.size() - text.size() : 0, ' ')
                       << std::flush;
            else if (section != lastSection)
                stream << "compare: " << section << "\n";

            last = text;
            lastSection = section;
        }

    private:
        // Held by reference: the stream must outlive this object, whose destructor still writes to
        // it.
        std::ostream& stream;
        const bool shown, onTerminal;
        std::string last, lastSection;
    };

    //==============================================================================
    struct Verdict
    {
        // Goes out twice under --json: as exitStatus in the output and as the status of the
        // process.
        int exitCode;
        std::string text;
    };

    // Leaves old-projects out, since decide gives it a verdict of its own: it concerns finding the
    // adapter, not how the adapter presents the plug-in.
    std::vector<std::string> namesWith (const std::vector<Section>& sections, Status status)
    {
        std::vector<std::string> names;

        for (auto& section : sections)
            if (section.status == status && section.name != "old-projects")
                names.push_back (section.name);

        return names;
    }

    // A name that is not among the sections counts as skipped, so decide makes no claim about it.
    Status statusOf (const std::vector<Section>& sections, const std::string& name)
    {
        for (auto& section : sections)
            if (section.name == name)
                return section.status;

        return Status::skipped;
    }

    // Picks the verdict by rank: a differing section first, then output that does not repeat
    // itself, then old-projects alone, then success. The order of the tests is the rule, since
    // several can hold at once and the exit code can carry just one.
    Verdict decide (const std::vector<Section>& sections, const std::string& pluginName)
    {
        const auto differing = namesWith (sections, Status::differs);
        const auto oldProjects = statusOf (sections, "old-projects");

        // With audio and state differing the text reads "DIFFERS, first in audio (differing:
        // audio, state)". front() relies on the test for an empty list.
        if (! differing.empty())
        {
            std::string list;

            for (auto& name : differing)
                list += (list.empty() ? "" : ", ") + name;

            return { exitCompareDiffers, "DIFFERS, first in " + differing.front() + " (differing: " + list
                                         + "): the adapter does not present " + pluginName + " exactly" };
        }

        // Ranks above old-projects because the audio question is still open; a difference there is
        // added to the text so that it is not lost behind this exit code.
        if (! namesWith (sections, Status::nonDeterministic).empty())
            return { exitNonDeterministic, "the plug-in's own output does not repeat itself, so its audio cannot be "
                                           "compared sample for sample: give --tolerance-db"
                                           + std::string (oldProjects == Status::differs ? "; old-projects differs too" : "") };

        if (oldProjects == Status::differs)
            return { exitOnlyOldProjectsDiffer, "the adapter presents " + pluginName + " exactly, but old projects will not "
                                                "find it: only old-projects differs" };

        // Old projects are mentioned when their section ran and matched; if it was skipped, the
        // sentence ends without a promise about them.
        return { exitOk, "every section checked matches: the adapter presents " + pluginName + " exactly"
                         + (oldProjects == Status::matches ? ", and old projects will find it" : "") };
    }

    // A skipped section still yields a Section with its name and status, so the report and the
    // JSON keep an entry for it.
    Section runSection (const std::string& name, const Context& context, const std::vector<std::string>& skipped)
    {
        if (std::find (skipped.begin(), skipped.end(), name) != skipped.end())
        {
            Section section;
            section.name = name;
            section.status = Status::skipped;
            return section;
        }

        // The trailing colon ends the section name for Progress::show, so later messages such as
        // "audio: case 1 of 15" count as the same section.
        context.progress (name + ":");

        if (name == "parameters")   return compareParameters (context);
        if (name == "programs")     return comparePrograms (context);
        if (name == "audio")        return compareAudio (context);
        if (name == "state")        return compareState (context);
        // The last return takes whatever name is left. A new section needs its entry in
        // sectionNames and its own test above this line, else it would run the old-projects
        // comparison under another name.
        return compareOldProjects (context);
    }

    //==============================================================================
    struct Header
    {
        std::vector<std::string> lines;
        std::string pluginName;
    };

    // Reads the counts and flags straight from the plug-in's AEffect, not from JUCE's view of it,
    // and keeps the quoted name for the verdict.
    Header describe (const Context& context, juce::AudioPluginInstance& direct, const std::string& adapterPath)
    {
        auto& effect = getEffect (direct);
        const auto name = getEffectName (direct);
        Header header;
        header.pluginName = quoted (juce::String (name));
        // The counts are signed and come from the plug-in: without jmax a count of -1 would become
        // a huge number when cast to size_t.
        header.lines = { "Comparing " + context.bundlePath + " with the VST 2 plug-in " + context.vst2Path,
                         "  adapter:       component class " + context.componentClassId + ", loads its plug-in from " + adapterPath,
                         "  VST 2 plug-in: " + header.pluginName + ", unique ID " + describeUniqueId (effect.uniqueID) + ", version "
                             + std::to_string (effect.version) + ", " + countOf ((size_t) juce::jmax (0, effect.numParams), "parameter") + ", "
                             + countOf ((size_t) juce::jmax (0, effect.numPrograms), "program") + ", " + countOf ((size_t) juce::jmax (0, effect.numInputs), "input")
                             + ", " + countOf ((size_t) juce::jmax (0, effect.numOutputs), "output")
                             + ((effect.flags & effFlagsProgramChunks) != 0 ? ", keeps its state in chunks" : "") };

        if (effect.numInputs != 2 || effect.numOutputs != 2)
            header.lines.push_back ("  note: the adapter runs the plug-in with two inputs and two outputs, and so does the "
                                    "direct side here");

        if (adapterPath != context.vst2Path)
            header.lines.push_back ("  note: the adapter loads its own plug-in from " + adapterPath + ", not the one compared here");

        return header;
    }

    /** Whether the adapter shows what a loaded plug-in would give it: without its
        plug-in it has no parameters of its own and one program.
    */
    bool adapterLoadedItsPlugin (juce::AudioPluginInstance& direct, HostedPlugin& adapter)
    {
        // Says no only when the direct side has something to show and the adapter has nothing. A
        // direct side with 12 parameters against an adapter with none and one program gives false;
        // a plug-in with no parameters and one program gives true, as the two states look alike
        // there.
        const auto directShowsSomething = ! direct.getParameters().isEmpty() || direct.getNumPrograms() > 1;
        const auto adapterShowsNothing = adapter.getOwnParameters().isEmpty() && adapter.getInstance().getNumPrograms() <= 1;
        return ! (directShowsSomething && adapterShowsNothing);
    }

    // Writes one object with the header lines, sections, verdict and exit status. When the adapter
    // did not load its plug-in, the sections are an empty array.
    void writeJson (std::ostream& out, const Header& header, const std::vector<Section>& sections, const Verdict& verdict)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        juce::Array<juce::var> lines, results;

        for (auto& line : header.lines)
            lines.add (juce::String (line));

        for (auto& section : sections)
            results.add (toJson (section));

        object->setProperty ("header", lines);
        object->setProperty ("sections", results);
        object->setProperty ("verdict", juce::String (verdict.text));
        object->setProperty ("exitStatus", verdict.exitCode);
        // The var takes over the released object by reference count and deletes it after printing;
        // until then the unique_ptr owns it.
        out << juce::JSON::toString (juce::var (object.release())).toStdString() << "\n";
    }
}

//==============================================================================
static int run (const CommandLine& commandLine, Output output)
{
    Context context;
    context.bundlePath = commandLine.getArgument (0);
    checkBundle (context.bundlePath);

    const auto adapterPath = findWrappedPath (context.bundlePath);
    context.vst2Path = commandLine.hasArgument (1) ? commandLine.getArgument (1) : adapterPath;
    context.toleranceDb = commandLine.findNumber ("--tolerance-db");
    // Read before a plug-in is loaded, so a wrong --skip fails at once. --programs has to wait for
    // the direct instance, which knows the number of programs.
    const auto skipped = chooseSkipped (commandLine);

    if (context.vst2Path != adapterPath)
        output.err << "vst3-host: warning: the adapter still loads its plug-in from " << adapterPath
                   << "; compare hosts " << context.vst2Path << " directly beside it\n";

    // exists() accepts a folder as well as a file, which matters on macOS, where a VST 2 plug-in
    // is a bundle folder.
    if (! juce::File (context.vst2Path).exists())
        throw HostError (exitVst2NotLoaded, "the VST 2 plug-in could not be loaded: there is no " + context.vst2Path);

    // Declared ahead of the instances, so that JUCE is up before they are made and, locals being
    // destroyed in reverse order, still up when they go.
    JuceSession juce;
    Progress progress (output.err, ! commandLine.has ("--no-progress"));
    // The callback holds a reference to the local Progress, so it may be called only while run is
    // active.
    context.progress = [&progress] (const std::string& text) { progress.show (text); };

    auto direct = context.newDirect (probeBlockSize);
    auto adapter = context.newAdapter (probeRate, probeBlockSize);
    context.componentClassId = findComponentClassId (context.bundlePath).value_or ("");

    if (context.componentClassId.empty())
        throw HostError (exitBundle, context.bundlePath + " has no audio component class in its factory");

    const auto header = describe (context, *direct, adapterPath);
    context.programs = choosePrograms (commandLine.getValue ("--programs"), direct->getNumPrograms());

    // The first direct instance lives until the end: it keeps the plug-in's library
    // loaded, which plug-ins that set up a toolkit when first loaded (GTK) need.
    const auto adapterLoaded = adapterLoadedItsPlugin (*direct, *adapter);
    // The sections create fresh adapters themselves. This one has to last until the load test
    // above has read its parameters and programs.
    adapter.reset();

    std::vector<Section> sections;
    // Starts as the failure verdict and is replaced once the sections have run, so the reports
    // below work the same way in both cases.
    Verdict verdict { exitVst2NotLoaded, "the adapter did not load its VST 2 plug-in: it looked for " + adapterPath
                                             + " (vst3-host info shows what it presents)" };

    if (adapterLoaded)
    {
        for (auto& name : sectionNames)
            sections.push_back (runSection (name, context, skipped));

        verdict = decide (sections, header.pluginName);
    }
    else
    {
        output.err << "vst3-host: " << verdict.text << "\n";
    }

    // Returns before the text report, so stdout holds nothing but the JSON; warnings and progress
    // go to the error stream.
    if (commandLine.has ("--json"))
    {
        writeJson (output.out, header, sections, verdict);
        return verdict.exitCode;
    }

    for (auto& line : header.lines)
        output.out << line << "\n";

    for (auto& section : sections)
        printSection (section, output.out);

    output.out << "\nVerdict: " << verdict.text << "\n";
    return verdict.exitCode;
}

// Ties the command line to run, which reads the bundle as argument 0 and the optional plug-in as
// argument 1, so the order of the arguments is fixed.
Command makeCompareCommand()
{
    // The help repeats facts kept elsewhere: the section names, and the rates and block sizes of
    // compareAudio. A change there has to be made in these texts too.
    return { "compare",
             { Argument::named ("BUNDLE.vst3"), Argument::optionalNamed ("PLUGIN") },
             { Option::text ("--programs", "LIST", "the programs to go through, by number, separated by commas")
                   .withDefault ("all"),
               Option::text ("--skip", "SECTION", "leaves out parameters, programs, audio, state or old-projects; may be "
                                                  "given often"),
               Option::number ("--tolerance-db", "DB", -400.0, 0.0, "audio differences up to this level in dBFS count as "
                                                                    "none, for a plug-in whose own output does not repeat "
                                                                    "itself").withDefault ("none: bit for bit"),
               Option::flag ("--json", "the result of each section for scripts, in JSON, in place of the report"),
               Option::flag ("--no-progress", "no progress on stderr") },
             "The release check: whether the adapter presents the installed VST 2 plug-in exactly and whether hosts will "
             "move old projects to it. PLUGIN, the VST 2 plug-in, is by default the one the bundle loads; given, it is "
             "hosted directly beside an adapter that still loads its own. Sections: parameters (names, defaults, "
             "automation, steps, IDs, texts), programs (each selected on both sides; latency and tail), audio (impulses, "
             "noise and a melody with its MIDI notes at 44.1, 48 and 96 kHz, in blocks of 256 and 97, stereo and mono "
             "input, each program, then with parameters set), state (the plug-in's bank behind 'VstW' handed to fresh "
             "adapters, bypass off and on; the adapter's own state), old-projects (the class ID hosts derive from the "
             "plug-in, in the bundle's moduleinfo.json). Exit status 0 when every section checked matches; see below.",
             run };
}

} // namespace vst3host
