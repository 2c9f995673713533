/*
 * Marks stretches of code for callgrind from inside the measured process, and in the parent turns
 * callgrind's output files into queryable profiles. A Segment's name travels through the dump as
 * its trigger text, which readProfile picks up and readProfiles uses as the map key. Parsing is a
 * line-by-line state machine: name lines set the current function and callee, and cost lines are
 * booked against them. The Profile queries then work on the resulting maps alone, and the last
 * functions shorten names for display.
 */
#include "Callgrind.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unordered_map>

namespace bench::callgrind
{

bool isRunningUnderValgrind() noexcept
{
    // The macro yields 0 on the bare processor and a positive nesting depth under valgrind,
    // whichever tool is running.
    return RUNNING_ON_VALGRIND != 0;
}

Segment::Segment (std::string segmentName)
    : name (std::move (segmentName))
{
    // Zeroing comes before switching on, so the counts hold nothing from earlier. The counters and
    // the switch belong to the whole process: a Segment opened inside another would wipe the outer
    // one's counts and end its instrumentation early, so segments must follow one another, not
    // nest.
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
}

Segment::~Segment()
{
    // Stopping first keeps the work of dumping out of the counts. The name is still alive here,
    // since members are destroyed after the destructor's body.
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT (name.c_str());
}

//==============================================================================
namespace
{
    bool startsWith (const std::string& text, const char* prefix)
    {
        return text.rfind (prefix, 0) == 0;
    }

    // Callgrind names a string once as "(id) text" and afterwards as "(id)" alone.
    class NameTable
    {
    public:
        // Definitions and later uses must go through the same table in file order, because an id
        // means nothing until its text has been seen. "(12) foo" stores foo under 12 and returns
        // it; a later "(12)" returns foo again, and an id not yet defined gives an empty name.
        const std::string& resolve (const std::string& field)
        {
            if (field.empty() || field[0] != '(')
                return store (field);

            const auto close = field.find (')');
            const auto id = field.substr (1, close - 1);

            if (close + 1 < field.size())
                return names[id] = field.substr (field.find_first_not_of (' ', close + 1));

            return names[id];
        }

    private:
        const std::string& store (const std::string& text)
        {
            // The "=" keeps plain names apart from ids: a function called 12 is kept under "=12"
            // and cannot overwrite the entry of id 12.
            return names["=" + text] = text;
        }

        std::unordered_map<std::string, std::string> names;
    };

    std::uint64_t costOf (const std::string& line)
    {
        // "<position> <Ir>": the count is the second field; a line without one costs nothing.
        const auto space = line.find (' ');

        if (space == std::string::npos)
            return 0;

        // Conversion stops at the first character that is not a digit, so further event columns
        // are ignored: "+3 250 7" costs 250.
        return std::strtoull (line.c_str() + space + 1, nullptr, 10);
    }

    bool matches (const std::string& name, const std::vector<std::string>& patterns)
    {
        for (const auto& pattern : patterns)
        {
            // The trailing '*' is cut off and the rest compared as a prefix, so "operator new*"
            // accepts "operator new[](unsigned long)". Without a star the whole name must be
            // equal.
            if (! pattern.empty() && pattern.back() == '*' ? startsWith (name, pattern.substr (0, pattern.size() - 1).c_str())
                                                           : name == pattern)
                return true;
        }

        return false;
    }
}

Profile readProfile (const std::string& path)
{
    // A file that cannot be opened yields no lines and so an empty profile, with no trigger and a
    // total of 0.
    Profile profile;
    std::ifstream in (path);
    std::string line;
    // Ids are numbered separately for objects and functions, so each kind has its own table. fn=
    // and cfn= share one, as do ob= and cob=, since either may be the line that defines an id.
    NameTable objects, functions;
    Profile::Function function, callee;
    std::string calleeObject;
    bool nextIsCall = false;
    std::uint64_t callCount = 0;

    while (std::getline (in, line))
    {
        if (line.empty())
            continue;

        const auto first = line[0];

        // Cost lines start with a position: absolute, relative with a sign, or '*' for unchanged.
        if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '*')
        {
            const auto cost = costOf (line);

            // The cost line right after calls= holds what the call spent in the callee, not the
            // caller's own work. It therefore goes to the edge and the caller's inclusive count
            // but not to the exclusive ones. With 100 of its own and a call costing 400, a
            // function has 100 exclusive and 500 inclusive.
            if (nextIsCall)
            {
                auto& call = profile.calls[{ function, callee }];
                call.count += callCount;
                call.inclusive += cost;

                // A function calling itself directly would otherwise have the inner call's cost
                // added on top of the same cost already booked as its own.
                if (callee != function)
                    profile.inclusive[function] += cost;

                nextIsCall = false;
            }
            else
            {
                profile.exclusive[function] += cost;
                profile.inclusive[function] += cost;
                profile.exclusiveByObject[function.second] += cost;
            }
        }
        else if (startsWith (line, "fn="))
        {
            function.first = functions.resolve (line.substr (3));
        }
        else if (startsWith (line, "cfn="))
        {
            // A call's object is given only when it differs from the caller's.
            callee = { functions.resolve (line.substr (4)), calleeObject.empty() ? function.second : calleeObject };
            // Cleared after use, so that the next cfn= without a cob= falls back to the caller's
            // object.
            calleeObject.clear();
        }
        else if (startsWith (line, "ob="))   { function.second = objects.resolve (line.substr (3)); }
        else if (startsWith (line, "cob="))  { calleeObject = objects.resolve (line.substr (4)); }
        else if (startsWith (line, "calls="))
        {
            // "calls=3 120" gives 3, as the conversion stops at the space before the target
            // position.
            callCount = std::strtoull (line.c_str() + 6, nullptr, 10);
            nextIsCall = true;
        }
        else if (startsWith (line, "summary:") || startsWith (line, "totals:"))
        {
            profile.total = std::strtoull (line.c_str() + line.find (':') + 1, nullptr, 10);
        }
        else if (startsWith (line, "desc: Trigger: Client Request: "))
        {
            profile.trigger = line.substr (std::string ("desc: Trigger: Client Request: ").size());
        }
    }

    return profile;
}

std::map<std::string, Profile> readProfiles (const std::string& folder, const std::string& prefix)
{
    std::map<std::string, Profile> profiles;

    for (const auto& entry : std::filesystem::directory_iterator (folder))
    {
        if (! startsWith (entry.path().filename().string(), prefix.c_str()))
            continue;

        auto profile = readProfile (entry.path().string());

        // Dumps without a segment's trigger are left out. If two files carry the same trigger, the
        // one visited later replaces the other, and directory order is unspecified.
        if (! profile.trigger.empty())
            profiles[profile.trigger] = std::move (profile);
    }

    return profiles;
}

std::vector<std::pair<Profile::Function, std::uint64_t>> Profile::topInclusive (size_t count) const
{
    std::vector<std::pair<Function, std::uint64_t>> sorted (inclusive.begin(), inclusive.end());
    std::sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.second > b.second; });
    // Asking for more entries than there are returns them all.
    sorted.resize (std::min (count, sorted.size()));
    return sorted;
}

std::vector<std::pair<Profile::Function, std::uint64_t>> Profile::callersOf (const std::vector<std::string>& callees) const
{
    std::map<Function, std::uint64_t> counts;

    // Calls within the group are skipped so one allocation counts once: if f calls operator new,
    // which calls malloc, only the edge from f is counted.
    for (const auto& [edge, call] : calls)
        if (matches (edge.second.first, callees) && ! matches (edge.first.first, callees))
            counts[edge.first] += call.count;

    std::vector<std::pair<Function, std::uint64_t>> sorted (counts.begin(), counts.end());
    std::sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

std::uint64_t Profile::callsOf (const std::vector<std::string>& callees) const
{
    std::uint64_t sum = 0;

    for (const auto& [caller, count] : callersOf (callees))
        sum += count;

    return sum;
}

std::uint64_t Profile::inclusiveOfFunction (const std::string& qualifiedName) const
{
    std::uint64_t sum = 0;

    // The added "(" admits overloads such as "run(int)" for "run" but not "runAll(int)". Matches
    // are summed over overloads and objects.
    for (const auto& [function, cost] : inclusive)
        if (function.first == qualifiedName || startsWith (function.first, (qualifiedName + "(").c_str()))
            sum += cost;

    return sum;
}

std::uint64_t Profile::inclusiveOfObject (const std::string& pathPart) const
{
    const auto inside = [&pathPart] (const std::string& object) { return object.find (pathPart) != std::string::npos; };
    std::uint64_t sum = 0;

    // Only edges that cross into the matching objects count, because their inclusive cost already
    // covers the calls made further in. An empty pathPart matches all objects, so nothing crosses
    // and the result is 0.
    for (const auto& [edge, call] : calls)
        if (inside (edge.second.second) && ! inside (edge.first.second))
            sum += call.inclusive;

    return sum;
}

std::vector<std::string> valgrindCommand (const std::string& outputFile)
{
    // Instrumentation is off at start because Segment switches it on. The program to run and its
    // arguments have to follow these options.
    return { "valgrind", "--tool=callgrind", "--quiet", "--instr-atstart=no",
             "--callgrind-out-file=" + outputFile };
}

const std::vector<std::string>& allocationFunctions()
{
    static const std::vector<std::string> names { "malloc", "calloc", "realloc", "memalign", "aligned_alloc",
                                                  "posix_memalign", "operator new*" };
    return names;
}

const std::vector<std::string>& lockFunctions()
{
    static const std::vector<std::string> names { "pthread_mutex_lock" };
    return names;
}

std::string shortName (const std::string& name, size_t width)
{
    // Drop the parameter list (the last balanced parentheses) but keep "operator()".
    auto shortened = name;

    if (! shortened.empty() && shortened.back() == ')')
    {
        int depth = 0;

        // Scanning backwards with a depth count finds the '(' that pairs with the final ')', even
        // when parameters contain parentheses themselves.
        for (auto i = shortened.size(); i-- > 0;)
        {
            if (shortened[i] == ')')   ++depth;
            if (shortened[i] == '(' && --depth == 0)
            {
                // "operator()" stays whole because "operator" stands right before the parenthesis,
                // while "operator()(int)" loses only "(int)". A name that is one parenthesised
                // group from its first character is kept too.
                if (i > 0 && ! (i >= 8 && shortened.compare (i - 8, 8, "operator") == 0))
                    shortened.erase (i);

                break;
            }
        }
    }

    // The end of the name is kept, as it is the most specific part. With width 10, a name of 25
    // characters becomes "..." and its last 7. The width must be at least 3, or the unsigned
    // subtraction wraps.
    if (shortened.size() > width)
        shortened = "..." + shortened.substr (shortened.size() - (width - 3));

    return shortened;
}

} // namespace bench::callgrind

namespace bench::callgrind
{

std::string describe (const Profile::Function& function, size_t width)
{
    const std::filesystem::path object (function.second);
    // "/usr/lib/libm.so" becomes "lib/libm.so". The width limits the function name only, not the
    // bracketed part.
    const auto where = object.parent_path().filename().string() + "/" + object.filename().string();
    return shortName (function.first, width) + " [" + where + "]";
}

} // namespace bench::callgrind
