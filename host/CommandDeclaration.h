#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace vst3host
{

class CommandLine;

//==============================================================================
/** An option of a command, given as "--name value" or "--name=value", or for one
    without a value as "--name" alone: its name, what its value looks like, what it
    does and, for a number, the range it must lie in and its default.
*/
struct Option
{
    /** An option whose value is any text: a file, a name. */
    static Option text (std::string name, std::string valueName, std::string help);

    /** An option whose value is a number from minimum to maximum. */
    static Option number (std::string name, std::string valueName, double minimum, double maximum, std::string help);

    /** An option without a value. */
    static Option flag (std::string name, std::string help);

    /** The value taken when the option is not given: a number, or, where the
        command chooses one itself, how it does.
    */
    Option withDefault (double value) const;
    Option withDefault (std::string description) const;

    /** The option must be given. */
    Option asRequired() const;

    bool takesValue() const noexcept    { return ! valueName.empty(); }
    bool isNumber() const noexcept      { return range.has_value(); }

    /** "--state FILE". */
    std::string getSynopsis() const;

    /** What it does, with its default and range. */
    std::string describe() const;

    struct Range
    {
        double minimum, maximum;
    };

    std::string name;                       // with the leading dashes
    std::string valueName;                  // empty: it takes no value
    std::string help;
    std::optional<Range> range;             // numbers only
    std::optional<double> defaultNumber;
    std::string defaultText;
    bool required = false;
};

//==============================================================================
/** A positional argument: its name in the usage, or for a verb the words it may be. */
struct Argument
{
    static Argument named (std::string name);
    static Argument oneOf (std::vector<std::string> words);

    /** One that may be left out; only the last arguments may be. */
    static Argument optionalNamed (std::string name);

    /** "BUNDLE.vst3", "save|load", or "[PLUGIN]". */
    std::string getSynopsis() const;

    std::string name;
    std::vector<std::string> choices;       // empty: any text
    bool optional = false;
};

/** Options that several commands take, described once in the help under a heading. */
struct OptionGroup
{
    std::string heading;
    std::vector<Option> options;
};

/** Where a command writes: its report, and the progress and warnings for a person. */
struct Output
{
    std::ostream& out;
    std::ostream& err;
};

//==============================================================================
/** One vst3-host command, declared once: the first argument chooses it by name, the
    rest is checked against its arguments and options before it runs, and the help
    is written from it.

    It has the shape of juce::ConsoleApplication::Command, whose argument list reads a
    long option's value only from "--name=value" and lets an unknown option pass: here
    an unknown option is a usage error, so that a typing mistake never passes silently.
*/
struct Command
{
    std::string name;
    std::vector<Argument> arguments;
    std::vector<Option> options;
    std::string description;                // its lines separated by "\n"
    std::function<int (const CommandLine&, Output)> run;
    const OptionGroup* sharedOptions = nullptr;     // taken beside its own options

    /** The option of that name, its own or a shared one, or nullptr. */
    const Option* findOption (const std::string& optionName) const;

    /** Its own options, then the shared ones. */
    std::vector<const Option*> getAllOptions() const;

    /** "vst3-host info BUNDLE.vst3 [--state FILE]": the options by name while they
        are few, else "[options]".
    */
    std::string getUsage() const;
};

} // namespace vst3host
