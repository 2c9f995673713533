#include "CommandDeclaration.h"

#include <sstream>

namespace vst3host
{

namespace
{
    std::string formatNumber (double value)
    {
        std::ostringstream s;
        s << value;
        return s.str();
    }

    std::string join (const std::vector<std::string>& parts, const std::string& separator)
    {
        std::string text;

        for (auto& part : parts)
            text += (text.empty() ? "" : separator) + part;

        return text;
    }

    // A usage line names the optional options while there are at most this many.
    constexpr std::size_t maxOptionsInUsage = 2;
}

//==============================================================================
Option Option::text (std::string name, std::string valueName, std::string help)
{
    Option option;
    option.name = std::move (name);
    option.valueName = std::move (valueName);
    option.help = std::move (help);
    return option;
}

Option Option::number (std::string name, std::string valueName, double minimum, double maximum, std::string help)
{
    auto option = text (std::move (name), std::move (valueName), std::move (help));
    option.range = Range { minimum, maximum };
    return option;
}

Option Option::flag (std::string name, std::string help)
{
    return text (std::move (name), {}, std::move (help));
}

Option Option::withDefault (double value) const
{
    auto option = *this;
    option.defaultNumber = value;
    option.defaultText = formatNumber (value);
    return option;
}

Option Option::withDefault (std::string description) const
{
    auto option = *this;
    option.defaultText = std::move (description);
    return option;
}

Option Option::asRequired() const
{
    auto option = *this;
    option.required = true;
    return option;
}

std::string Option::getSynopsis() const
{
    return takesValue() ? name + " " + valueName : name;
}

std::string Option::describe() const
{
    std::vector<std::string> notes;

    if (! defaultText.empty())
        notes.push_back ("default " + defaultText);

    if (range.has_value())
        notes.push_back ("from " + formatNumber (range->minimum) + " to " + formatNumber (range->maximum));

    return notes.empty() ? help : help + " (" + join (notes, "; ") + ")";
}

//==============================================================================
Argument Argument::named (std::string name)
{
    return { std::move (name), {}, false };
}

Argument Argument::oneOf (std::vector<std::string> words)
{
    return { {}, std::move (words), false };
}

Argument Argument::optionalNamed (std::string name)
{
    return { std::move (name), {}, true };
}

std::string Argument::getSynopsis() const
{
    const auto synopsis = choices.empty() ? name : join (choices, "|");
    return optional ? "[" + synopsis + "]" : synopsis;
}

//==============================================================================
const Option* Command::findOption (const std::string& optionName) const
{
    for (auto* option : getAllOptions())
        if (option->name == optionName)
            return option;

    return nullptr;
}

std::vector<const Option*> Command::getAllOptions() const
{
    std::vector<const Option*> all;

    for (auto& option : options)
        all.push_back (&option);

    if (sharedOptions != nullptr)
        for (auto& option : sharedOptions->options)
            all.push_back (&option);

    return all;
}

std::string Command::getUsage() const
{
    std::vector<std::string> parts { "vst3-host", name };
    std::vector<std::string> optional;

    for (auto& argument : arguments)
        parts.push_back (argument.getSynopsis());

    for (auto* option : getAllOptions())
    {
        if (option->required)
            parts.push_back (option->getSynopsis());
        else
            optional.push_back ("[" + option->getSynopsis() + "]");
    }

    if (optional.size() > maxOptionsInUsage)
        optional = { "[options]" };

    parts.insert (parts.end(), optional.begin(), optional.end());
    return join (parts, " ");
}

} // namespace vst3host
