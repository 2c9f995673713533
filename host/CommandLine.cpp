#include "CommandLine.h"

#include "HostError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vst3host
{

namespace
{
    const CommandLine::OptionSpec* findSpec (const std::vector<CommandLine::OptionSpec>& known, const std::string& name)
    {
        const auto found = std::find_if (known.begin(), known.end(), [&] (auto& spec) { return spec.name == name; });
        return found != known.end() ? &*found : nullptr;
    }
}

CommandLine::CommandLine (const std::vector<std::string>& args, const std::vector<OptionSpec>& known)
{
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--")
        {
            positional.insert (positional.end(), args.begin() + (long) i + 1, args.end());
            break;
        }

        if (arg.size() < 2 || arg.compare (0, 2, "--") != 0)
        {
            positional.push_back (arg);
            continue;
        }

        const auto equals = arg.find ('=');
        const auto name = arg.substr (0, equals);
        const auto* spec = findSpec (known, name);

        if (spec == nullptr)
            throw HostError (exitUsage, "unknown option " + name);

        if (! spec->takesValue)
        {
            if (equals != std::string::npos)
                throw HostError (exitUsage, "option " + name + " takes no value");

            options.push_back ({ name, {} });
        }
        else if (equals != std::string::npos)
        {
            options.push_back ({ name, arg.substr (equals + 1) });
        }
        else if (i + 1 < args.size())
        {
            options.push_back ({ name, args[++i] });
        }
        else
        {
            throw HostError (exitUsage, "option " + name + " needs a value");
        }
    }
}

const std::string& CommandLine::getPositional (std::size_t index, const std::string& whatItIs) const
{
    if (index >= positional.size())
        throw HostError (exitUsage, "missing " + whatItIs);

    return positional[index];
}

void CommandLine::expectPositionalCount (std::size_t count, const std::string& usage) const
{
    if (positional.size() > count)
        throw HostError (exitUsage, "unexpected argument \"" + positional[count] + "\"; usage: " + usage);

    if (positional.size() < count)
        throw HostError (exitUsage, "missing arguments; usage: " + usage);
}

bool CommandLine::has (const std::string& option) const
{
    return std::any_of (options.begin(), options.end(), [&] (auto& o) { return o.name == option; });
}

std::optional<std::string> CommandLine::getValue (const std::string& option) const
{
    const auto found = std::find_if (options.rbegin(), options.rend(), [&] (auto& o) { return o.name == option; });

    if (found == options.rend())
        return std::nullopt;

    return found->value;
}

std::vector<std::string> CommandLine::getValues (const std::string& option) const
{
    std::vector<std::string> values;

    for (auto& o : options)
        if (o.name == option)
            values.push_back (o.value);

    return values;
}

std::optional<double> CommandLine::getNumber (const std::string& option, double minimum, double maximum) const
{
    const auto text = getValue (option);

    if (! text.has_value())
        return std::nullopt;

    char* end = nullptr;
    const auto value = std::strtod (text->c_str(), &end);

    if (text->empty() || *end != 0 || ! std::isfinite (value) || value < minimum || value > maximum)
    {
        std::ostringstream message;
        message << option << " needs a number from " << minimum << " to " << maximum << ", not \"" << *text << "\"";
        throw HostError (exitUsage, message.str());
    }

    return value;
}

} // namespace vst3host
