// vst3-host state save / load: the plug-in's state as a .vstpreset file, the preset
// format that VST3 hosts exchange.

#include "Host.h"
#include "HostError.h"
#include "HostedPlugin.h"

#include <algorithm>
#include <ostream>

namespace vst3host
{

namespace
{
    // The same rate and block size go to the HostedPlugin constructor and to prepareToPlay, so the
    // plug-in is prepared for the values it was created with.
    constexpr double stateSampleRate = 48000.0;
    constexpr int stateBlockSize = 512;

    // The refresh comes first because the program and parameter lines are read from the plug-in's
    // objects afterwards. Both actions end here, after their run of silence.
    void printCurrentSettings (HostedPlugin& hosted, std::ostream& out)
    {
        hosted.refreshParameterValues();
        auto& plugin = hosted.getInstance();
        // The index counts from 0, so the first of eight programs prints as "Program: 0 of 8".
        const auto program = plugin.getCurrentProgram();

        // JUCE's hosting sees programs only through a program-change parameter, which
        // a plug-in with a single program need not have. The names it keeps are those
        // of the plug-in's creation; the program parameter's text below is current.
        if (plugin.getNumPrograms() > 0)
            out << "Program: " << program << " of " << plugin.getNumPrograms() << "\n";
        else
            out << "Program: none to choose from\n";

        out << "Parameters:\n";

        // Values are normalised to 0..1 and printed with four decimals, so a half shows as 0.5000;
        // the text beside it is made from that same value.
        for (auto* parameter : hosted.getSettableParameters())
            out << "  \"" << parameter->getName (1024) << "\" = " << juce::String (parameter->getValue(), 4)
                << " \"" << parameter->getText (parameter->getValue(), 1024) << "\"\n";
    }

    int save (HostedPlugin& hosted, const CommandLine& commandLine, Output output)
    {
        // The order matters: a VST3 plug-in's processor receives parameter changes with a process
        // call, so silence is run after the settings and before the preset is taken.
        hosted.applySettings (commandLine);
        hosted.processSilence();

        const auto& path = commandLine.getArgument (2);
        const auto preset = hosted.getPreset();

        // JUCE writes through a temporary file beside the target, which asserts when the
        // folder is missing.
        if (! juce::File (path).getParentDirectory().isDirectory())
            throw HostError (exitFile, "cannot write state file " + path + ": its folder does not exist");

        // A failed write ends in an exception, so the "Saved" line below appears only once the
        // file is in place.
        if (! juce::File (path).replaceWithData (preset.getData(), preset.getSize()))
            throw HostError (exitFile, "cannot write state file " + path);

        output.out << "Saved the state of " << hosted.getDescription().name << " to " << path
                   << " (" << preset.getSize() << " bytes)\n";
        printCurrentSettings (hosted, output.out);
        return exitOk;
    }

    int load (HostedPlugin& hosted, const CommandLine& commandLine, Output output)
    {
        const auto& path = commandLine.getArgument (2);
        // The state goes in before the silence, so the blocks run and the values printed
        // afterwards both follow the restore.
        hosted.restoreState (path);
        hosted.processSilence();

        output.out << "Loaded " << path << " into " << hosted.getDescription().name << "\n";
        printCurrentSettings (hosted, output.out);
        return exitOk;
    }

    // Looks through the same option list that makeStateCommand hands out, so an option added there
    // is refused by load without a change here.
    bool hasSettings (const CommandLine& commandLine)
    {
        const auto& settings = HostedPlugin::getSettings().options;
        return std::any_of (settings.begin(), settings.end(), [&] (auto& option) { return commandLine.has (option.name); });
    }
}

//==============================================================================
static int run (const CommandLine& commandLine, Output output)
{
    const auto& action = commandLine.getArgument (0);

    // Checked before the bundle is touched, so a usage mistake is reported without loading the
    // plug-in.
    if (action == "load" && hasSettings (commandLine))
        throw HostError (exitUsage, "state load takes no --state, --program or --set; render and info take --state");

    const auto& bundle = commandLine.getArgument (1);
    checkBundle (bundle);

    // Declared before the plug-in so that it is destroyed after it.
    JuceSession juce;
    HostedPlugin hosted (bundle, stateSampleRate, stateBlockSize);
    // The buses are enabled before prepareToPlay because the channel layout must be settled when
    // processing is set up.
    hosted.getInstance().enableAllBuses();
    hosted.getInstance().prepareToPlay (stateSampleRate, stateBlockSize);

    // Whatever is not "save" goes to load, so a third action in makeStateCommand's list would need
    // its own branch here.
    return action == "save" ? save (hosted, commandLine, output)
                            : load (hosted, commandLine, output);
}

Command makeStateCommand()
{
    // The argument order fixes the indices used above: 0 action, 1 bundle, 2 file.
    return { "state",
             { Argument::oneOf ({ "save", "load" }), Argument::named ("BUNDLE.vst3"), Argument::named ("FILE") },
             {},
             "save: saves the plug-in's state, after the settings, as a .vstpreset file.\n"
             "load: loads a .vstpreset file into the plug-in and shows its program and values; it takes no "
             "settings. To render or inspect with a saved state, give render and info --state FILE.",
             run,
             &HostedPlugin::getSettings() };
}

} // namespace vst3host
