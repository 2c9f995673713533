#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vst3host
{

/** The arguments of one sub-command: positional arguments and options, each option
    given as "--name value" or "--name=value" and allowed more than once where the
    command says so. Anything after "--" is positional.

    A command states the options it knows; any other option is a usage error, so a
    typing mistake never passes silently.
*/
class CommandLine
{
public:
    struct OptionSpec
    {
        std::string name;       // with the leading dashes
        bool takesValue = true;
    };

    /** Throws HostError (exitUsage) for an unknown option or one without its value. */
    CommandLine (const std::vector<std::string>& args, const std::vector<OptionSpec>& known);

    const std::vector<std::string>& getPositional() const noexcept  { return positional; }

    /** The positional argument, or a usage error naming what is missing. */
    const std::string& getPositional (std::size_t index, const std::string& whatItIs) const;

    /** Fails with a usage error when more positional arguments were given. */
    void expectPositionalCount (std::size_t count, const std::string& usage) const;

    bool has (const std::string& option) const;

    /** The last value given for the option. */
    std::optional<std::string> getValue (const std::string& option) const;

    /** Every value given for the option, in order. */
    std::vector<std::string> getValues (const std::string& option) const;

    /** The option's value as a number within the range, or a usage error. */
    std::optional<double> getNumber (const std::string& option, double minimum, double maximum) const;

private:
    struct Option
    {
        std::string name, value;
    };

    std::vector<std::string> positional;
    std::vector<Option> options;
};

} // namespace vst3host
