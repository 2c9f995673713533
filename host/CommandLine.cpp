#include "CommandLine.h"

#include "HostError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace vst3host
{

namespace
{
    std::optional<double> parseNumber (const std::string& text)
    {
        char* end = nullptr;
        const auto value = std::strtod (text.c_str(), &end);

        if (text.empty() || *end != 0 || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    /** "save" or "load"; "a", "b" or "c". */
    std::string listAlternatives (const std::vector<std::string>& words)
    {
        std::string text;

        for (std::size_t i = 0; i < words.size(); ++i)
            text += (i == 0 ? "" : i + 1 < words.size() ? ", " : " or ") + ("\"" + words[i] + "\"");

        return text;
    }
}

CommandLine::CommandLine (const std::vector<std::string>& args, const Command& commandToCheck)
    : command (commandToCheck)
{
    parse (args);
    checkArguments();
    checkOptions();
}

void CommandLine::parse (const std::vector<std::string>& args)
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
        const auto* option = command.findOption (name);

        if (option == nullptr)
            throw HostError (exitUsage, "unknown option " + name);

        if (! option->takesValue())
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

void CommandLine::checkArguments() const
{
    const auto count = command.arguments.size();
    const auto required = (std::size_t) std::count_if (command.arguments.begin(), command.arguments.end(),
                                                       [] (auto& argument) { return ! argument.optional; });

    if (positional.size() > count)
        throw HostError (exitUsage, "unexpected argument \"" + positional[count] + "\"; usage: " + command.getUsage());

    if (positional.size() < required)
        throw HostError (exitUsage, "missing arguments; usage: " + command.getUsage());

    for (std::size_t i = 0; i < positional.size(); ++i)
    {
        const auto& choices = command.arguments[i].choices;

        if (! choices.empty() && std::find (choices.begin(), choices.end(), positional[i]) == choices.end())
            throw HostError (exitUsage, command.name + " needs " + listAlternatives (choices) + ", not \""
                                          + positional[i] + "\"; usage: " + command.getUsage());
    }
}

void CommandLine::checkOptions() const
{
    for (auto* option : command.getAllOptions())
    {
        if (option->required && ! has (option->name))
            throw HostError (exitUsage, command.name + " needs " + option->getSynopsis() + "; usage: " + command.getUsage());
    }

    for (auto* option : command.getAllOptions())
    {
        const auto text = getValue (option->name);

        if (! option->isNumber() || ! text.has_value())
            continue;

        const auto value = parseNumber (*text);

        if (! value.has_value() || *value < option->range->minimum || *value > option->range->maximum)
        {
            std::ostringstream message;
            message << option->name << " needs a number from " << option->range->minimum << " to "
                    << option->range->maximum << ", not \"" << *text << "\"";
            throw HostError (exitUsage, message.str());
        }
    }
}

//==============================================================================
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

std::optional<double> CommandLine::findNumber (const std::string& option) const
{
    const auto text = getValue (option);
    return text.has_value() ? parseNumber (*text) : std::nullopt;
}

double CommandLine::getNumber (const std::string& option) const
{
    if (const auto value = findNumber (option))
        return *value;

    const auto* declared = command.findOption (option);

    if (declared == nullptr || ! declared->defaultNumber.has_value())
        throw std::logic_error ("vst3-host's " + command.name + " declares no default for " + option);

    return *declared->defaultNumber;
}

} // namespace vst3host
