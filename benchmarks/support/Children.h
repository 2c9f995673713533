#pragma once

#include <map>
#include <string>
#include <vector>

/** The benchmark programs measure in child processes of their own: a fresh process
    for each memory figure, valgrind for each instruction count. A child writes its
    figures as "key value" lines to a results file that the parent reads back. */
namespace bench
{

/** The running executable. */
std::string executablePath();

struct Child
{
    std::vector<std::string> command;
    std::string logFile;   // stdout and stderr of the child; empty: the parent's own
};

/** Runs the children, at most maxParallel at a time; returns how many failed (each
    failure is reported on stderr with the tail of its log). */
int runChildren (const std::vector<Child>& children, int maxParallel);

//==============================================================================
/** Figures by key. A child appends to its own file; the parent merges them. */
class Results
{
public:
    void set (const std::string& key, double value)    { values[key] = value; }
    bool has (const std::string& key) const            { return values.count (key) > 0; }

    /** The value, or NaN when it was not measured. */
    double get (const std::string& key) const;

    void append (const std::string& file) const;
    void read (const std::string& file);

private:
    std::map<std::string, double> values;
};

/** The value of "--name=value" among the arguments, or fallback. */
std::string argumentValue (int argc, char** argv, const std::string& name, const std::string& fallback = {});
bool hasArgument (int argc, char** argv, const std::string& name);

} // namespace bench
