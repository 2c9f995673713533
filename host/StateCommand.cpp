// vst3-host state save / load: the plug-in's state as a .vstpreset file, the preset
// format that VST3 hosts exchange.

#include "Commands.h"
#include "HostError.h"
#include "HostedPlugin.h"

#include <ostream>

namespace vst3host
{

namespace
{
    constexpr double stateSampleRate = 48000.0;
    constexpr int stateBlockSize = 512;

    const char* const usage = "vst3-host state save|load BUNDLE.vst3 FILE [options]";

    void printCurrentSettings (HostedPlugin& hosted, std::ostream& out)
    {
        hosted.refreshParameterValues();
        auto& plugin = hosted.getInstance();
        const auto program = plugin.getCurrentProgram();

        // JUCE's hosting sees programs only through a program-change parameter, which
        // a plug-in with a single program need not have. The names it keeps are those
        // of the plug-in's creation; the program parameter's text below is current.
        if (plugin.getNumPrograms() > 0)
            out << "Program: " << program << " of " << plugin.getNumPrograms() << "\n";
        else
            out << "Program: none to choose from\n";

        out << "Parameters:\n";

        for (auto* parameter : hosted.getSettableParameters())
            out << "  \"" << parameter->getName (1024) << "\" = " << juce::String (parameter->getValue(), 4)
                << " \"" << parameter->getText (parameter->getValue(), 1024) << "\"\n";
    }

    int save (HostedPlugin& hosted, const CommandLine& commandLine, Output output)
    {
        hosted.applySettings (commandLine);
        hosted.processSilence();

        const auto& path = commandLine.getPositional (2, "state file");
        const auto preset = hosted.getPreset();

        if (! juce::File (path).replaceWithData (preset.getData(), preset.getSize()))
            throw HostError (exitFile, "cannot write state file " + path);

        output.out << "Saved the state of " << hosted.getDescription().name << " to " << path
                   << " (" << preset.getSize() << " bytes)\n";
        printCurrentSettings (hosted, output.out);
        return exitOk;
    }

    int load (HostedPlugin& hosted, const CommandLine& commandLine, Output output)
    {
        const auto& path = commandLine.getPositional (2, "state file");
        hosted.restoreState (path);
        hosted.processSilence();

        output.out << "Loaded " << path << " into " << hosted.getDescription().name << "\n";
        printCurrentSettings (hosted, output.out);
        return exitOk;
    }
}

int runState (const std::vector<std::string>& args, Output output)
{
    const CommandLine commandLine (args, HostedPlugin::getSettingOptions());
    commandLine.expectPositionalCount (3, usage);

    const auto& action = commandLine.getPositional (0, "save or load");

    if (action != "save" && action != "load")
        throw HostError (exitUsage, "state needs \"save\" or \"load\", not \"" + action + "\"; usage: " + usage);

    if (action == "load" && (commandLine.has ("--program") || commandLine.has ("--set") || commandLine.has ("--state")))
        throw HostError (exitUsage, "state load takes no --state, --program or --set; render and info take --state");

    const auto& bundle = commandLine.getPositional (1, "bundle");
    checkBundle (bundle);

    JuceSession juce;
    HostedPlugin hosted (bundle, stateSampleRate, stateBlockSize);
    hosted.getInstance().enableAllBuses();
    hosted.getInstance().prepareToPlay (stateSampleRate, stateBlockSize);

    return action == "save" ? save (hosted, commandLine, output)
                            : load (hosted, commandLine, output);
}

} // namespace vst3host
