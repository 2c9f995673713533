#pragma once

#include "CommandDeclaration.h"

#include <optional>
#include <string>
#include <vector>

namespace vst3host
{

/** The arguments of one command, checked against what it declares: positional
    arguments and options, each option given as "--name value" or "--name=value".
    Anything after "--" is positional. Where an option is given more than once the
    last value counts, and getValues has them all.
*/
class CommandLine
{
public:
    /** Throws HostError (exitUsage) for the first fault, in the order a user reads
        them: an unknown option or one without its value, too few or too many
        positional arguments, a verb that is none of its words, a missing required
        option, a number outside its range.
    */
    CommandLine (const std::vector<std::string>& args, const Command& commandToCheck);

    /** The positional argument; the command's declaration says there is one. */
    const std::string& getArgument (std::size_t index) const    { return positional.at (index); }

    /** Whether an optional positional argument was given. */
    bool hasArgument (std::size_t index) const noexcept         { return index < positional.size(); }

    bool has (const std::string& option) const;

    /** The last value given for the option. */
    std::optional<std::string> getValue (const std::string& option) const;

    /** Every value given for the option, in order. */
    std::vector<std::string> getValues (const std::string& option) const;

    /** A number option's value, or nothing when it is not given. */
    std::optional<double> findNumber (const std::string& option) const;

    /** A number option's value, or its declared default when it is not given. */
    double getNumber (const std::string& option) const;

private:
    struct Given
    {
        std::string name, value;
    };

    void parse (const std::vector<std::string>& args);
    void checkArguments() const;
    void checkOptions() const;

    const Command& command;
    std::vector<std::string> positional;
    std::vector<Given> options;
};

} // namespace vst3host
