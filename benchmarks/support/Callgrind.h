#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

/** Instruction counts with callgrind: the measured code marks its segments itself, a
    parent process runs it under valgrind and reads callgrind's output back.

    A child run starts with instrumentation off (--instr-atstart=no), so start-up and
    set-up run at nearly native speed; each Segment switches it on for the code it
    encloses and dumps the counts under its name, one output file per segment. Out of
    valgrind a Segment does nothing.
*/
namespace bench::callgrind
{

bool isRunningUnderValgrind() noexcept;

/** Encloses the measured code of one segment. */
class Segment
{
public:
    explicit Segment (std::string name);
    ~Segment();

    Segment (const Segment&) = delete;
    Segment& operator= (const Segment&) = delete;

private:
    std::string name;
};

//==============================================================================
/** One dump of callgrind's output: its total and, per function, the exclusive and
    inclusive counts, with the calls between functions. A function is its name and
    the shared object it lives in, since several copies of JUCE share names. */
struct Profile
{
    using Function = std::pair<std::string, std::string>;   // name, shared object (full path)

    std::string trigger;   // the segment name (the dump's trigger)
    std::uint64_t total = 0;
    std::map<Function, std::uint64_t> exclusive, inclusive;
    std::map<std::string, std::uint64_t> exclusiveByObject;

    struct Call
    {
        std::uint64_t count = 0, inclusive = 0;
    };

    std::map<std::pair<Function, Function>, Call> calls;   // (caller, callee)

    /** Functions by inclusive count, highest first. */
    std::vector<std::pair<Function, std::uint64_t>> topInclusive (size_t count) const;

    /** How often each function called one of the named callees (outside that group of
        callees itself), highest first. A name ending in '*' matches every name it
        begins. */
    std::vector<std::pair<Function, std::uint64_t>> callersOf (const std::vector<std::string>& callees) const;

    /** Calls of the callees from anywhere outside them. */
    std::uint64_t callsOf (const std::vector<std::string>& callees) const;

    /** The inclusive count of the functions called qualifiedName (in any object). */
    std::uint64_t inclusiveOfFunction (const std::string& qualifiedName) const;

    /** Everything spent inside the shared objects whose path contains pathPart (their
        own code and what they call), entered from outside them. */
    std::uint64_t inclusiveOfObject (const std::string& pathPart) const;
};

/** Reads one callgrind output file (callgrind's format with compressed names). */
Profile readProfile (const std::string& path);

/** Every dump whose file name begins with prefix in folder, by segment name. */
std::map<std::string, Profile> readProfiles (const std::string& folder, const std::string& prefix);

/** The valgrind command line for a child that marks its segments itself. */
std::vector<std::string> valgrindCommand (const std::string& outputFile);

/** The callees that allocate and that lock, as callgrind names them. */
const std::vector<std::string>& allocationFunctions();
const std::vector<std::string>& lockFunctions();

/** A function name shortened for a table: no parameter list, at most width characters. */
std::string shortName (const std::string& name, size_t width);

/** A function as a table shows it: its short name and, in brackets, the last two parts
    of its object's path (which tell the adapter bundle's JUCE from the others). */
std::string describe (const Profile::Function& function, size_t width);

} // namespace bench::callgrind
