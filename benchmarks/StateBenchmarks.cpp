/*
    The adapter in-process, on the shared code of the delay's product (the first whose
    stand-in is the delay, BenchmarkPaths.h) with its stand-in wrapped:

    3. Saving and restoring the full bank (the 528,384-byte mirror of 128 programs of
       1,024 slots) in the VST layout of the delivered bundles and in the AAX and Audio
       Unit layouts (which exist only in-process: the adapter is created as JUCE's AAX
       or Audio Unit wrapper would create it), against a plain memory copy of the
       mirror's size.
    Also the adapter's own processBlock against the wrapped instance's processBlock
    called directly, with the heap allocations and mutex locks of each: what the
    adapter itself adds on the audio thread. And the memory of restoring, through that
    product's bundle's setState, states whose JUCE trailer is a crafted tree of many small
    children (which the corrected VST3 wrapper refuses before JUCE's reader builds it),
    each in a fresh process.

    Run without arguments it is the driver: it measures time with Google Benchmark in
    this process and instructions in a child under callgrind, and prints the tables.
    --quick skips callgrind.
*/

#include "BenchmarkPaths.h"
#include "JuceVst3Facts.h"
#include "TestProducts.h"
#include "WrappedFolder.h"
#include "support/Callgrind.h"
#include "support/Children.h"
#include "support/Counters.h"
#include "support/Process.h"
#include "support/Reporter.h"
#include "support/Table.h"

#include <MemoryStream.h>
#include <PluginProcessor.h>
#include <TestPluginControl.h>
#include <Vst3Plugin.h>

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>

namespace fs = std::filesystem;

namespace
{

// printTables divides the callgrind totals by this same constant, so the segment loops and the
// tables must both keep using it; a total of 8,000,000 then reads as 1,000,000 instructions per
// save or restore.
constexpr int stateRepeats = 8;          // per callgrind segment
constexpr int processedBlocks = 64;      // per callgrind segment
// Blocks run with the counters read before and after. The counts are divided by this number, so
// one stray allocation in the whole run shows as about 0.004 per block and not as 1.
constexpr int countedBlocks = 256;
constexpr int blockSize = 64;
constexpr int currentProgram = 3;        // so that the VST layout carries its program trailer
// One record is 1,024 slots of 4 bytes plus a 32-byte name, 4,128 bytes; times 128 programs that
// makes 528,384.
constexpr size_t mirrorSize = sizeof (AdapterAudioProcessor::ProgramRecord) * AdapterAudioProcessor::bankProgramCount;

// Stops the build if a slot, the name or padding changes the record size, since every "/ memcpy"
// ratio in the tables has this size as its base.
static_assert (mirrorSize == 528384, "README.md's state figures are of a bank mirror of 128 programs of 1,024 slots "
                                     "and a 32-byte name");

/** The product whose shared code this program links. */
const testsupport::Product& product()
{
    return testsupport::builtProduct (benchmarkpaths::delayProduct);
}

// The name becomes the last part of the result keys and the label of the table row; the wrapper
// type is what createAdapter announces to JUCE before it constructs the adapter.
struct Layout
{
    const char* name;
    juce::AudioProcessor::WrapperType wrapperType;
};

constexpr Layout layouts[] = {
    { "VST", juce::AudioProcessor::wrapperType_VST3 },
    { "AAX", juce::AudioProcessor::wrapperType_AAX },
    { "AU",  juce::AudioProcessor::wrapperType_AudioUnit }
};

/** What the adapter wraps: the product's stand-in (the delay's 10 parameters in a bank
    of 128 programs of 1,024 slots), or the test plug-in scripted to fill every slot (1,024
    parameters, 128 programs, chunk records of 1,024 slots), for which the AAX and AU
    layouts cover the whole mirror. */
enum class Wrapped { standIn, fullBank };

const char* nameOf (Wrapped wrapped)    { return wrapped == Wrapped::standIn ? "stand-in" : "full-bank"; }

/** A folder of this process's own holding the plug-in under the product's file name. */
class ProductFolder
{
public:
    explicit ProductFolder (Wrapped wrapped)
    {
        if (wrapped == Wrapped::standIn)
        {
            folder.put (product(), testsupport::Wrapped::standIn);
            return;
        }

        control = &folder.putTestPlugin (product());
        // The script is complete before any adapter can load the plug-in, because wrappedFolder
        // finishes this constructor before it hands out the folder's path. Parameter count,
        // program count and chunk record slots all take the adapter's own bank limits, so no part
        // of the mirror is left uncovered.
        control->fn.tp_setLogCategory (TP_LOG_PROCESS | TP_LOG_GET_PARAMETER | TP_LOG_IDLE, 0);
        control->setParameterCount (AdapterAudioProcessor::bankParameterSlots);
        control->fn.tp_setProgramCount (AdapterAudioProcessor::bankProgramCount);
        control->fn.tp_setChunkRecordSlots (AdapterAudioProcessor::bankParameterSlots);
        control->setProgramChunks (true);
    }

    juce::File get() const    { return juce::File (folder.getFolder().string()); }

    /** The test plug-in logs every call it gets; a long run keeps that log short. */
    void clearLog()           { if (control != nullptr) control->fn.tp_clearLog(); }

private:
    testsupport::WrappedFolder folder = testsupport::WrappedFolder::temporary();
    TestPluginControl* control = nullptr;
};

// Both folders are built on the first call, whichever one is asked for, and live until the process
// exits. Any code that measures memory or time must therefore call this once before it takes its
// baseline.
ProductFolder& wrappedFolder (Wrapped wrapped)
{
    static ProductFolder standIn (Wrapped::standIn), fullBank (Wrapped::fullBank);
    return wrapped == Wrapped::standIn ? standIn : fullBank;
}

// JUCE's AudioProcessor constructor picks up the announced wrapper type, so it has to be set just
// before the adapter is made. It is put back to undefined afterwards so that processors created
// later do not inherit it. The adapter comes back with currentProgram selected.
std::unique_ptr<AdapterAudioProcessor> createAdapter (juce::AudioProcessor::WrapperType type, Wrapped wrapped = Wrapped::standIn)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto adapter = std::make_unique<AdapterAudioProcessor> (wrappedFolder (wrapped).get());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // An adapter without its plug-in is still an object that could be measured, and later code
    // dereferences getWrappedPlugin() without a check, so the failure is raised here with the
    // adapter's own message.
    if (adapter->getWrappedPlugin() == nullptr)
        throw std::runtime_error ("the adapter did not load its plug-in: " + adapter->getLoadError().toStdString());

    adapter->setCurrentProgram (currentProgram);
    return adapter;
}

// Starts from an empty block on each call, so a measured save includes allocating the block and
// releasing it. The "state/memcpy-new-block" benchmark is the plain copy that pays for the same.
juce::MemoryBlock saveState (AdapterAudioProcessor& adapter)
{
    juce::MemoryBlock block;
    adapter.getStateInformation (block);
    return block;
}

//==============================================================================
/** The reference: a plain copy of the mirror's size between two buffers. */
struct PlainCopy
{
    // Filling both vectors writes to all their pages, so the timed copies do not pay for the first
    // touch of fresh memory.
    std::vector<char> source = std::vector<char> (mirrorSize, 1), destination = std::vector<char> (mirrorSize, 2);

    void copy() noexcept
    {
        std::memcpy (destination.data(), source.data(), mirrorSize);
        // Nothing reads the destination, so the compiler could drop the copy altogether; these two
        // calls make it treat the written bytes as used.
        benchmark::DoNotOptimize (destination.data());
        benchmark::ClobberMemory();
    }
};

/** The adapter prepared for blocks of blockSize, and a buffer for them. */
struct Processing
{
    // Loads the adapter, then sets the bus layout, then prepares it: the layout has to be in place
    // before prepareToPlay. The buffer is declared after the adapter but already exists when this
    // body runs.
    explicit Processing (bool monoInput)
        : adapter (createAdapter (juce::AudioProcessor::wrapperType_VST3))
    {
        if (monoInput)
        {
            // Only the input becomes mono. The buffer keeps two channels in each case, as JUCE
            // passes one buffer with as many channels as the larger of the input and output sides.
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());

            if (! adapter->setBusesLayout (layout))
                throw std::runtime_error ("the adapter refuses a mono input");
        }

        adapter->prepareToPlay (48000.0, blockSize);

        // A quiet sine, with the second channel 7 samples ahead so that the channels differ: at
        // sample 0 they hold 0 and about 0.0175. It is written once; blocks are processed in
        // place, so each later block takes in what the one before left.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.25f * std::sin (0.01f * (float) (i + 7 * c)));
    }

    void processThroughAdapter() noexcept    { adapter->processBlock (buffer, midi); }
    // Calls the very instance the adapter loaded and prepared, with the same buffer, so the
    // difference from processThroughAdapter is the adapter's own work.
    void processWrappedDirectly() noexcept   { adapter->getWrappedPlugin()->processBlock (buffer, midi); }

    std::unique_ptr<AdapterAudioProcessor> adapter;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

using BlockFunction = void (Processing::*)() noexcept;

// The name is the key after "process/". printTables also asks for three of these keys as literal
// text, so a renamed case has to be renamed there too, or the lookup yields NaN.
struct ProcessingCase
{
    const char* name;
    bool monoInput;
    BlockFunction block;
};

constexpr ProcessingCase processingCases[] = {
    { "adapter/stereo", false, &Processing::processThroughAdapter },
    { "wrapped/stereo", false, &Processing::processWrappedDirectly },
    { "adapter/mono-in", true, &Processing::processThroughAdapter }
};

//==============================================================================
std::string stateKey (Wrapped wrapped, const char* operation, const Layout& layout)
{
    // Gives for example "state/full-bank/restore/AU". Registration, callgrind segments and tables
    // all build their keys here, which is what lets a time and an instruction count meet in one
    // row.
    return std::string ("state/") + nameOf (wrapped) + "/" + operation + "/" + layout.name;
}

// Only registers the benchmarks; the bodies run later, from runRegisteredBenchmarks. The lambdas
// therefore capture the loop variables by value, since these are gone by then.
void registerBenchmarks()
{
    for (auto wrapped : { Wrapped::standIn, Wrapped::fullBank })
    {
        for (const auto& layout : layouts)
        {
            benchmark::RegisterBenchmark (stateKey (wrapped, "save", layout).c_str(), [wrapped, layout] (benchmark::State& state)
            {
                // Google Benchmark may call the body several times while it settles the number of
                // iterations. Each call makes its own adapter, outside the timed loop.
                auto adapter = createAdapter (layout.wrapperType, wrapped);
                // Measured with one extra save before timing starts. The restore benchmark sets no
                // such counter, so printTables reads this one for both rows.
                state.counters["bytes"] = (double) saveState (*adapter).getSize();

                for (auto _ : state)
                    benchmark::DoNotOptimize (saveState (*adapter).getData());

                wrappedFolder (wrapped).clearLog();
            })->Unit (benchmark::kMicrosecond);

            benchmark::RegisterBenchmark (stateKey (wrapped, "restore", layout).c_str(), [wrapped, layout] (benchmark::State& state)
            {
                auto adapter = createAdapter (layout.wrapperType, wrapped);
                // The state comes from the same adapter, so each iteration restores the values
                // already in place and does the same work as the last.
                const auto saved = saveState (*adapter);

                for (auto _ : state)
                    adapter->setStateInformation (saved.getData(), (int) saved.getSize());

                wrappedFolder (wrapped).clearLog();
            })->Unit (benchmark::kMicrosecond);
        }
    }

    // What the wrapped plug-in itself takes to hand out its bank chunk and to take one.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    for (auto wrapped : { Wrapped::standIn, Wrapped::fullBank })
    {
        benchmark::RegisterBenchmark ((std::string ("state/") + nameOf (wrapped) + "/plug-in-get-chunk").c_str(), [wrapped] (benchmark::State& state)
        {
            auto adapter = createAdapter (juce::AudioProcessor::wrapperType_VST3, wrapped);
            // For a plug-in hosted by JUCE's VST 2 format this pointer is the AEffect itself. JUCE
            // marks the call as deprecated, hence the warning guard around this loop. The effect
            // belongs to the adapter and is valid only while that lives.
            auto* effect = static_cast<AEffect*> (adapter->getWrappedPlugin()->getPlatformSpecificData());

            for (auto _ : state)
            {
                // Index 0 asks for the whole bank (1 would be the current program). The plug-in
                // stores a pointer to memory it owns and returns the size in bytes, so there is
                // nothing to free here.
                void* chunk = nullptr;
                benchmark::DoNotOptimize (effect->dispatcher (effect, effGetChunk, 0, 0, &chunk, 0.0f));
            }

            wrappedFolder (wrapped).clearLog();
        })->Unit (benchmark::kMicrosecond);

        benchmark::RegisterBenchmark ((std::string ("state/") + nameOf (wrapped) + "/plug-in-set-chunk").c_str(), [wrapped] (benchmark::State& state)
        {
            auto adapter = createAdapter (juce::AudioProcessor::wrapperType_VST3, wrapped);
            auto* effect = static_cast<AEffect*> (adapter->getWrappedPlugin()->getPlatformSpecificData());
            void* chunk = nullptr;
            const auto size = effect->dispatcher (effect, effGetChunk, 0, 0, &chunk, 0.0f);
            // The chunk's memory belongs to the plug-in, which may reuse or change it during a
            // later call. Setting from a copy keeps the input apart from the memory being written.
            const juce::MemoryBlock copy (chunk, (size_t) size);

            for (auto _ : state)
                effect->dispatcher (effect, effSetChunk, 0, (VstIntPtr) copy.getSize(), const_cast<void*> (copy.getData()), 0.0f);

            wrappedFolder (wrapped).clearLog();
        })->Unit (benchmark::kMicrosecond);
    }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    benchmark::RegisterBenchmark ("state/memcpy", [] (benchmark::State& state)
    {
        PlainCopy plain;

        for (auto _ : state)
            plain.copy();
    })->Unit (benchmark::kMicrosecond);

    // A copy into a block of its own, as every save hands the host a new one.
    benchmark::RegisterBenchmark ("state/memcpy-new-block", [] (benchmark::State& state)
    {
        PlainCopy plain;

        for (auto _ : state)
        {
            // Allocates, copies and, at the end of the iteration, releases, so the row shows what
            // a fresh block costs on top of the bare copy.
            juce::MemoryBlock block (plain.source.data(), plain.source.size());
            benchmark::DoNotOptimize (block.getData());
        }
    })->Unit (benchmark::kMicrosecond);

    for (const auto& c : processingCases)
    {
        benchmark::RegisterBenchmark ((std::string ("process/") + c.name).c_str(), [c] (benchmark::State& state)
        {
            Processing processing (c.monoInput);

            for (auto _ : state)
                (processing.*c.block)();

            // Counted after the timed loop, so allocations made once by the first blocks are not
            // included and the figures show the settled state. 512 locks over the 256 blocks would
            // be reported as 2.
            const auto before = bench::threadCounts();

            for (int i = 0; i < countedBlocks; ++i)
                (processing.*c.block)();

            const auto counted = bench::threadCounts() - before;
            state.counters["allocs"] = (double) counted.allocations / countedBlocks;
            state.counters["frees"] = (double) counted.releases / countedBlocks;
            state.counters["locks"] = (double) counted.locks / countedBlocks;
        })->Unit (benchmark::kNanosecond);
    }
}

// The child's work under callgrind. It bypasses Google Benchmark and runs fixed numbers of
// operations, so that dividing a segment's total by the matching constant gives an exact average
// per operation.
int runUnderCallgrind()
{
    for (auto wrapped : { Wrapped::standIn, Wrapped::fullBank })
    {
        for (const auto& layout : layouts)
        {
            auto adapter = createAdapter (layout.wrapperType, wrapped);
            const auto saved = saveState (*adapter);
            wrappedFolder (wrapped).clearLog();

            {
                // The braces end this segment's lifetime before the restore segment begins;
                // creating the adapter and the first save stay outside both.
                bench::callgrind::Segment segment (stateKey (wrapped, "save", layout));

                for (int i = 0; i < stateRepeats; ++i)
                    saveState (*adapter);
            }

            {
                bench::callgrind::Segment segment (stateKey (wrapped, "restore", layout));

                for (int i = 0; i < stateRepeats; ++i)
                    adapter->setStateInformation (saved.getData(), (int) saved.getSize());
            }
        }
    }

    {
        PlainCopy plain;
        // One copy ahead of the segment keeps first-call work, such as lazy symbol binding, out of
        // the reference figure.
        plain.copy();
        bench::callgrind::Segment segment ("state/memcpy");

        for (int i = 0; i < stateRepeats; ++i)
            plain.copy();
    }

    for (const auto& c : processingCases)
    {
        Processing processing (c.monoInput);

        // Warm-up blocks, not counted, so that what the plug-in and the adapter do only in their
        // first blocks does not weigh on the average over processedBlocks.
        for (int i = 0; i < 32; ++i)
            (processing.*c.block)();

        // Declared after processing and so destroyed before it: the segment closes before the
        // adapter is torn down, and the teardown is not counted.
        bench::callgrind::Segment segment (std::string ("process/") + c.name);

        for (int i = 0; i < processedBlocks; ++i)
            (processing.*c.block)();
    }

    return 0;
}

//==============================================================================
/** In a fresh process: the resident memory that count ready instances add, either
    adapters (each loading the stand-in through JUCE's VST 2 hosting) or the stand-in
    hosted directly the same way. No VST3 wrapper is involved, so the difference is
    what the adapter object itself holds. */
int runMemoryChild (bool adapters, int count, const std::string& resultsFile)
{
    // Called for its side effect: the folders and the test plug-in are set up before the baseline
    // is read, so they do not count as instance memory.
    wrappedFolder (Wrapped::standIn);
    // The buffer and the format manager come after this reading in both kinds of child, so they
    // add the same small amount to each and cancel out in the table's difference column.
    const auto before = bench::residentBytes();
    std::vector<std::unique_ptr<juce::AudioProcessor>> instances;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VSTPluginFormat());

    for (int i = 0; i < count; ++i)
    {
        if (adapters)
        {
            instances.push_back (createAdapter (juce::AudioProcessor::wrapperType_VST3));
        }
        else
        {
            juce::PluginDescription description;
            description.pluginFormatName = "VST";
            description.fileOrIdentifier = wrappedFolder (Wrapped::standIn).get().getChildFile (ADAPTER_WRAPPED_FILE_NAME).getFullPathName();
            juce::String error;
            instances.push_back (formats.createPluginInstance (description, 48000.0, blockSize, error));
        }

        // Resident memory counts only pages that have been touched. Preparing each instance and
        // running one silent block brings in the buffers that a merely created instance might not
        // have used yet.
        instances.back()->prepareToPlay (48000.0, blockSize);
        buffer.clear();
        instances.back()->processBlock (buffer, midi);
    }

    bench::Results results;
    // The instances are still alive here, which the reading depends on. The figure is the total
    // for count instances; printTables does the division.
    results.set (std::string ("memory/") + (adapters ? "adapter" : "direct") + "/" + std::to_string (count), (double) (bench::residentBytes() - before));
    results.append (resultsFile);
    return 0;
}

//==============================================================================
constexpr std::uint32_t craftedTreeChildren[] = { 1u << 20, 1u << 22 };   // trailers of 4 and 16 MiB

/** A field of /proc/self/status in bytes ("VmRSS", "VmHWM": now, and the peak since
    the last resetPeakResident). */
double statusBytes (const std::string& field)
{
    // Lines look like "VmHWM:    2048 kB". The prefix test includes the colon, stod skips the
    // blanks and stops at the unit, and the kernel's kB is 1,024 bytes, so this one gives
    // 2,097,152.
    std::ifstream status ("/proc/self/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind (field + ":", 0) == 0)
            return std::stod (line.substr (field.size() + 1)) * 1024.0;

    // NaN and not zero when the field or the file cannot be read, so that a difference built on it
    // is NaN too and cannot pass for a measured figure.
    return std::numeric_limits<double>::quiet_NaN();
}

// On Linux, writing 5 to this file sets the peak (VmHWM) back to the current resident size. The
// temporary stream is flushed and closed at the end of the statement, so the reset is done on
// return.
void resetPeakResident()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

/** In a fresh process: the product's bundle through the VST3 harness, handed its own state
    with a crafted tree of that many children in JUCE's trailer. What the restore adds
    to the process's peak memory, its heap allocations and its answer. */
int runCraftedTreeChild (std::uint32_t children, const std::string& resultsFile)
{
    auto plugin = vst3harness::Vst3Plugin::create (vst3harness::Vst3Module::load (product().bundlePath));
    auto stream = vst3harness::makeHostObject<vst3harness::MemoryStream> (jucevst3::trailer::withSmallChildren (plugin->getComponentState(), children));
    Steinberg::int64 size = 0;
    stream->getStreamSize (size);

    // The crafted state is already built and in memory at this point. Resetting only now keeps the
    // peak of building it out of the figure, and the baseline below includes its bytes.
    resetPeakResident();
    const auto residentBefore = statusBytes ("VmRSS");
    // Read after statusBytes, which allocates for its own stream and strings, and read again
    // straight after setState, so that the difference holds the restore alone.
    const auto countsBefore = bench::threadCounts();
    const auto result = plugin->getComponent().setState (stream);
    const auto allocations = (bench::threadCounts() - countsBefore).allocations;

    bench::Results results;
    const auto key = "crafted/" + std::to_string (children);
    results.set (key + "/bytes", (double) size);
    results.set (key + "/peak", statusBytes ("VmHWM") - residentBefore);
    results.set (key + "/allocations", (double) allocations);
    results.set (key + "/refused", result == Steinberg::kResultFalse ? 1.0 : 0.0);
    results.append (resultsFile);
    return 0;
}

//==============================================================================
void printTables (const bench::Results& results, const std::map<std::string, bench::callgrind::Profile>& profiles, bool quick)
{
    // Average instructions per operation. The divisor must be the loop count of the segment with
    // that key. Without a profile, as with --quick, the answer is NaN.
    const auto instructions = [&] (const std::string& key, int divisor)
    {
        const auto found = profiles.find (key);
        return found != profiles.end() ? (double) found->second.total / divisor : std::numeric_limits<double>::quiet_NaN();
    };

    std::cout << "\n== 3. State of " << product().name << "'s bank (" << mirrorSize << "-byte mirror), against a plain copy of that size ==\n"
              << "stand-in: the " << product().name << " stand-in (10 parameters); full-bank: the test plug-in with 1,024 parameters and\n"
              << "128 programs, so that the AAX and AU layouts cover the whole mirror. Ir counts a large memcpy\n"
              << "(rep movsb) as one instruction per byte, so Ir / memcpy is about the number of passes over the data.\n";
    bench::Table table ({ "operation", "block bytes", "Ir", "Ir / memcpy", "Ir outside plug-in", "outside / memcpy",
                          "time us", "time / memcpy" });
    const auto memcpyIr = instructions ("state/memcpy", stateRepeats);
    // The stored times are in nanoseconds: divided by 1,000 here for the "time us" column, and
    // used as they are for the "time ns" column of the block table.
    const auto memcpyTime = results.get ("time/state/memcpy") / 1000.0;
    table.add ({ "memcpy " + std::to_string (mirrorSize) + " bytes", std::to_string (mirrorSize), bench::format (memcpyIr),
                 "1.00", bench::format (memcpyIr), "1.00", bench::format (memcpyTime, 1), "1.00" });
    // Only timed, as there is no callgrind segment for it; the instruction cells stay empty.
    const auto newBlockTime = results.get ("time/state/memcpy-new-block") / 1000.0;
    table.add ({ "the same into a new block", std::to_string (mirrorSize), "", "", "", "", bench::format (newBlockTime, 1),
                 bench::ratio (newBlockTime, memcpyTime) });

    for (auto wrapped : { Wrapped::standIn, Wrapped::fullBank })
    {
        for (const auto& layout : layouts)
        {
            for (const auto* operation : { "save", "restore" })
            {
                const auto key = stateKey (wrapped, operation, layout);
                const auto ir = instructions (key, stateRepeats);
                const auto found = profiles.find (key);
                // The plug-in is loaded from a temporary folder, so its object is found by that
                // folder's name prefix. Its inclusive cost also takes in what it calls, such as
                // memcpy. With a total of 8,000,000 and 6,000,000 of it inside the plug-in,
                // 250,000 per operation remain outside.
                const auto outside = found != profiles.end()
                                       ? (double) (found->second.total - found->second.inclusiveOfObject (testsupport::WrappedFolder::temporaryNamePrefix)) / stateRepeats
                                       : std::numeric_limits<double>::quiet_NaN();
                const auto time = results.get ("time/" + key) / 1000.0;
                table.add ({ std::string (nameOf (wrapped)) + " " + operation + " " + layout.name,
                             bench::format (results.get ("bytes/" + stateKey (wrapped, "save", layout))),
                             bench::format (ir), bench::ratio (ir, memcpyIr), bench::format (outside), bench::ratio (outside, memcpyIr),
                             bench::format (time, 1), bench::ratio (time, memcpyTime) });
            }
        }

        for (const auto* call : { "get-chunk", "set-chunk" })
        {
            const auto key = std::string ("state/") + nameOf (wrapped) + "/plug-in-" + call;
            const auto time = results.get ("time/" + key) / 1000.0;
            table.add ({ std::string (nameOf (wrapped)) + ": the plug-in's own " + call, "", "", "", "", "",
                         bench::format (time, 1), bench::ratio (time, memcpyTime) });
        }
    }

    table.print (std::cout);

    std::cout << "\n== The adapter's own processBlock (in-process, " << product().name << " stand-in, " << blockSize << " samples) ==\n";
    bench::Table blocks ({ "case", "Ir/block", "time ns", "allocs", "frees", "locks" });

    for (const auto& c : processingCases)
    {
        const auto key = std::string ("process/") + c.name;
        blocks.add ({ c.name, bench::format (instructions (key, processedBlocks)), bench::format (results.get ("time/" + key), 1),
                      bench::format (results.get ("allocs/" + key), 2), bench::format (results.get ("frees/" + key), 2),
                      bench::format (results.get ("locks/" + key), 2) });
    }

    blocks.print (std::cout);

    // Both differences take the stereo case as the wrapped instance's share, because no case calls
    // the wrapped instance with a mono input. With --quick there are no profiles to subtract.
    if (! quick)
        std::cout << "The adapter's own code per block: "
                  << bench::format (instructions ("process/adapter/stereo", processedBlocks) - instructions ("process/wrapped/stereo", processedBlocks))
                  << " instructions in stereo, "
                  << bench::format (instructions ("process/adapter/mono-in", processedBlocks) - instructions ("process/wrapped/stereo", processedBlocks))
                  << " with the mono copy; allocations and locks as the wrapped instance alone.\n";

    std::cout << "\n== The adapter object's own memory (fresh process per figure, no VST3 wrapper; MB) ==\n";
    bench::Table memory ({ "instances", "adapters", "stand-in directly", "difference", "difference / instance" });

    // These counts must match the memory children started in runDriver, as they are part of the
    // keys. The row for 16 spreads one-time costs, such as loading the library, over sixteen
    // instances, so its last column is nearer to the cost of a further one.
    for (auto count : { 1, 16 })
    {
        const auto adapter = results.get ("memory/adapter/" + std::to_string (count)) / 1.0e6;
        const auto direct = results.get ("memory/direct/" + std::to_string (count)) / 1.0e6;
        memory.add ({ std::to_string (count), bench::format (adapter, 2), bench::format (direct, 2), bench::difference (adapter, direct, 2),
                      bench::format ((adapter - direct) / count, 2) });
    }

    memory.print (std::cout);

    std::cout << "\n== Restoring a crafted tree in JUCE's trailer through the bundle (fresh process each; MB) ==\n"
              << "The tree holds that many children of 4 bytes each; JUCE's reader would build a tree of each.\n";
    bench::Table crafted ({ "children", "state MB", "peak added MB", "peak / state", "allocations", "setState" });

    for (const auto children : craftedTreeChildren)
    {
        const auto key = "crafted/" + std::to_string (children);
        // MB here means a million bytes, so the 4 MiB of children in the smaller trailer alone
        // make about 4.19.
        const auto bytes = results.get (key + "/bytes") / 1.0e6, peak = results.get (key + "/peak") / 1.0e6;
        crafted.add ({ std::to_string (children), bench::format (bytes, 2), bench::format (peak, 2), bench::ratio (peak, bytes),
                       bench::format (results.get (key + "/allocations")),
                       results.get (key + "/refused") == 1.0 ? "kResultFalse" : "accepted" });
    }

    crafted.print (std::cout);

    for (const auto& [key, profile] : profiles)
    {
        // Only the adapter's saves and restores get a list of functions. The plain copy and the
        // processing cases are left out, which also makes stateRepeats the right divisor below.
        if (key.rfind ("state/", 0) != 0 || key == "state/memcpy")
            continue;

        std::cout << "\n" << key << ": top functions (inclusive Ir per operation)\n";
        bench::Table top ({ "function [object]", "Ir", "%" });

        // Inclusive costs overlap, since a caller's figure contains that of its callees, so the
        // percentages add up to more than 100. They are taken from the undivided cost and total.
        for (const auto& [function, cost] : profile.topInclusive (12))
            top.add ({ bench::callgrind::describe (function, 90), bench::format ((double) cost / stateRepeats),
                       bench::format (100.0 * (double) cost / (double) profile.total, 1) });

        top.print (std::cout);
    }
}

// Times everything in this process first, then starts the children, and prints once all have
// ended. The memory and crafted-tree children add their figures to the results file whose path
// they are given; the callgrind child leaves its own output files in the work folder.
int runDriver (int argc, char** argv)
{
    const auto quick = bench::hasArgument (argc, argv, "quick");
    const auto workFolder = bench::argumentValue (argc, argv, "work-folder", benchmarkpaths::stateResultsFolder);
    // Deletes the named folder with everything in it, so --work-folder must not point at one that
    // holds anything else. Children append to the results file, and figures of an earlier run
    // would otherwise stay among the new ones.
    fs::remove_all (workFolder);
    fs::create_directories (workFolder);

    // A warning only: times, memory and instructions do not depend on the counters, so the run
    // goes on.
    if (! bench::countersAreActive())
        std::cerr << "AdapterStateBenchmarks: the counting allocator is not in use; counts will be zero\n";

    const auto resultsFile = (fs::path (workFolder) / "time.results").string();
    registerBenchmarks();
    bench::runRegisteredBenchmarks (argc, argv, resultsFile);

    std::vector<bench::Child> children;

    for (const auto* kind : { "adapter", "direct" })
        for (auto count : { 1, 16 })
            children.push_back ({ { bench::executablePath(), "--child=memory", std::string ("--kind=") + kind, "--instances=" + std::to_string (count),
                                    "--results=" + resultsFile },
                                  (fs::path (workFolder) / (std::string ("memory-") + kind + "-" + std::to_string (count) + ".log")).string() });

    for (const auto numChildren : craftedTreeChildren)
        children.push_back ({ { bench::executablePath(), "--child=crafted-tree", "--children=" + std::to_string (numChildren),
                                "--results=" + resultsFile },
                              (fs::path (workFolder) / ("crafted-" + std::to_string (numChildren) + ".log")).string() });

    if (! quick)
    {
        auto command = bench::callgrind::valgrindCommand ((fs::path (workFolder) / "cg.state.out").string());
        // This child gets no --results argument. Its figures reach the tables through
        // readProfiles, which looks in the work folder for files beginning with "cg.", so the
        // output name above must keep that prefix.
        command.insert (command.end(), { bench::executablePath(), "--child=callgrind" });
        children.push_back ({ command, (fs::path (workFolder) / "callgrind.log").string() });
    }

    // One at a time: the memory children share the results file.
    const auto failures = bench::runChildren (children, 1);
    std::map<std::string, bench::callgrind::Profile> profiles;

    if (! quick)
        profiles = bench::callgrind::readProfiles (workFolder, "cg.");

    bench::Results results;
    results.read (resultsFile);
    printTables (results, profiles, quick);
    // The tables are printed even when a child failed, with whatever figures there are; the exit
    // code tells a calling script about the failure.
    return failures == 0 ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    // Needed by the children as well as by the driver, since each of them creates JUCE processors.
    // Declared outside the try block, it outlives every adapter made inside.
    const juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        // The program starts itself again with --child to get a fresh process; a value that
        // matches none of the three below runs the driver.
        const auto child = bench::argumentValue (argc, argv, "child");

        if (child == "callgrind")
            return runUnderCallgrind();

        if (child == "crafted-tree")
            return runCraftedTreeChild ((std::uint32_t) std::stoul (bench::argumentValue (argc, argv, "children")),
                                        bench::argumentValue (argc, argv, "results"));

        if (child == "memory")
            return runMemoryChild (bench::argumentValue (argc, argv, "kind") == "adapter",
                                   std::stoi (bench::argumentValue (argc, argv, "instances")),
                                   bench::argumentValue (argc, argv, "results"));

        return runDriver (argc, argv);
    }
    catch (const std::exception& e)
    {
        // An adapter that fails to load, or a number that cannot be parsed, ends here: the reason
        // goes to stderr and the process exits with 1, in a child as in the driver.
        std::cerr << "AdapterStateBenchmarks: " << e.what() << "\n";
        return 1;
    }
}
