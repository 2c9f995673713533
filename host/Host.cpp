#include "Commands.h"
#include "HostError.h"

#include "Vst3Module.h"

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>

namespace vst3host
{

namespace
{
    const char* const helpText = R"(vst3-host: checks a VST3 plug-in bundle the way a host sees it.

Usage:
  vst3-host info BUNDLE.vst3 [--state FILE]
      What a host sees: factory and classes, buses, parameters (the MIDI CC
      parameters that JUCE adds are counted, not listed), program lists, latency
      and tail at 48000 Hz, and whether an adapter found its wrapped plug-in.
      An adapter without its plug-in answers neutrally (no parameters of its own,
      one unnamed program); info then says "not found or not loadable".
      --state FILE restores a state saved with "state save" first.

  vst3-host render BUNDLE.vst3 IN OUT [options]
      Renders the audio file IN through the plug-in into OUT, offline, followed by
      the tail the plug-in reports. WAV, AIFF and FLAC, chosen by the extension.
      A mono file feeds every channel of the main input; other inputs (a side
      chain) get silence; OUT has the channels of the main output.
      --sample-rate HZ    processing rate (default: the file's; the file is
                          resampled to it)
      --block-size N      samples per block (default 512)
      --bits N            bits per sample of OUT (default: IN's where OUT's
                          format has them, else 24)
      --midi FILE.mid     MIDI events from a standard MIDI file, at the times its
                          own tempo map gives them
      --tempo BPM         tempo in the transport the plug-in sees (default 120,
                          4/4, playing from the start)
      --infinite-tail S   seconds to render after the input when the plug-in
                          reports an infinite tail (default 10)
      --no-progress       no progress bar (one is shown on a terminal for
                          renders longer than 10 seconds)
      --state, --program, --set as below.

  vst3-host state save BUNDLE.vst3 FILE [--state F] [--program P] [--set N=V]...
      Saves the plug-in's state, after the settings, as a .vstpreset file.
  vst3-host state load BUNDLE.vst3 FILE
      Loads a .vstpreset file into the plug-in and shows its program and values.
      To render or inspect with a saved state, give render and info --state FILE.

  Settings, applied in this order (render and state save):
      --state FILE        a .vstpreset file saved before
      --program P         the program named P, or else the program numbered P
                          (from 0; an adapter names every program after the
                          current one, so choose by number there)
      --set NAME=VALUE    the parameter titled NAME to VALUE: a plain number from
                          0 to 1 is a normalised value, anything else a text the
                          parameter shows ("On", "-6 dB"); may be given often

  vst3-host editor BUNDLE.vst3 --screenshot OUT.png [--state FILE]
      Opens the editor as a Linux host does (embedded in an X11 window, served by
      the host's run loop), waits until its size settles and it has drawn, and
      saves a screenshot. Needs an X display (DISPLAY; xvfb-run -a gives one).

  vst3-host generate OUT.wav [--seconds S] [--sample-rate R]
      Writes a dry mono test signal, made here, as 24-bit WAV, AIFF or FLAC (by
      the extension): S seconds long (default 4, from 0.5 to 600) at R Hz
      (default 48000, from 8000 to 384000). Its first half holds a click (one
      sample at 0.9) every half second from 0 s, silent between; its second
      half a melody of eight sine notes at 0.5, one per eighth of it, each
      sounding for 60% of its share and silent for the rest.

  vst3-host plot DRY.wav WET.wav OUT.png [--width W] [--height H]
      Draws the two files on one time axis, one lane per channel, dry (blue)
      above wet (orange): the peak level of each pixel column in dBFS, from -90
      at a lane's bottom to 0 at its top, with a grid every 30 dB and the time
      in seconds below. W by H pixels (default 1200 by 600; W from 300 to
      8000, H from 200 to 8000, and at least 20 pixels a lane).

  vst3-host --help
      This text.

Exit codes:
  0 success
  1 the plug-in refused something the host needs (setup, activation, a state)
  2 usage: unknown command or option, missing or malformed argument
  3 the bundle is missing or cannot be loaded
  4 a file cannot be read or written (audio, MIDI, state)
  5 no parameter or program of that name, or a value the parameter refuses
  6 no X display, or the editor cannot be shown
)";

    using Command = std::function<int (const std::vector<std::string>&, Output)>;

    const std::map<std::string, Command>& getCommands()
    {
        static const std::map<std::string, Command> commands {
            { "info", runInfo },
            { "editor", runEditor },
            { "render", runRender },
            { "state", runState },
            { "generate", runGenerate },
            { "plot", runPlot }
        };

        return commands;
    }
}

void checkBundle (const std::string& bundlePath)
{
    namespace fs = std::filesystem;

    if (! fs::exists (bundlePath))
        throw HostError (exitBundle, "no such bundle: " + bundlePath);

    if (! fs::is_directory (bundlePath))
        throw HostError (exitBundle, bundlePath + " is not a bundle (a VST3 bundle is a folder)");

    const auto binary = vst3harness::Vst3Module::getBinaryPath (bundlePath);

    if (! fs::is_regular_file (binary))
        throw HostError (exitBundle, bundlePath + " is not a VST3 bundle for this platform: " + binary + " is missing");
}

int runHost (const std::vector<std::string>& args, Output output)
{
    if (args.empty())
    {
        output.err << "vst3-host: no command given; usage: vst3-host COMMAND BUNDLE.vst3 ... (vst3-host --help lists them)\n";
        return exitUsage;
    }

    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        output.out << helpText;
        return exitOk;
    }

    try
    {
        const auto& commands = getCommands();
        const auto command = commands.find (args[0]);

        if (command == commands.end())
            throw HostError (exitUsage, "unknown command \"" + args[0] + "\" (vst3-host --help lists them)");

        return command->second ({ args.begin() + 1, args.end() }, output);
    }
    catch (const HostError& e)
    {
        output.err << "vst3-host: " << e.what() << "\n";
        return e.getExitCode();
    }
    catch (const std::exception& e)
    {
        output.err << "vst3-host: " << e.what() << "\n";
        return exitPluginFailed;
    }
}

} // namespace vst3host
