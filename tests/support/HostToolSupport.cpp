#include "HostToolSupport.h"

#include <algorithm>
#include <iomanip>
#include <regex>
#include <sstream>

namespace endtoend
{

Audio makeImpulse (double sampleRate, int position, int length)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign (1, std::vector<float> ((size_t) length, 0.0f));
    audio.channels[0][(size_t) position] = 1.0f;
    return audio;
}

//==============================================================================
namespace
{
    std::string unquote (const std::string& quoted)
    {
        std::istringstream in (quoted);
        std::string text;
        in >> std::quoted (text);
        return text;
    }
}

std::vector<InfoParameter> parseInfoParameters (const std::string& report)
{
    // index, ID, title, units, steps, automatable, default, value and its text, flags
    static const std::regex row (R"re(^\s+(\d+)\s+0x[0-9a-f]{8}\s+("(?:[^"\\]|\\.)*")\s+"(?:[^"\\]|\\.)*"\s+(\d+)\s+(yes|no)\s+\S+\s+(\S+)\s+("(?:[^"\\]|\\.)*")\s+\S+$)re");

    std::vector<InfoParameter> rows;
    std::istringstream lines (report);

    for (std::string line; std::getline (lines, line);)
        if (std::smatch m; std::regex_match (line, m, row))
            rows.push_back ({ std::stoi (m[1]), unquote (m[2]), std::stoi (m[3]), m[4] == "yes", std::stod (m[5]), unquote (m[6]) });

    return rows;
}

InfoParameter findInfoParameter (const std::vector<InfoParameter>& rows, const std::string& title)
{
    for (auto& p : rows)
        if (p.title == title)
            return p;

    ADD_FAILURE() << "no parameter \"" << title << "\" in the info report";
    return {};
}

//==============================================================================
std::string bundleOf (const Product& product)
{
    return "{" + product.name + "}";
}


RunResult HostToolTest::host (const std::vector<std::string>& args) const
{
    std::vector<std::string> command { testsupport::hostPath() };

    for (auto arg : args)
    {
        if (arg.rfind ("{dir}/", 0) == 0)
            arg = file (arg.substr (6));

        for (auto& product : productsWithStandIns())
            if (arg == bundleOf (product))
                arg = product.bundlePath;

        command.push_back (arg);
    }

    return runProgram (command);
}

RunResult HostToolTest::renderImpulse (const Product& product, const Audio& impulse, const std::string& output,
                                       const std::vector<std::string>& options)
{
    writeAudio (file ("impulse.wav"), impulse);
    std::vector<std::string> args { "render", bundleOf (product), "{dir}/impulse.wav", "{dir}/" + output, "--no-progress" };
    args.insert (args.end(), options.begin(), options.end());
    return host (args);
}

} // namespace endtoend
