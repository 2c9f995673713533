/*
 * Picks the command named by the first argument and runs it with the rest, turning a HostError or
 * another standard exception into a message and an exit code. One static table of commands serves
 * both the lookup and the help, so a command added there appears in both. The help is laid out
 * from the commands' own declarations, and option groups that commands share are printed once,
 * after the last command. A bundle's layout can also be checked here without loading it, against a
 * library path that depends on the platform compiled for.
 */
#include "Host.h"
#include "HostError.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace vst3host
{

namespace
{
    const char* const introduction = "vst3-host: checks a VST3 plug-in bundle the way a host sees it.\n";

    // Repeats the meanings of ExitCode in HostError.h by hand, so a code added or changed there
    // has to be changed here too.
    const char* const exitCodes = R"(Exit codes:
  0 success
  1 the plug-in refused something the host needs (setup, activation, a state)
  2 usage: unknown command or option, missing or malformed argument
  3 the bundle is missing or cannot be loaded
  4 a file cannot be read or written (audio, MIDI, state)
  5 no parameter or program of that name, or a value the parameter refuses
  6 no X display, or the editor cannot be shown
  7 compare: a section differs (the adapter does not present the plug-in exactly)
  8 compare: only old-projects differs (hosts will not move old projects to the adapter)
  9 compare: the plug-in is not deterministic (two direct instances differ; see --tolerance-db)
 10 compare: the VST 2 plug-in could not be loaded, directly or by the adapter
)";

    // Built on the first call and kept until the program ends, so pointers to its elements stay
    // valid. The order here is the order in the help.
    const std::vector<Command>& getCommands()
    {
        // info and editor read bundles through the VST3 harness, which is Linux code; the
        // others host through JUCE and run wherever JUCE does.
        static const std::vector<Command> commands {
           #if VST3HOST_WITH_HARNESS
            makeInfoCommand(),
           #endif
            makeRenderCommand(), makeStateCommand(),
           #if VST3HOST_WITH_HARNESS
            makeEditorCommand(),
           #endif
            makeGenerateCommand(), makePlotCommand(), makeCompareCommand() };
        return commands;
    }

    // The match is exact and case-sensitive. The result points into the static table, so the
    // caller must not delete it; an unknown name gives nullptr.
    const Command* findCommand (const std::string& name)
    {
        const auto& commands = getCommands();
        const auto found = std::find_if (commands.begin(), commands.end(), [&] (auto& c) { return c.name == name; });
        return found != commands.end() ? &*found : nullptr;
    }

    bool isHelp (const std::string& arg)
    {
        return arg == "--help" || arg == "-h" || arg == "help";
    }

    //==============================================================================
    constexpr std::size_t helpWidth = 80, minimumOptionColumn = 20;
    const std::string helpIndent (6, ' ');

    /** The text after the prefix, its words wrapped at helpWidth, each further line
        indented as far as the prefix reaches; every "\n" in it starts a new line.
    */
    void writeWrapped (std::ostream& out, const std::string& prefix, const std::string& text)
    {
        const std::string indent (prefix.size(), ' ');
        std::istringstream lines (text);
        // Only the first line starts with the prefix; the loop switches to the indent after it. An
        // empty text has no lines, so not even the prefix is written.
        auto start = prefix;

        for (std::string line; std::getline (lines, line); start = indent)
        {
            std::istringstream words (line);
            auto current = start;
            auto lineIsEmpty = true;

            for (std::string word; words >> word; lineIsEmpty = false)
            {
                // The 1 is the space before the word: with 70 characters on the line a word of 9
                // still fits (80), one of 10 moves to the next line (81). The first word on a line
                // is not tested, so an overlong word stands whole instead of breaking for ever.
                if (! lineIsEmpty && current.size() + 1 + word.size() > helpWidth)
                {
                    out << current << "\n";
                    current = indent;
                    lineIsEmpty = true;
                }

                current += (lineIsEmpty ? "" : " ") + word;
            }

            out << current << "\n";
        }
    }

    void writeOptions (std::ostream& out, const std::vector<Option>& options)
    {
        // The descriptions of one list line up two spaces past its longest synopsis, but not
        // before the minimum: a longest synopsis of 15 gives column 20, one of 23 gives 25. With
        // helpIndent in front, column 20 leaves 54 characters for the text.
        auto column = minimumOptionColumn;

        for (auto& option : options)
            column = std::max (column, option.getSynopsis().size() + 2);

        for (auto& option : options)
        {
            auto synopsis = option.getSynopsis();
            // This only ever pads, since the column is at least two wider than each synopsis.
            synopsis.resize (column, ' ');
            writeWrapped (out, helpIndent + synopsis, option.describe());
        }
    }

    std::string listNames (const std::vector<Option>& options)
    {
        std::string names;

        for (auto& option : options)
            names += (names.empty() ? "" : ", ") + option.name;

        return names;
    }

    /** Every command with its options, then each group of shared options once. */
    void printHelp (std::ostream& out)
    {
        out << introduction << "\nUsage:\n";
        std::vector<const OptionGroup*> groups;

        for (auto& command : getCommands())
        {
            out << "  " << command.getUsage() << "\n";
            writeWrapped (out, helpIndent, command.description);
            writeOptions (out, command.options);

            if (const auto* group = command.sharedOptions)
            {
                writeWrapped (out, helpIndent, listNames (group->options) + " as below.");

                // Groups are compared by address, so commands share one entry only if they point
                // to the same object, as a function returning a static group provides.
                if (std::find (groups.begin(), groups.end(), group) == groups.end())
                    groups.push_back (group);
            }

            out << "\n";
        }

        for (auto* group : groups)
        {
            out << "  " << group->heading << "\n";
            writeOptions (out, group->options);
            out << "\n";
        }

        out << "  vst3-host --help\n" << helpIndent << "This text.\n\n" << exitCodes;
    }
}

//==============================================================================
std::string getBundleBinaryPath (const std::string& bundlePath)
{
    const std::filesystem::path bundle (bundlePath);
    // A path ending in a slash has no filename, so its parent is used: "Foo.vst3/" becomes
    // "Foo.vst3", whose stem is "Foo", and the library is expected at Contents/x86_64-linux/Foo.so
    // on x86-64 Linux.
    const auto name = (bundle.has_filename() ? bundle : bundle.parent_path()).stem().string();

   #if defined (__APPLE__)
    return (bundle / "Contents" / "MacOS" / name).string();
   #elif defined (__aarch64__)
    return (bundle / "Contents" / "aarch64-linux" / (name + ".so")).string();
   #else
    return (bundle / "Contents" / "x86_64-linux" / (name + ".so")).string();
   #endif
}

// The checks go from the path to the library inside it, so the message names the first thing that
// is wrong. They look at the file system only; no plug-in code runs.
void checkBundle (const std::string& bundlePath)
{
    namespace fs = std::filesystem;

    if (! fs::exists (bundlePath))
        throw HostError (exitBundle, "no such bundle: " + bundlePath);

    if (! fs::is_directory (bundlePath))
        throw HostError (exitBundle, bundlePath + " is not a bundle (a VST3 bundle is a folder)");

    const auto binary = getBundleBinaryPath (bundlePath);

    if (! fs::is_regular_file (binary))
        throw HostError (exitBundle, bundlePath + " is not a VST3 bundle for this platform: " + binary + " is missing");
}

int runHost (const std::vector<std::string>& args, Output output)
{
    // Has to come first, because the steps below read args[0].
    if (args.empty())
    {
        output.err << "vst3-host: no command given; usage: vst3-host COMMAND BUNDLE.vst3 ... (vst3-host --help lists them)\n";
        return exitUsage;
    }

    if (isHelp (args[0]))
    {
        printHelp (output.out);
        return exitOk;
    }

    try
    {
        const auto* command = findCommand (args[0]);

        if (command == nullptr)
            throw HostError (exitUsage, "unknown command \"" + args[0] + "\" (vst3-host --help lists them)");

        // The command's own name is left off, so its getArgument (0) is the word after it. Parsing
        // happens inside the try, so a HostError from it is reported like one from the command.
        return command->run (CommandLine ({ args.begin() + 1, args.end() }, *command), output);
    }
    catch (const HostError& e)
    {
        // HostError is itself a std::exception, so this handler must stay ahead of the general one
        // or the specific exit code would be lost.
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
