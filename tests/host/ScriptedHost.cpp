// vst3-host with the test plug-in scripted first: the tests run this program where
// the wrapped plug-in must behave in some way (a gain, programs, a tail) or where
// they need to know what reached it. It opens the wrapped copy of the test plug-in,
// so the adapter that vst3-host loads in this process finds the script, runs
// vst3-host's commands in the same process and writes what the plug-in received
// to a report file.
//
//   ScriptedHost --wrapped PATH [script options] [--report FILE] -- <vst3-host arguments>

#include "Host.h"

#include <TestPluginControl.h>

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace
{
    std::vector<std::string> split (const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        std::istringstream in (text);

        for (std::string part; std::getline (in, part, separator);)
            parts.push_back (part);

        return parts;
    }

    int failureMode (const std::string& name)
    {
        if (name == "null-effect")  return TP_FAIL_NULL_EFFECT;
        if (name == "bad-magic")    return TP_FAIL_BAD_MAGIC;
        throw std::invalid_argument ("unknown failure " + name);
    }

    /** "PROGRAM:INDEX=VALUE,...": what each program holds instead of the initial values. */
    void setProgramValues (TestPluginControl& plugin, const std::string& list)
    {
        for (auto& entry : split (list, ','))
        {
            const auto colon = entry.find (':'), equals = entry.find ('=');

            if (colon == std::string::npos || equals == std::string::npos || equals < colon)
                throw std::invalid_argument ("--program-values needs PROGRAM:INDEX=VALUE, not " + entry);

            plugin.fn.tp_setProgramParameterValue (std::stoi (entry.substr (0, colon)),
                                                   std::stoi (entry.substr (colon + 1, equals - colon - 1)),
                                                   std::stof (entry.substr (equals + 1)));
        }
    }

    /** "INDEX=TEXT,...": the parameter shows TEXT whatever its value. */
    void setValueTexts (TestPluginControl& plugin, const std::string& list)
    {
        for (auto& entry : split (list, ','))
        {
            const auto equals = entry.find ('=');

            if (equals == std::string::npos)
                throw std::invalid_argument ("--value-texts needs INDEX=TEXT, not " + entry);

            plugin.setParameterTextSteps (std::stoi (entry.substr (0, equals)), { { 0.0f, entry.substr (equals + 1) } });
        }
    }

    void applyScript (TestPluginControl& plugin, const std::string& option, const std::string& value)
    {
        if (option == "--gain")                 plugin.setGain (std::stof (value));
        else if (option == "--dc")              plugin.setDcOffset (std::stof (value));
        else if (option == "--tail")            plugin.setTailSize (std::stoll (value));
        else if (option == "--latency")         plugin.setLatency (std::stoi (value));
        else if (option == "--programs")        plugin.setPrograms (split (value, ','));
        else if (option == "--parameters")      plugin.setParameters (split (value, ','));
        else if (option == "--parameter-count") plugin.setParameterCount (std::stoi (value));
        else if (option == "--program-values")  setProgramValues (plugin, value);
        else if (option == "--value-texts")     setValueTexts (plugin, value);
        else if (option == "--time-requests")   plugin.fn.tp_setTimeRequestInProcess (1, std::stoi (value));
        else if (option == "--fail")            plugin.setFailureMode (failureMode (value));
        else if (option == "--effect-name")     plugin.setIdentity (value, "Quendal", value, ('Q' << 24) | ('n' << 16) | ('M' << 8) | 'b');
        else throw std::invalid_argument ("unknown script option " + option);
    }

    void writeReport (TestPluginControl& plugin, const std::string& path)
    {
        std::ofstream report (path);

        TestPluginBlockInfo block {};
        const auto numBlocks = plugin.fn.tp_getLastBlock (&block);
        report << "blocks " << numBlocks << " last " << block.numSamples << "\n";
        report << "effects " << plugin.fn.tp_getCreatedEffectCount() << "\n";

        for (auto& event : plugin.getMidiEvents())
            report << "midi " << event.type << " " << (int) event.data[0] << " " << (int) event.data[1] << " "
                   << (int) event.data[2] << " delta " << event.deltaFrames << "\n";

        TestPluginTimeInfo time {};

        if (plugin.fn.tp_getLastTimeInfo (&time) > 0 && time.answered != 0)
            report << "time tempo " << time.tempo << " rate " << time.sampleRate << " flags " << time.flags << "\n";
    }
}

int main (int argc, char* argv[])
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    std::map<std::string, std::string> script;
    std::size_t i = 0;

    for (; i + 1 < args.size() && args[i] != "--"; i += 2)
        script[args[i]] = args[i + 1];

    if (i >= args.size() || args[i] != "--" || script.count ("--wrapped") == 0)
    {
        std::cerr << "usage: ScriptedHost --wrapped PATH [script options] [--report FILE] -- <vst3-host arguments>\n";
        return 100;
    }

    try
    {
        TestPluginControl plugin (script["--wrapped"]);
        plugin.reset();

        // Nothing here reads the log; a long render would only fill it.
        for (auto category : { TP_LOG_PROCESS, TP_LOG_GET_PARAMETER, TP_LOG_IDLE })
            plugin.setLogCategory (category, false);

        // Values and texts of programs and parameters go after the options that
        // rebuild the lists of programs and parameters, which would drop them.
        const std::set<std::string> refinements { "--program-values", "--value-texts" };

        for (const auto refining : { false, true })
            for (auto& [option, value] : script)
                if (option != "--wrapped" && option != "--report" && (refinements.count (option) != 0) == refining)
                    applyScript (plugin, option, value);

        const auto result = vst3host::runHost ({ args.begin() + (long) i + 1, args.end() }, { std::cout, std::cerr });

        if (script.count ("--report") != 0)
            writeReport (plugin, script["--report"]);

        // An effect the host refused for its wrong magic was never closed: the test
        // plug-in keeps it until a reset.
        plugin.reset();
        return result;
    }
    catch (const std::exception& e)
    {
        std::cerr << "ScriptedHost: " << e.what() << "\n";
        return 100;
    }
}
