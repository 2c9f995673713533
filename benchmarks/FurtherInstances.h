#pragma once

#include "support/Callgrind.h"
#include "support/Children.h"

#include <map>
#include <string>
#include <vector>

/** The cost of one further instance of a product in a session, set up in the order a
    host that loads a project sets each plug-in up (Ardour 7's: createInstance,
    initialize, the controller, the buses, connect, the parameter list, getState,
    setComponentState, setupProcessing, the program names, setActive, setProcessing,
    setState), each phase measured apart: the adapter bundle against the same VST 2
    plug-in through JUCE's VST 2 hosting, doing what a host's parameter scan, state
    round trip and preparation do of it. One instance is made first and every instance
    is kept alive, as in a session.
*/
namespace further
{

/** How the plug-in is run: the bundle, the bundle built without the wrapper's
    instance-cost corrections (its reference bundle), JUCE's VST 2 hosting. */
enum class Way { bundle, referenceBundle, juceVst2 };

const char* nameOf (Way way);
Way parseWay (const std::string& text);

/** A product with what its bundle wraps: its stand-in or a real plug-in under its name. */
struct Case
{
    std::string product, wrapped, label;
    std::string vst2Path;                       // the file the bundle loads
    std::string bundlePath, referenceBundlePath; // the latter empty when the build made none
};

/** The phases of each way, in their order; a direct phase shares the row of the bundle
    phase that does its work for a VST3 host. */
const std::vector<std::string>& bundlePhases();
const std::vector<std::string>& directPhases();
std::string rowOfDirectPhase (const std::string& directPhase);

/** The child: one first instance, then `count` further ones, each phase timed (and,
    under valgrind, the first further one's phases each a callgrind segment named
    "further/<label>/<way>/<phase>"). Writes to results, under "<label>/<way>": the
    median wall time of each phase over the further instances ("further-wall/.../<phase>",
    microseconds), the resident memory per further instance ("further-memory/...",
    bytes) and the heap allocations, releases and locks per block of the last instance
    on this thread ("further-allocs/...", "further-frees/...", "further-locks/...").
*/
void measure (const Case& c, Way way, int count, bench::Results& results);

/** The tables of the figures: per phase, instructions inside the plug-in (host code
    left out) and median wall time, each way side by side; memory; allocations and
    locks per block. */
void print (const std::vector<Case>& cases, const bench::Results& results,
            const std::map<std::string, bench::callgrind::Profile>& profiles, bool quick);

} // namespace further
