/*
 * Measures what one more plug-in instance costs in a process that already holds one, and prints
 * the figures as tables. measure picks the instance type for a way and hands a factory to
 * measureInstances, which sets up one instance unmeasured and then further ones through a
 * PhaseClock. Wall times, memory and per-block counts go into the results under keys built from
 * case label, way and phase; under valgrind the run leaves callgrind segments named the same way
 * instead. print rebuilds those keys to read results and profiles, so phase names, nameOf and the
 * key prefixes have to stay in step between the measuring and the printing half.
 */
#include "FurtherInstances.h"

#include "support/Counters.h"
#include "support/Process.h"
#include "support/Table.h"

#include <HostApplication.h>
#include <AudioBuffers.h>
#include <ComponentHandler.h>
#include <MemoryStream.h>
#include <Vst3Module.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>

namespace further
{
namespace
{

using namespace Steinberg;

constexpr double sampleRate = 48000.0;
// Passed to the plug-ins as the maximum block size at setup; processBlocks runs blocks of 64
// samples, well within it.
constexpr int blockSize = 1024;
// Also the divisor that turns the counts of processBlocks into figures per block.
constexpr int countedBlocks = 256;

/** Runs the phases one after the other, timing each and, when asked, making each a
    callgrind segment of its own. */
class PhaseClock
{
public:
    // The prefix ends in a slash, so prefix "further/X/a/" and phase "initialize" give the segment
    // "further/X/a/initialize", the name instructionsOf looks up.
    PhaseClock (std::string segmentPrefixToUse, bool segmentsWanted)
        : segmentPrefix (std::move (segmentPrefixToUse)), segments (segmentsWanted) {}

    // The phase name is both the key in times and the tail of the segment name. If the work
    // throws, no time is recorded for the phase and the exception reaches the caller of setUp.
    void run (const std::string& phase, const std::function<void()>& work)
    {
        const auto start = std::chrono::steady_clock::now();

        if (segments)
        {
            // Scoped to this branch, so the segment is destroyed before the end time is read and
            // holds nothing but the work.
            bench::callgrind::Segment segment (segmentPrefix + phase);
            work();
        }
        else
        {
            work();
        }

        // Appends rather than overwrites: each instance set up through the same clock adds one
        // entry per phase, and the median is later taken over them.
        times[phase].push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }

    std::map<std::string, std::vector<double>> times;

private:
    std::string segmentPrefix;
    bool segments;
};

//==============================================================================
/** One instance of the bundle as the host sets it up, phase by phase. */
class BundleInstance
{
public:
    // The module is shared between instances, while each instance makes a component handler of its
    // own.
    explicit BundleInstance (std::shared_ptr<vst3harness::Vst3Module> moduleToUse)
        : module (std::move (moduleToUse)),
          handler (vst3harness::makeHostObject<vst3harness::ComponentHandler>())
    {
    }

    // Undoes the setup in reverse: processing stops before deactivation, the connection is cut in
    // both directions while both ends still exist, and the controller is terminated before the
    // component. The null checks let an instance whose setup stopped halfway be destroyed too.
    ~BundleInstance()
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }

        if (controller != nullptr)
            controller->terminate();

        if (component != nullptr)
            component->terminate();
    }

    // The order matters, since later phases use members filled by earlier ones: the component
    // gives the processor and the controller's class, and the state saved in getState feeds
    // setComponentState and setState. Each name passed to the clock has to appear in bundlePhases,
    // or its figures are never printed.
    void setUp (PhaseClock& clock)
    {
        auto* host = static_cast<Vst::IHostApplication*> (&module->getHostApplication());
        // Looked up before the first phase, so the search is not counted in createInstance.
        const auto classId = module->findClass (kVstAudioEffectClass).value().id;

        clock.run ("createInstance", [&] { component = module->createInstance<Vst::IComponent> (classId); });
        clock.run ("initialize", [&] { component->initialize (host); processor = FUnknownPtr<Vst::IAudioProcessor> (component); });
        clock.run ("controller", [&]
        {
            TUID controllerClass {};
            // The component names the class of its controller, which is then created from the same
            // module as a separate object.
            component->getControllerClassId (controllerClass);
            controller = module->createInstance<Vst::IEditController> (vst3harness::toClassId (controllerClass));
            controller->initialize (host);
            controller->setComponentHandler (handler);
        });
        clock.run ("buses", [&] { readAndActivateBuses(); });
        clock.run ("connect", [&]
        {
            componentConnection = FUnknownPtr<Vst::IConnectionPoint> (component);
            controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (controller);
            // Connected both ways, because each side can only send messages to the peer it was
            // given.
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        });
        clock.run ("parameter-list", [&] { readParameters(); });
        clock.run ("getState", [&] { state = vst3harness::makeHostObject<vst3harness::MemoryStream>(); component->getState (state); });
        // Saving leaves the stream positioned at its end, so it is rewound before the controller
        // reads it.
        clock.run ("setComponentState", [&] { state->seek (0, IBStream::kIBSeekSet, nullptr); controller->setComponentState (state); });
        clock.run ("setupProcessing", [&]
        {
            // VST 3 wants the processing setup while the component is inactive, hence this phase
            // comes before setActive.
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
            processor->setupProcessing (setup);
        });
        clock.run ("program-names", [&] { readProgramNames(); });
        clock.run ("setActive", [&] { component->setActive (true); });
        clock.run ("setProcessing", [&] { processor->setProcessing (true); });
        // Rewound again because the controller has just read the same stream. The component gets
        // back its own state, this time while active and processing.
        clock.run ("setState", [&] { state->seek (0, IBStream::kIBSeekSet, nullptr); component->setState (state); });
    }

    // Needs a finished setUp, as it processes with the active component. Returns the difference
    // between two readings of the thread's counters, so what the thread did earlier, the buffer
    // setup here included, drops out.
    bench::ThreadCounts processBlocks()
    {
        std::vector<int> inputs, outputs;

        // The pairs hold pointers, so push_back fills the vectors above although the pairs
        // themselves are copied. A component with one stereo input bus and one stereo output bus
        // gives { 2 } and { 2 }.
        for (auto [direction, channels] : { std::pair { Vst::kInput, &inputs }, std::pair { Vst::kOutput, &outputs } })
        {
            for (int32 i = 0; i < component->getBusCount (Vst::kAudio, direction); ++i)
            {
                Vst::BusInfo info {};
                component->getBusInfo (Vst::kAudio, direction, i, info);
                channels->push_back (info.channelCount);
            }
        }

        vst3harness::AudioBuffers buffers (inputs, outputs, blockSize);
        Vst::ProcessContext context {};
        context.sampleRate = sampleRate;
        context.tempo = 120.0;
        // The tempo is only meaningful to the plug-in with kTempoValid set. The context is not
        // advanced between the calls, so the blocks are all given the same position.
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = 64;
        data.numInputs = buffers.getNumInputBuses();
        data.numOutputs = buffers.getNumOutputBuses();
        data.inputs = buffers.getInputBusBuffers();
        data.outputs = buffers.getOutputBusBuffers();
        data.processContext = &context;

        // Sixteen blocks run uncounted first, so that work done only in the first calls, such as
        // lazy allocations, does not weigh on the average.
        for (int i = 0; i < 16; ++i)
            processor->process (data);

        const auto before = bench::threadCounts();

        for (int i = 0; i < countedBlocks; ++i)
            processor->process (data);

        return bench::threadCounts() - before;
    }

private:
    // Goes through the four combinations of audio or event and input or output, and activates just
    // the buses the plug-in flags as active by default; the others are still queried.
    void readAndActivateBuses()
    {
        for (auto type : { Vst::kAudio, Vst::kEvent })
        {
            for (auto direction : { Vst::kInput, Vst::kOutput })
            {
                for (int32 i = 0; i < component->getBusCount (type, direction); ++i)
                {
                    Vst::BusInfo info {};
                    component->getBusInfo (type, direction, i, info);

                    if ((info.flags & Vst::BusInfo::kDefaultActive) != 0)
                        component->activateBus (type, direction, i, true);
                }
            }
        }
    }

    // The values are thrown away: the calls themselves are the work being measured, with two calls
    // per parameter.
    void readParameters()
    {
        const auto count = controller->getParameterCount();

        for (int32 i = 0; i < count; ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            controller->getParamNormalized (info.id);
        }
    }

    // Unit information is optional for a controller; without it the phase ends after the query.
    // Otherwise the names are fetched one call at a time, so two lists of 128 programs cost 256
    // getProgramName calls.
    void readProgramNames()
    {
        FUnknownPtr<Vst::IUnitInfo> units (controller);

        if (units == nullptr)
            return;

        for (int32 list = 0; list < units->getProgramListCount(); ++list)
        {
            Vst::ProgramListInfo info {};
            units->getProgramListInfo (list, info);

            for (int32 program = 0; program < info.programCount; ++program)
            {
                Vst::String128 name {};
                units->getProgramName (info.id, program, name);
            }
        }
    }

    // Declared first and therefore destroyed last: the interface pointers below are released while
    // this instance still holds the module whose code they call.
    std::shared_ptr<vst3harness::Vst3Module> module;
    IPtr<vst3harness::ComponentHandler> handler;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IConnectionPoint> componentConnection, controllerConnection;
    // Written in the getState phase and read by both setComponentState and setState.
    IPtr<vst3harness::MemoryStream> state;
};

//==============================================================================
/** One instance through JUCE's VST 2 hosting, doing what the host's phases ask of a
    plug-in: creation, the parameter list (names, units, texts, values), the state
    saved and restored, preparation, the program names. */
class DirectInstance
{
public:
    explicit DirectInstance (std::string pathToLoad) : path (std::move (pathToLoad))
    {
        // The manager takes ownership of the format. It is declared before the instance, so it
        // also outlives it.
        formats.addFormat (new juce::VSTPluginFormat());
    }

    // The phase names have to match directPhases, and rowOfDirectPhase decides beside which bundle
    // phase each is printed.
    void setUp (PhaseClock& clock)
    {
        clock.run ("create", [&]
        {
            juce::String error;
            // Describing the plug-in file happens inside the phase, so it counts towards the
            // creation.
            instance = formats.createPluginInstance (bench::describeVst2 (path), sampleRate, blockSize, error);

            // Ends the whole measurement, since the following phases use the instance without
            // checking it.
            if (instance == nullptr)
                throw std::runtime_error ("JUCE cannot load " + path + ": " + error.toStdString());
        });
        clock.run ("parameter-list", [&]
        {
            for (auto* parameter : instance->getParameters())
            {
                parameter->getName (128);
                parameter->getLabel();
                parameter->getCurrentValueAsText();
                parameter->getDefaultValue();
                parameter->getValue();
            }
        });
        // Fills the block that the next phase hands straight back, so these two cannot be swapped.
        clock.run ("getState", [&] { instance->getStateInformation (state); });
        clock.run ("setState", [&] { instance->setStateInformation (state.getData(), (int) state.getSize()); });
        clock.run ("prepareToPlay", [&] { instance->prepareToPlay (sampleRate, blockSize); });
        clock.run ("program-names", [&]
        {
            for (int i = 0; i < instance->getNumPrograms(); ++i)
                instance->getProgramName (i);
        });
    }

    // Follows the same scheme as the bundle's version, with 16 uncounted and then countedBlocks
    // counted blocks, so that the figures can be compared.
    bench::ThreadCounts processBlocks()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        // Cleared only once: processBlock works in place, so each call receives what the previous
        // one left in the buffer.
        buffer.clear();
        juce::MidiBuffer midi;

        for (int i = 0; i < 16; ++i)
            instance->processBlock (buffer, midi);

        const auto before = bench::threadCounts();

        for (int i = 0; i < countedBlocks; ++i)
            instance->processBlock (buffer, midi);

        return bench::threadCounts() - before;
    }

private:
    std::string path;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MemoryBlock state;
};

// Takes a copy, so sorting leaves the caller's order alone. { 5, 1, 3 } gives 3, and { 4, 1, 3, 2
// } gives (2 + 3) / 2 = 2.5; an empty list gives NaN, not a plausible-looking zero.
double median (std::vector<double> values)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();

    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The factory is called once for the unmeasured instance and once for each measured one. count is
// also the divisor for the memory figure, so it has to be at least one.
template <typename Instance>
void measureInstances (const std::function<std::unique_ptr<Instance>()>& makeInstance, const std::string& key,
                       int count, bench::Results& results)
{
    // Keeps the instances alive until the function returns. Destroying them along the way would
    // give memory back and might drop data they share, and the later ones would no longer be
    // further instances.
    std::vector<std::unique_ptr<Instance>> instances;
    // The first instance bears the one-off costs of the process. Its clock opens no segments and
    // its times are discarded.
    PhaseClock unmeasured ({}, false);
    instances.push_back (makeInstance());
    instances.back()->setUp (unmeasured);

    const auto underValgrind = bench::callgrind::isRunningUnderValgrind();
    PhaseClock clock ("further/" + key + "/", underValgrind);
    // Read after the first instance is up, so the later difference covers only the further ones.
    const auto before = bench::residentBytes();

    // Under valgrind a single further instance is set up whatever the count, which leaves one
    // segment for each phase name.
    for (int i = 0; i < (underValgrind ? 1 : count); ++i)
    {
        instances.push_back (makeInstance());
        instances.back()->setUp (clock);
    }

    // Under valgrind the segments are the figures; times and memory there mean nothing.
    if (underValgrind)
        return;

    // The average growth in bytes: 30,000,000 bytes over 10 instances are stored as 3,000,000.
    results.set ("further-memory/" + key, (double) (bench::residentBytes() - before) / count);

    for (const auto& [phase, times] : clock.times)
        results.set ("further-wall/" + key + "/" + phase, median (times));

    // Taken after the memory reading, so buffers and whatever processing allocates are not part of
    // the memory figure. With 256 counted blocks, 512 allocations become 2 per block.
    const auto counts = instances.back()->processBlocks();
    results.set ("further-allocs/" + key, (double) counts.allocations / countedBlocks);
    results.set ("further-frees/" + key, (double) counts.releases / countedBlocks);
    results.set ("further-locks/" + key, (double) counts.locks / countedBlocks);
}

} // namespace

//==============================================================================
const char* nameOf (Way way)
{
    // These strings are part of the result keys and segment names. Changing one means that results
    // and profiles recorded under the old name are no longer found.
    switch (way)
    {
        case Way::bundle:           return "a";
        case Way::referenceBundle:  return "a-before";
        case Way::juceVst2:         return "b";
    }

    return "?";
}

Way parseWay (const std::string& text)
{
    // Compares with nameOf, so the two cannot drift apart, but a new way has to be added to this
    // list as well. The match is exact, and other text throws.
    for (auto way : { Way::bundle, Way::referenceBundle, Way::juceVst2 })
        if (text == nameOf (way))
            return way;

    throw std::runtime_error ("unknown way: " + text);
}

const std::vector<std::string>& bundlePhases()
{
    // The same names, in the same order, as the phases of BundleInstance::setUp. They form the
    // rows of the printed table, so a phase left out here is missing from the totals too.
    static const std::vector<std::string> phases { "createInstance", "initialize", "controller", "buses", "connect",
                                                   "parameter-list", "getState", "setComponentState", "setupProcessing",
                                                   "program-names", "setActive", "setProcessing", "setState" };
    return phases;
}

const std::vector<std::string>& directPhases()
{
    // The phases of DirectInstance::setUp. Each has to map to a name in bundlePhases, or it is
    // neither printed nor added to the totals.
    static const std::vector<std::string> phases { "create", "parameter-list", "getState", "setState", "prepareToPlay", "program-names" };
    return phases;
}

std::string rowOfDirectPhase (const std::string& directPhase)
{
    // Two phases have other names on the bundle's side; the rest pass through unchanged. Bundle
    // phases that no direct phase maps to, such as "connect", show "-" for JUCE.
    if (directPhase == "create")            return "createInstance";
    if (directPhase == "prepareToPlay")     return "setActive";
    return directPhase;
}

void measure (const Case& c, Way way, int count, bench::Results& results)
{
    const auto key = c.label + "/" + nameOf (way);

    if (way == Way::juceVst2)
    {
        measureInstances<DirectInstance> ([&] { return std::make_unique<DirectInstance> (c.vst2Path); }, key, count, results);
        return;
    }

    // Loaded once, outside the phases, and shared by the instances made below, so loading the
    // module is not part of their cost.
    auto module = vst3harness::Vst3Module::load (way == Way::bundle ? c.bundlePath : c.referenceBundlePath);
    measureInstances<BundleInstance> ([&] { return std::make_unique<BundleInstance> (module); }, key, count, results);
}

//==============================================================================
namespace
{

/** The counting replacements of the allocation and lock functions live in the benchmark
    executable, but what they pass on to the C library is the caller's work. */
bool isCountingReplacement (const std::string& function)
{
    // Exact function names as they appear in the profile; a replacement missing here would have
    // its C library work deducted as the host's.
    static const std::vector<std::string> names { "malloc", "calloc", "realloc", "free", "memalign",
                                                  "aligned_alloc", "posix_memalign", "pthread_mutex_lock" };
    return std::find (names.begin(), names.end(), function) != names.end();
}

/** Instructions of a phase inside the plug-in: for a bundle everything but the host's
    own work, which is the benchmark executable's code (the harness's calls, streams
    and buffers) with what that code has the libraries do for it (copying a state into
    the host's stream, clearing the host's structures); through JUCE's VST 2 hosting
    everything, JUCE's hosting included. */
double instructionsOf (const std::map<std::string, bench::callgrind::Profile>& profiles, const std::string& key,
                       const std::string& phase, Way way)
{
    // Has to build the same name as the prefix in measureInstances followed by the phase. Without
    // such a segment the result is NaN, which printPhases leaves out of its totals.
    const auto found = profiles.find ("further/" + key + "/" + phase);

    if (found == profiles.end())
        return std::numeric_limits<double>::quiet_NaN();

    const auto& profile = found->second;
    auto total = (double) profile.total;

    if (way == Way::juceVst2)
        return total;

    // Recognises the host by the executable's name in the object path. If the executable were
    // renamed, nothing would match and the host's work would stay in the total.
    const auto isHost = [] (const std::string& object) { return object.find ("AdapterBenchmarks") != std::string::npos; };

    // First deduction: the instructions spent in the executable's own code, without what it calls.
    for (const auto& [object, cost] : profile.exclusiveByObject)
        if (isHost (object))
            total -= (double) cost;

    // Second deduction: calls from the host into libraries, with everything beneath them. Calls
    // into the bundle stay, being the work in question, and so do those made by the counting
    // replacements. With a total of 1000, 100 in host code, 50 in a host call to memcpy and 30
    // passed on by the counting malloc, the result is 1000 - 100 - 50 = 850, the 30 still
    // included.
    for (const auto& [edge, call] : profile.calls)
    {
        const auto& [caller, callee] = edge;

        if (isHost (caller.second) && ! isHost (callee.second) && ! isCountingReplacement (caller.first)
             && callee.second.find (".vst3/") == std::string::npos)
            total -= (double) call.inclusive;
    }

    return total;
}

} // namespace

namespace
{

/** One case's phases, each way side by side, with the totals. */
void printPhases (const Case& c, const bench::Results& results,
                  const std::map<std::string, bench::callgrind::Profile>& profiles, bool quick)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    std::map<Way, double> irTotal, wallTotal;
    // The column (a0) is the way whose key reads "a-before".
    bench::Table table ({ "phase", "Ir (a)", "Ir (a0)", "Ir (b)", "wall (a)", "wall (a0)", "wall (b)" });

    for (const auto& row : bundlePhases())
    {
        std::vector<std::pair<Way, std::string>> phases { { Way::bundle, row }, { Way::referenceBundle, row } };

        // Adds the JUCE phase belonging to this row, if there is one. Its own name is kept,
        // because the results and profiles are stored under that and not under the row's name.
        for (const auto& direct : directPhases())
            if (rowOfDirectPhase (direct) == row)
                phases.push_back ({ Way::juceVst2, direct });

        std::map<Way, std::string> ir, wall;

        for (const auto& [way, phase] : phases)
        {
            const auto key = c.label + "/" + nameOf (way);
            // A quick run does not consult the profiles: its instruction figures are NaN, add
            // nothing to the totals, and so give "-" in the total row.
            const auto instructions = quick ? nan : instructionsOf (profiles, key, phase, way);
            const auto time = results.get ("further-wall/" + key + "/" + phase);
            // A single NaN would spoil the whole sum, so figures that are not finite count as
            // zero. A total thus covers only the phases that have a figure.
            irTotal[way] += std::isfinite (instructions) ? instructions : 0.0;
            wallTotal[way] += std::isfinite (time) ? time : 0.0;
            ir[way] = bench::format (instructions);
            wall[way] = bench::format (time, 1);
        }

        // A way without a phase in this row has no entry in the map and gets a dash.
        const auto cell = [] (std::map<Way, std::string>& cells, Way way) { return cells.count (way) > 0 ? cells[way] : "-"; };
        table.add ({ row, cell (ir, Way::bundle), cell (ir, Way::referenceBundle), cell (ir, Way::juceVst2),
                     cell (wall, Way::bundle), cell (wall, Way::referenceBundle), cell (wall, Way::juceVst2) });
    }

    const auto total = [] (std::map<Way, double>& totals, Way way, int decimals)
    {
        return totals[way] > 0 ? bench::format (totals[way], decimals) : std::string ("-");
    };

    table.add ({ "total", total (irTotal, Way::bundle, 0), total (irTotal, Way::referenceBundle, 0), total (irTotal, Way::juceVst2, 0),
                 total (wallTotal, Way::bundle, 1), total (wallTotal, Way::referenceBundle, 1), total (wallTotal, Way::juceVst2, 1) });
    // Both bundles relative to JUCE, whose own ratio is therefore written as a fixed 1.00. The
    // totals compare the whole setups, although the ways divide them into different numbers of
    // phases.
    table.add ({ "total / (b)", bench::ratio (irTotal[Way::bundle], irTotal[Way::juceVst2]),
                 bench::ratio (irTotal[Way::referenceBundle], irTotal[Way::juceVst2]), "1.00",
                 bench::ratio (wallTotal[Way::bundle], wallTotal[Way::juceVst2]),
                 bench::ratio (wallTotal[Way::referenceBundle], wallTotal[Way::juceVst2]), "1.00" });

    std::cout << "\n" << c.label << "\n";
    table.print (std::cout);
}

void printMemoryAndCounts (const std::vector<Case>& cases, const bench::Results& results)
{
    std::cout << "\nMemory per further instance (MB) and, on the last instance's audio thread, heap allocations /\n"
              << "releases / mutex locks per block (64 samples)\n";
    bench::Table table ({ "case", "(a)", "(a0)", "(b)", "(a)-(b)", "(a0)-(b)", "per block (a)", "per block (a0)", "per block (b)" });

    for (const auto& c : cases)
    {
        // Decimal megabytes: 3,000,000 stored bytes are shown as 3, not as 2.86.
        const auto mb = [&] (Way way) { return results.get ("further-memory/" + c.label + "/" + nameOf (way)) / 1.0e6; };
        const auto counts = [&] (Way way)
        {
            const auto key = c.label + "/" + nameOf (way);
            return bench::format (results.get ("further-allocs/" + key), 2) + " / " + bench::format (results.get ("further-frees/" + key), 2)
                 + " / " + bench::format (results.get ("further-locks/" + key), 2);
        };

        // The difference columns subtract JUCE's figure, so a positive value means that the bundle
        // needs more memory per instance.
        table.add ({ c.label, bench::format (mb (Way::bundle), 2), bench::format (mb (Way::referenceBundle), 2),
                     bench::format (mb (Way::juceVst2), 2), bench::difference (mb (Way::bundle), mb (Way::juceVst2), 2),
                     bench::difference (mb (Way::referenceBundle), mb (Way::juceVst2), 2),
                     counts (Way::bundle), counts (Way::referenceBundle), counts (Way::juceVst2) });
    }

    table.print (std::cout);
}

} // namespace

void print (const std::vector<Case>& cases, const bench::Results& results,
            const std::map<std::string, bench::callgrind::Profile>& profiles, bool quick)
{
    std::cout << "\n== 5. One further instance, set up in a host's order (instances kept alive) ==\n"
              << "(a) the bundle, (a0) the bundle without the VST3 wrapper's instance-cost corrections (its reference\n"
              << "bundle), (b) JUCE's VST 2 hosting doing the same work. Instructions inside the plug-in (callgrind;\n"
              << "the host's code and what the libraries do for it left out; all threads), wall time the median over\n"
              << "the further instances of one process (us, host code included).\n";

    // quick affects only these phase tables; the memory and count table that follows is printed
    // from the results either way.
    for (const auto& c : cases)
        printPhases (c, results, profiles, quick);

    printMemoryAndCounts (cases, results);
}

} // namespace further
