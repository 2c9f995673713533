/*
    What wrapping a VST 2 plug-in in the adapter costs, side by side with the ways of
    running the same plug-in without it:

      (a) the adapter bundle, driven through the VST3 interfaces (the test harness,
          IAudioProcessor::process on our own buffers);
      (b) the same VST 2 plug-in hosted directly through JUCE's VST 2 hosting;
      (c) its processReplacing called directly (dlopen, VSTPluginMain, a minimal host
          callback of our own): the floor;
      (d) the stand-in's processor built as a native VST3 plug-in with JUCE, driven
          like (a).

    Figures: processing cost per block, instantiation to the first processed block
    for wrapped plug-ins with many parameters, resident memory per instance, and one
    further instance of a session set up in a host's order, phase by phase, against
    the same plug-in through JUCE's VST 2 hosting (FurtherInstances.h), with the
    stand-ins and with Dragonfly Room Reverb in the reverb's place.

    The products measured are those this build made an adapter and a stand-in of
    (BenchmarkPaths.h), each printed by its name; the test plug-in, as "PassThrough",
    takes the place of the first whose stand-in is the delay.

    Run without arguments it is the driver: it puts the plug-ins into the folder the
    bundles load from, measures each figure in a child process of its own (Google
    Benchmark for time, valgrind's callgrind for instructions, a fresh process for
    each memory figure) and prints the tables. --quick skips callgrind.
*/

#include "BenchmarkPaths.h"
#include "FurtherInstances.h"
#include "TestProducts.h"
#include "support/Callgrind.h"
#include "support/Children.h"
#include "support/Counters.h"
#include "support/Process.h"
#include "support/Reporter.h"
#include "support/Table.h"
#include "support/Vst2Direct.h"

#include <Vst3Plugin.h>
#include <TestPluginControl.h>

#include <pluginterfaces/vst/vstspeaker.h>
#include <public.sdk/source/vst/vstparameters.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace fs = std::filesystem;
using namespace Steinberg;

namespace
{

constexpr double sampleRate = 48000.0;
// The driver's tables read some results by the literal block size 64: the allocation and lock
// counts, and the two processing profiles. Take 64 out of this list and those lookups find
// nothing, although the rest of the run still works.
constexpr int blockSizes[] = { 32, 64, 256, 1024 };
// Each count has to be ten times the one before it, because printInstantiation() compares a count
// with the figure for count / 10. The value 1000 is also fixed in the keys that printProfiles()
// looks up.
constexpr int parameterCounts[] = { 10, 100, 1000, 10000 };
// printMemory() has both counts written into its arithmetic: it divides by 16, and by 15 for the
// instances after the first. Changing a value here means changing the keys and divisors there as
// well.
constexpr int memoryInstanceCounts[] = { 1, 16 };
constexpr int warmUpBlocks = 32;
// The child runs this many blocks inside a segment and the driver divides the segment's total by
// the same constant, so the two stay in step as long as both use this name.
constexpr int measuredBlocks = 64;     // per callgrind segment
constexpr int countedBlocks = 256;     // for the allocation and lock counts
constexpr int instantiationBlockSize = 64;

// The letters that nameOf() gives these values are part of the result keys and of the --path
// argument that the driver passes to its children, so a changed letter has to change in every key
// that spells it out, such as "instantiate/a/1000" or "a-nosync".
enum class Path { adapter, juceVst2, rawVst2, nativeVst3 };
enum class Layout { stereo, monoIn };

// What the folder that the bundles load from holds during a part of the run: the
// stand-ins, the test plug-in in the delay's place, Debian's Dragonfly Room Reverb in
// the reverb's.
enum class Wrapped { standIns, testPlugin, dragonfly };

/** What a figure runs: a product's stand-in, or the test plug-in, wrapped by that
    product's bundle under that product's file name. */
struct PlugIn
{
    // This can differ from product->name: the test plug-in is called "PassThrough" here while its
    // product is the delay's. Result keys use this name, paths and bundles are found through the
    // product.
    std::string name;                       ///< as the figures print it
    const testsupport::Product* product;
    bool passThrough;
};

// The pointer refers to the text inside p, so it must not be kept beyond the life of that PlugIn.
const char* nameOf (const PlugIn& p)    { return p.name.c_str(); }
const char* nameOf (Layout l)     { return l == Layout::stereo ? "stereo" : "mono-in"; }
const char* nameOf (Wrapped w)    { return w == Wrapped::standIns ? "standins" : w == Wrapped::testPlugin ? "testplugin" : "dragonfly"; }

const char* nameOf (Path p)
{
    switch (p)
    {
        case Path::adapter:     return "a";
        case Path::juceVst2:    return "b";
        case Path::rawVst2:     return "c";
        case Path::nativeVst3:  return "d";
    }

    // Reached only with a value outside the enumeration; the switch returns for all four of its
    // members.
    return "?";
}

// Turns a command-line word back into its value by comparing it with what nameOf() prints, so the
// two directions cannot drift apart. The caller lists the values it accepts: "dragonfly" is
// refused for the timing child because its list leaves that value out. Text that matches none of
// them throws.
template <typename Enum>
Enum parseEnum (const std::string& text, std::initializer_list<Enum> values)
{
    for (auto value : values)
        if (text == nameOf (value))
            return value;

    throw std::runtime_error ("unknown value: " + text);
}

//==============================================================================
/** The measured products' stand-ins, in file order. */
const std::vector<PlugIn>& standInPlugIns()
{
    // Built on the first call and unchanged after that. delayPlugIn() and reverbPlugIn() hand out
    // references and pointers to elements of this vector, which stay valid for the rest of the
    // process because nothing resizes it.
    static const auto plugIns = []
    {
        std::vector<PlugIn> result;

        // The address of the product is stored, not a copy, so builtProduct() has to return a
        // reference to something that outlives the vector.
        for (const auto& bundles : benchmarkpaths::productBundles)
            result.push_back ({ bundles.product, &testsupport::builtProduct (bundles.product), false });

        return result;
    }();

    return plugIns;
}

/** The first measured product whose stand-in is the delay: the one the profiles show. */
const PlugIn& delayPlugIn()
{
    for (const auto& plugIn : standInPlugIns())
        if (plugIn.name == benchmarkpaths::delayProduct)
            return plugIn;

    throw std::runtime_error ("the delay's product is not measured");
}

/** The test plug-in, which passes its input through, in the delay's place. */
const PlugIn& passThrough()
{
    // Shares the delay's product record, which is what makes wrappedPath() and adapterBundle()
    // give the delay's file name and bundle for the test plug-in. It throws through delayPlugIn()
    // when no measured product is the delay's.
    static const PlugIn plugIn { "PassThrough", delayPlugIn().product, true };
    return plugIn;
}

/** The first measured product whose stand-in is the reverb, which Dragonfly Room Reverb
    takes the place of; nullptr where none is measured. */
const PlugIn* reverbPlugIn()
{
    for (const auto& plugIn : standInPlugIns())
        if (plugIn.product->standIn == testsupport::StandIn::reverb)
            return &plugIn;

    return nullptr;
}

/** The stand-ins, then the pass-through. */
std::vector<PlugIn> allPlugIns()
{
    auto plugIns = standInPlugIns();
    plugIns.push_back (passThrough());
    return plugIns;
}

const PlugIn& plugInNamed (const std::string& name)
{
    // A list of its own, copied once, so that the returned reference outlives the call; returning
    // an element of a temporary allPlugIns() would leave it dangling.
    static const auto plugIns = allPlugIns();

    for (const auto& plugIn : plugIns)
        if (plugIn.name == name)
            return plugIn;

    throw std::runtime_error ("unknown plug-in: " + name);
}

/** Where the adapter offers a mono main input: a preferred configuration of one input. */
bool takesMonoInput (const PlugIn& plugIn)
{
    // Works on a copy with the spaces taken out, so that "{ 1, 2 }" and "{1,2}" read the same.
    // "{1, 2}, {2, 2}" becomes "{1,2},{2,2}" and matches; "{2, 1}" does not, since its one is the
    // output count, and "{10, 2}" does not either, since the comma has to follow the 1 directly.
    auto configurations = plugIn.product->channelConfigs;
    configurations.erase (std::remove (configurations.begin(), configurations.end(), ' '), configurations.end());
    return configurations.find ("{1,") != std::string::npos;
}

const benchmarkpaths::ProductBundles& bundlesOf (const PlugIn& plugIn)
{
    // Compares the product's name and not plugIn.name, because "PassThrough" is not in
    // productBundles and has to find the delay's entry.
    for (const auto& bundles : benchmarkpaths::productBundles)
        if (plugIn.product->name == bundles.product)
            return bundles;

    throw std::runtime_error ("no benchmark bundles of " + plugIn.product->name);
}

std::string wrappedPath (const PlugIn& plugIn)
{
    return (fs::path (benchmarkpaths::wrappedFolder) / plugIn.product->wrappedFileName).string();
}

std::string adapterBundle (const PlugIn& plugIn)
{
    return plugIn.product->bundlePath;
}

std::string nativeBundle (const PlugIn& plugIn)
{
    return bundlesOf (plugIn).nativeBundle;
}

void putIntoWrappedFolder (Wrapped contents)
{
    fs::create_directories (benchmarkpaths::wrappedFolder);
    const auto replace = [] (const std::string& from, const std::string& to)
    {
        fs::copy_file (from, to, fs::copy_options::overwrite_existing);
    };

    for (const auto& plugIn : standInPlugIns())
        replace (plugIn.product->standInPath, wrappedPath (plugIn));

    if (contents != Wrapped::standIns)
        replace (testsupport::testPluginPath(), wrappedPath (passThrough()));

    if (const auto* reverb = reverbPlugIn(); reverb != nullptr && contents == Wrapped::dragonfly)
        replace (benchmarkpaths::dragonflyRoomReverb, wrappedPath (*reverb));
}

float testSignal (int channel, int sample)
{
    // A quiet sine, at most 0.25 in size, with each channel seven samples ahead of the one before,
    // so that the channels differ. Channel 1 at sample 0 has the value of channel 0 at sample 7:
    // 0.25 * sin (0.07), about 0.0175.
    return 0.25f * std::sin (0.01f * (float) (sample + 7 * channel));
}

//==============================================================================
/** The test plug-in's control, on the copy that the bundle and JUCE's hosting load. */
std::unique_ptr<TestPluginControl> testPlugin;

void scriptTestPlugin (int numParameters)
{
    if (testPlugin == nullptr)
        testPlugin = std::make_unique<TestPluginControl> (wrappedPath (passThrough()));

    testPlugin->reset();
    // The plug-in logs every call it gets; what it logs on the audio path it can be
    // told not to.
    testPlugin->fn.tp_setLogCategory (TP_LOG_PROCESS | TP_LOG_GET_PARAMETER | TP_LOG_IDLE, 0);

    // Zero asks for no particular count and leaves the plug-in as reset() put it. The processing
    // figures use that; the instantiation figures pass their own count before an instance is
    // created.
    if (numParameters > 0)
        testPlugin->setParameterCount (numParameters);
}

void clearTestPluginLog()
{
    if (testPlugin != nullptr)
        testPlugin->fn.tp_clearLog();
}

//==============================================================================
/** One plug-in set up to process blocks of one size, in one of the four ways. */
class BlockHost
{
public:
    // Virtual because the hosts are owned and destroyed through std::unique_ptr<BlockHost>.
    // Without it the derived host's members, and with them the plug-in, would not be torn down
    // properly.
    virtual ~BlockHost() = default;
    virtual void process() noexcept = 0;
};

/** (a) and (d): a VST3 bundle through the VST3 interfaces, with a host's empty
    parameter changes and event list and a transport. */
class Vst3BlockHost final : public BlockHost
{
public:
    // The plug-in is created from the module, so module has to stay declared before plugin:
    // members are initialised in the order of declaration, not of this list. The reverse order on
    // destruction lets the plug-in go while its module is still held.
    Vst3BlockHost (const std::string& bundle, Layout layout, int blockSize)
        : module (vst3harness::Vst3Module::load (bundle)),
          plugin (vst3harness::Vst3Plugin::create (module))
    {
        // The arrangement has to be agreed before startProcessing(), since VST3 negotiates buses
        // while the component is inactive. Stereo asks for nothing and takes the plug-in's
        // default. A refusal throws, because going on would file a stereo measurement under a mono
        // key.
        if (layout == Layout::monoIn
             && plugin->setBusArrangements ({ Vst::SpeakerArr::kMono }, { Vst::SpeakerArr::kStereo }) != kResultTrue)
            throw std::runtime_error (bundle + " refuses a mono input");

        plugin->startProcessing (vst3harness::Vst3Plugin::makeProcessSetup (sampleRate, blockSize));
        buffers = plugin->createAudioBuffers (blockSize);

        for (int bus = 0; bus < buffers->getNumInputBuses(); ++bus)
            for (int c = 0; c < buffers->getNumChannels (true, bus); ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffers->getInput (bus, c)[i] = testSignal (c, i);

        // The process data is filled in once here, so that process() adds next to nothing to the
        // measured cost. It holds pointers to this object's own context and to memory owned by
        // buffers; the host must therefore stay where it was built, which makeBlockHost() ensures
        // by keeping it on the heap.
        context = plugin->getProcessContext();
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = buffers->getNumInputBuses();
        data.numOutputs = buffers->getNumOutputBuses();
        data.inputs = buffers->getInputBusBuffers();
        data.outputs = buffers->getOutputBusBuffers();
        data.inputParameterChanges = inputChanges;
        data.outputParameterChanges = outputChanges;
        data.inputEvents = events;
        data.processContext = &context;
    }

    void process() noexcept override
    {
        // The same input buffers are passed each time and are not refilled. Only the two sample
        // positions move on, by the block size: after three blocks of 64 they are 192 further. The
        // other fields of the context stay as the harness supplied them.
        plugin->getProcessor().process (data);
        context.continousTimeSamples += data.numSamples;
        context.projectTimeSamples += data.numSamples;
    }

    /** What the plug-in reported back; a host empties it before the next block. */
    void clearReportedChanges()    { outputChanges->clear(); }

private:
    std::shared_ptr<vst3harness::Vst3Module> module;
    std::unique_ptr<vst3harness::Vst3Plugin> plugin;
    std::unique_ptr<vst3harness::AudioBuffers> buffers;
    IPtr<vst3harness::ParameterChanges> inputChanges = vst3harness::makeHostObject<vst3harness::ParameterChanges>();
    IPtr<vst3harness::ParameterChanges> outputChanges = vst3harness::makeHostObject<vst3harness::ParameterChanges>();
    IPtr<vst3harness::EventList> events = vst3harness::makeHostObject<vst3harness::EventList>();
    Vst::ProcessContext context {};
    Vst::ProcessData data {};
};

/** The transport that (b) gives its plug-in: what the VST3 host gives (a) and (d). */
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    TransportPlayHead()
    {
        // All of this stays fixed while blocks are processed. advance() moves the sample position
        // alone; the position in seconds and in quarter notes stays at zero.
        position.setBpm (120.0);
        position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        position.setPpqPosition (0.0);
        position.setPpqPositionOfLastBarStart (0.0);
        position.setTimeInSamples (0);
        position.setTimeInSeconds (0.0);
    }

    juce::Optional<PositionInfo> getPosition() const override   { return position; }

    void advance (int numSamples) noexcept
    {
        // The running count is kept in its own member and written into the position, which saves
        // reading the optional value back out of it.
        samples += numSamples;
        position.setTimeInSamples (samples);
    }

private:
    PositionInfo position;
    juce::int64 samples = 0;
};

/** (b): JUCE's VST 2 hosting, in place on one buffer, as a JUCE host processes. */
class JuceVst2BlockHost final : public BlockHost
{
public:
    JuceVst2BlockHost (const std::string& path, int blockSize)
    {
        // The format manager takes ownership of the format. A format has to be registered before
        // createPluginInstance(), which searches the registered ones for the one that matches the
        // description.
        formats.addFormat (new juce::VSTPluginFormat());
        juce::String error;
        instance = formats.createPluginInstance (bench::describeVst2 (path), sampleRate, blockSize, error);

        // createPluginInstance() reports failure with a null pointer and a text, so the text goes
        // into the exception. The destructor does not run when a constructor throws, which is why
        // it can use instance without a check.
        if (instance == nullptr)
            throw std::runtime_error ("JUCE cannot load " + path + ": " + error.toStdString());

        instance->setPlayHead (&playHead);
        instance->prepareToPlay (sampleRate, blockSize);
        // processBlock() reads its input from and writes its output to the same buffer, so the
        // buffer needs the larger of the two channel counts, and at least two. One input and two
        // outputs give jmax (2, 1, 2) = 2; four outputs give 4.
        buffer.setSize (juce::jmax (2, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), blockSize);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, testSignal (c, i));
    }

    ~JuceVst2BlockHost() override
    {
        instance->releaseResources();
    }

    void process() noexcept override
    {
        // The buffer is filled once, in the constructor. What the plug-in writes in one block is
        // therefore what it reads in the next, where the VST3 host above has separate input
        // buffers that keep the test signal.
        instance->processBlock (buffer, midi);
        playHead.advance (buffer.getNumSamples());
    }

private:
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    TransportPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** (c) */
class RawVst2BlockHost final : public BlockHost
{
public:
    RawVst2BlockHost (const std::string& path, int blockSize) : plugin (path, sampleRate, blockSize) {}
    void process() noexcept override   { plugin.process(); }

private:
    bench::Vst2Direct plugin;
};

//==============================================================================
struct ProcessingCase
{
    // Held by value, so that a case captured by a registered benchmark remains complete after the
    // list it came from is gone.
    PlugIn plugIn;
    Path path;
    Layout layout;

    std::string key (int blockSize) const
    {
        // Gives for example "PassThrough/a/stereo/64". The timing child puts "process/" in front
        // for its benchmark names, the callgrind child names its segments with it, and the driver
        // builds the same text to find both again. A change of format here reaches all of them,
        // but a key spelled by hand elsewhere would miss its figure.
        return std::string (nameOf (plugIn)) + "/" + nameOf (path) + "/" + nameOf (layout) + "/" + std::to_string (blockSize);
    }
};

std::unique_ptr<BlockHost> makeBlockHost (const ProcessingCase& c, int blockSize)
{
    // The layout matters to the two VST3 paths only; the VST 2 hosts are built the same way
    // whatever the case says. The empty pointer after the switch is for a value outside the
    // enumeration.
    switch (c.path)
    {
        case Path::adapter:     return std::make_unique<Vst3BlockHost> (adapterBundle (c.plugIn), c.layout, blockSize);
        case Path::nativeVst3:  return std::make_unique<Vst3BlockHost> (nativeBundle (c.plugIn), c.layout, blockSize);
        case Path::juceVst2:    return std::make_unique<JuceVst2BlockHost> (wrappedPath (c.plugIn), blockSize);
        case Path::rawVst2:     return std::make_unique<RawVst2BlockHost> (wrappedPath (c.plugIn), blockSize);
    }

    return {};
}

void warmUp (BlockHost& host)
{
    // The first blocks may do one-time work, which would otherwise be spread over the measured
    // ones. The changes that the plug-in reported and the log lines it wrote meanwhile are dropped
    // as well, so that measuring starts with both empty.
    for (int i = 0; i < warmUpBlocks; ++i)
        host.process();

    if (auto* vst3 = dynamic_cast<Vst3BlockHost*> (&host))
        vst3->clearReportedChanges();

    clearTestPluginLog();
}

/** The cases measured while the folder holds the given plug-ins. A mono main input
    only where the adapter takes one (the product's preferred configurations); (b) and
    (c) have no mono case: a VST 2 host hands the plug-in two channels either way. */
std::vector<ProcessingCase> processingCases (Wrapped contents)
{
    std::vector<ProcessingCase> cases;

    if (contents == Wrapped::standIns)
    {
        for (const auto& plugIn : standInPlugIns())
            for (auto path : { Path::adapter, Path::juceVst2, Path::rawVst2, Path::nativeVst3 })
                cases.push_back ({ plugIn, path, Layout::stereo });

        for (const auto& plugIn : standInPlugIns())
            if (takesMonoInput (plugIn))
                for (auto path : { Path::adapter, Path::nativeVst3 })
                    cases.push_back ({ plugIn, path, Layout::monoIn });
    }
    else
    {
        // There is no case for (d) here: nativeBundle() would find the delay's native build
        // through the shared product, and that runs a different processor from the test plug-in.
        for (auto path : { Path::adapter, Path::juceVst2, Path::rawVst2 })
            cases.push_back ({ passThrough(), path, Layout::stereo });

        // Added without asking takesMonoInput(), so it relies on the delay's product offering a
        // mono input; where the bundle refuses one, the Vst3BlockHost constructor throws.
        cases.push_back ({ passThrough(), Path::adapter, Layout::monoIn });
    }

    return cases;
}

//==============================================================================
/** (a) from loading the bundle to the first processed block: creation and
    initialisation (the adapter loads its plug-in and JUCE's VST3 wrapper sets up
    the parameters with their probes), the host reading the parameter list,
    activation and one block. */
class AdapterInstantiation
{
public:
    // The caller loads the module and passes it in, and so decides whether loading counts:
    // instantiate() loads one for each instance, measureMemory() shares one among all of them. The
    // class works for a native VST3 bundle too, and measureMemory() uses it for that.
    AdapterInstantiation (std::shared_ptr<vst3harness::Vst3Module> moduleToUse, int blockSize,
                          vst3harness::PluginOptions options = {})
        : module (std::move (moduleToUse)),
          plugin (vst3harness::Vst3Plugin::create (module, options))
    {
        // The list is thrown away; a host's work of reading it is what is wanted here. The steps
        // follow the order a host has to keep: the list, then activation, then buffers, then a
        // block.
        plugin->getParameterInfos();
        plugin->startProcessing (vst3harness::Vst3Plugin::makeProcessSetup (sampleRate, blockSize));
        buffers = plugin->createAudioBuffers (blockSize);
        plugin->process (*buffers, blockSize);
    }

    int getControllerParameterCount() const    { return plugin->getParameterCount(); }

private:
    std::shared_ptr<vst3harness::Vst3Module> module;
    std::unique_ptr<vst3harness::Vst3Plugin> plugin;
    std::unique_ptr<vst3harness::AudioBuffers> buffers;
};

/** (b) the same: JUCE's VST 2 hosting loads and creates the plug-in (reading its
    parameters), prepares it and processes one block. */
class DirectInstantiation
{
public:
    DirectInstantiation (const std::string& path, int blockSize)
    {
        formats.addFormat (new juce::VSTPluginFormat());
        juce::String error;
        instance = formats.createPluginInstance (bench::describeVst2 (path), sampleRate, blockSize, error);

        if (instance == nullptr)
            throw std::runtime_error ("JUCE cannot load " + path + ": " + error.toStdString());

        // The instance has to be prepared before its first block. The buffer is silent because
        // only the fact that a block was processed counts here, not its content.
        instance->prepareToPlay (sampleRate, blockSize);
        buffer.setSize (2, blockSize);
        buffer.clear();
        instance->processBlock (buffer, midi);
    }

private:
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** One instantiation of the wrapped test plug-in, bundle load included; the returned
    object's destruction is the teardown, which is not measured. */
std::shared_ptr<void> instantiate (Path path)
{
    // Any path other than the adapter falls through to JUCE's hosting, so (c) and (d) must not be
    // passed in. The callers use (a) and (b) alone. A shared_ptr<void> made by make_shared still
    // destroys the real type, so one return type serves both classes.
    if (path == Path::adapter)
    {
        auto module = vst3harness::Vst3Module::load (adapterBundle (passThrough()));
        return std::make_shared<AdapterInstantiation> (module, instantiationBlockSize);
    }

    return std::make_shared<DirectInstantiation> (wrappedPath (passThrough()), instantiationBlockSize);
}

//==============================================================================
/** A fresh process's resident memory grown by count instances, each ready (active,
    one block processed); (a) loads its bundle once for all of them. */
/** A fresh process's resident memory grown by count instances, each ready (active,
    one block processed); a VST3 bundle is loaded once for all of them. */
void measureMemory (const PlugIn& plugIn, Path path, int count, bool syncState, bench::Results& results)
{
    vst3harness::PluginOptions options;
    options.syncControllerWithComponent = syncState;
    // Read before the module is loaded, so the bundle's own memory counts as part of the growth.
    // With one instance the figure is bundle plus instance; with sixteen the bundle is in it once.
    const auto before = bench::residentBytes();
    std::vector<std::shared_ptr<void>> instances;
    std::shared_ptr<vst3harness::Vst3Module> module;
    int controllerParameters = 0;

    if (path == Path::adapter || path == Path::nativeVst3)
        module = vst3harness::Vst3Module::load (path == Path::adapter ? adapterBundle (plugIn) : nativeBundle (plugIn));

    // The instances are kept in the vector until the second reading below. Dropping one earlier
    // would give some of its memory back and make the growth too small.
    for (int i = 0; i < count; ++i)
    {
        if (module != nullptr)
        {
            auto instance = std::make_shared<AdapterInstantiation> (module, instantiationBlockSize, options);
            controllerParameters = instance->getControllerParameterCount();
            instances.push_back (instance);
        }
        else
        {
            instances.push_back (std::make_shared<DirectInstantiation> (wrappedPath (plugIn), instantiationBlockSize));
        }
    }

    // The memory key ends in the instance count, as in "memory/<name>/a-nosync/16", and
    // printMemory() builds the same text. The parameter count has no such ending, because it does
    // not depend on how many instances there are. For the VST 2 path it is stored as zero.
    const auto key = std::string (nameOf (plugIn)) + "/" + nameOf (path) + (syncState ? "" : "-nosync");
    results.set ("memory/" + key + "/" + std::to_string (count), (double) (bench::residentBytes() - before));
    results.set ("parameters/" + key, controllerParameters);
}

void processingBenchmark (benchmark::State& state, ProcessingCase c, int blockSize)
{
    // Has to come before the host is built, so that the plug-in is created with its logging
    // already cut down. Google Benchmark may call this function several times while it looks for a
    // suitable number of iterations, and each call sets the plug-in and its host up afresh.
    if (c.plugIn.passThrough)
        scriptTestPlugin (0);

    auto host = makeBlockHost (c, blockSize);
    warmUp (*host);
    int sinceLogCleared = 0;

    for (auto _ : state)
    {
        // The only work inside the timed loop apart from the occasional log clearing below.
        // PauseTiming() and ResumeTiming() cost time themselves, so the log is emptied once in
        // 1024 blocks and not after each one; without it the log would grow with the number of
        // iterations.
        host->process();

        // The test plug-in logs the MIDI events call that JUCE's hosting makes each block.
        if (c.plugIn.passThrough && ++sinceLogCleared == 1024)
        {
            state.PauseTiming();
            clearTestPluginLog();
            sinceLogCleared = 0;
            state.ResumeTiming();
        }
    }

    // Counted in a loop of its own after the timing, so that nothing Google Benchmark does is
    // included. The difference of the two readings is divided by the number of blocks: 512
    // allocations over 256 blocks are shown as 2 per block. The driver looks these counters up as
    // "allocs/process/...", "frees/process/..." and "locks/process/...".
    const auto before = bench::threadCounts();

    for (int i = 0; i < countedBlocks; ++i)
        host->process();

    const auto counted = bench::threadCounts() - before;
    state.counters["allocs"] = (double) counted.allocations / countedBlocks;
    state.counters["frees"] = (double) counted.releases / countedBlocks;
    state.counters["locks"] = (double) counted.locks / countedBlocks;
}

void instantiationBenchmark (benchmark::State& state, Path path, int numParameters)
{
    scriptTestPlugin (numParameters);

    for (auto _ : state)
    {
        // Manual timing: the clock is read again as soon as the instance is ready, and the
        // teardown and log clearing below fall outside it. The benchmark must be registered with
        // UseManualTime(), or the time set here would not be the one used.
        const auto start = std::chrono::steady_clock::now();
        auto instance = instantiate (path);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());

        // Released by hand, so that the teardown is finished and its log lines are there to be
        // cleared before the next iteration starts.
        instance.reset();
        clearTestPluginLog();
    }

    state.counters["parameters"] = numParameters;
}

int runTimingChild (int argc, char** argv, Wrapped contents, const std::string& resultsFile)
{
    for (const auto& c : processingCases (contents))
    {
        for (auto blockSize : blockSizes)
        {
            // The lambda takes its copy of the case and the block size because the benchmarks run
            // later, in runRegisteredBenchmarks(), when these loop variables no longer exist.
            benchmark::RegisterBenchmark (("process/" + c.key (blockSize)).c_str(),
                                          [c, blockSize] (benchmark::State& state) { processingBenchmark (state, c, blockSize); })
                ->Unit (benchmark::kNanosecond);
        }
    }

    if (contents == Wrapped::testPlugin)
    {
        for (auto path : { Path::adapter, Path::juceVst2 })
            for (auto count : parameterCounts)
                benchmark::RegisterBenchmark (("instantiate/" + std::string (nameOf (path)) + "/" + std::to_string (count)).c_str(),
                                              [path, count] (benchmark::State& state) { instantiationBenchmark (state, path, count); })
                    ->UseManualTime()->Unit (benchmark::kMicrosecond);
    }

    // The arguments go along because the driver passes any --benchmark_ options of its own command
    // line on to this child.
    bench::runRegisteredBenchmarks (argc, argv, resultsFile);
    return 0;
}

//==============================================================================
int runProcessingUnderCallgrind (const ProcessingCase& c)
{
    if (c.plugIn.passThrough)
        scriptTestPlugin (0);

    for (auto blockSize : blockSizes)
    {
        auto host = makeBlockHost (c, blockSize);
        warmUp (*host);

        // Ends at the closing brace of the loop body. It is declared after the host and so is
        // destroyed first, which leaves the host's teardown outside the count, just as its
        // creation and warm-up are.
        bench::callgrind::Segment segment (c.key (blockSize));

        for (int i = 0; i < measuredBlocks; ++i)
            host->process();
    }

    return 0;
}

int runInstantiationUnderCallgrind (Path path, int numParameters)
{
    scriptTestPlugin (numParameters);
    // Made and destroyed once without being counted. Libraries, symbols and static data that are
    // set up on first use are paid for here, and the segment below holds what a repeated
    // instantiation costs.
    instantiate (path).reset();   // the first load of everything the plug-in needs
    clearTestPluginLog();

    // Declared outside the inner block, so that the segment ends while the instance is still alive
    // and its destruction is not counted.
    std::shared_ptr<void> instance;

    {
        bench::callgrind::Segment segment ("instantiate/" + std::string (nameOf (path)) + "/" + std::to_string (numParameters));
        instance = instantiate (path);
    }

    return 0;
}

//==============================================================================
/** The further-instance cases of a state of the folder; Dragonfly's only where it is installed. */
std::vector<further::Case> furtherCases (Wrapped contents)
{
    std::vector<further::Case> cases;
    const auto add = [&] (const PlugIn& plugIn, const std::string& wrapped)
    {
        // The third field is the label, such as "<name>-standin". The driver passes it as --case
        // and uses it in file names, and runChild() finds the case again by it, so labels have to
        // be unique across all the states of the folder.
        cases.push_back ({ plugIn.name, wrapped, plugIn.name + "-" + wrapped, wrappedPath (plugIn), adapterBundle (plugIn),
                           bundlesOf (plugIn).referenceBundle });
    };

    if (contents == Wrapped::standIns)
    {
        for (const auto& plugIn : standInPlugIns())
            add (plugIn, "standin");
    }
    else if (contents == Wrapped::dragonfly && reverbPlugIn() != nullptr && fs::exists (benchmarkpaths::dragonflyRoomReverb))
    {
        add (*reverbPlugIn(), "dragonfly");
    }

    return cases;
}

std::vector<further::Way> furtherWays (const further::Case& c)
{
    // A product without a reference bundle is compared with JUCE's hosting alone.
    if (c.referenceBundlePath.empty())
        return { further::Way::bundle, further::Way::juceVst2 };

    return { further::Way::bundle, further::Way::referenceBundle, further::Way::juceVst2 };
}

//==============================================================================
/** The driver: sets the folder up, runs the children, prints the tables. */
class Driver
{
public:
    // The initialisers read argc and argv, which are declared first for that reason. The number of
    // jobs defaults to half the hardware threads and at least one: 8 give 4, while 1 gives 1 / 2 =
    // 0 and is raised to 1, as is the 0 that hardware_concurrency() may return when it does not
    // know.
    Driver (int argcIn, char** argvIn)
        : argc (argcIn), argv (argvIn),
          quick (bench::hasArgument (argc, argv, "quick")),
          workFolder (bench::argumentValue (argc, argv, "work-folder", benchmarkpaths::resultsFolder)),
          parallel (std::stoi (bench::argumentValue (argc, argv, "jobs", std::to_string (std::max (1u, std::thread::hardware_concurrency() / 2)))))
    {
    }

    int run()
    {
        // The work folder is deleted with everything in it, so that results of an earlier run are
        // not read in below. A folder given with --work-folder should hold nothing that has to be
        // kept.
        fs::remove_all (workFolder);
        fs::create_directories (workFolder);

        if (quick)
            std::cout << "Quick run: no instruction counts (callgrind skipped)\n";
        else if (std::system ("valgrind --version > /dev/null 2>&1") != 0)
            return fail ("valgrind is not installed; --quick runs without instruction counts");

        // A failed child is counted and the run goes on, so the tables are still printed with the
        // figures that were obtained. The count decides the exit code at the end.
        int failures = 0;

        for (auto contents : { Wrapped::standIns, Wrapped::testPlugin, Wrapped::dragonfly })
        {
            // All children load from this one folder, so its contents may change only between
            // batches. The states are therefore gone through one after the other, and parallel
            // children exist only within a state.
            putIntoWrappedFolder (contents);

            if (contents != Wrapped::dragonfly)
                failures += bench::runChildren ({ timingChild (contents) }, 1);

            // Wall times one process at a time; instruction counts side by side.
            failures += bench::runChildren (furtherChildren (contents, false), 1);
            // These may run side by side because instruction counts and each process's own
            // resident memory do not depend on how busy the machine is, as wall time does.
            failures += bench::runChildren (measurementChildren (contents), parallel);
        }

        putIntoWrappedFolder (Wrapped::standIns);   // as install_standins leaves it

        // Each child writes to a file named after its tag, and the driver merges them here. The
        // directory order is not specified, so nothing may depend on which file is read first.
        for (const auto& entry : fs::directory_iterator (workFolder))
            if (entry.path().extension() == ".results")
                results.read (entry.path().string());

        if (! quick)
            profiles = bench::callgrind::readProfiles (workFolder, "cg.");

        printProcessing();
        printInstantiation();
        printMemory();
        printFurtherInstances();
        printProfiles();

        if (failures > 0)
            return fail (std::to_string (failures) + " measurement(s) failed");

        return 0;
    }

private:
    static int fail (const std::string& why)
    {
        std::cerr << "AdapterBenchmarks: " << why << "\n";
        return 1;
    }

    std::vector<std::string> self (const std::string& child, const std::string& tag) const
    {
        // The number and order of these three entries matter: measurementChildren() copies the
        // arguments of a finished command from the fourth entry on.
        return { bench::executablePath(), "--child=" + child, "--results=" + (fs::path (workFolder) / (tag + ".results")).string() };
    }

    bench::Child timingChild (Wrapped contents) const
    {
        auto command = self ("time", std::string ("time-") + nameOf (contents));
        command.push_back (std::string ("--wrapped=") + nameOf (contents));

        // rfind() with position 0 can match only at the start, which makes it a test for the
        // prefix. Options such as a filter for Google Benchmark reach the child this way; the
        // driver's own options are left out.
        for (int i = 1; i < argc; ++i)
            if (std::string (argv[i]).rfind ("--benchmark_", 0) == 0)
                command.push_back (argv[i]);

        return { command, {} };
    }

    bench::Child underCallgrind (std::vector<std::string> command, const std::string& tag) const
    {
        // Valgrind's command and options come first and the child's whole command line follows as
        // the program to run. The "cg." in front of the file name is what readProfiles() is given
        // to find these files by.
        auto full = bench::callgrind::valgrindCommand ((fs::path (workFolder) / ("cg." + tag + ".out")).string());
        full.insert (full.end(), command.begin(), command.end());
        return { full, (fs::path (workFolder) / (tag + ".log")).string() };
    }

    /** The further-instance children of a state of the folder: natively (wall time,
        memory, counts) or under callgrind (instructions). */
    std::vector<bench::Child> furtherChildren (Wrapped contents, bool underValgrind) const
    {
        std::vector<bench::Child> children;

        for (const auto& c : furtherCases (contents))
        {
            for (auto way : furtherWays (c))
            {
                // The ending keeps the results and the log of the callgrind run apart from those
                // of the native run, which has the same case and way and would otherwise write to
                // the same files.
                const auto tag = "further-" + c.label + "-" + further::nameOf (way) + (underValgrind ? "-cg" : "");
                auto command = self ("further", tag);
                // Twenty-one instances in a full run and two in a quick one, the least that still
                // has an instance after the first.
                command.insert (command.end(), { "--case=" + c.label, std::string ("--way=") + further::nameOf (way),
                                                 "--instances=" + std::to_string (quick ? 2 : 21) });
                children.push_back (underValgrind ? underCallgrind (command, tag)
                                                  : bench::Child { command, (fs::path (workFolder) / (tag + ".log")).string() });
            }
        }

        return children;
    }

    std::vector<bench::Child> measurementChildren (Wrapped contents) const
    {
        std::vector<bench::Child> children;

        if (! quick)
        {
            const auto further = furtherChildren (contents, true);
            children.insert (children.end(), further.begin(), further.end());
        }

        if (! quick)
        {
            for (const auto& c : processingCases (contents))
            {
                const auto tag = std::string ("process-") + nameOf (c.plugIn) + "-" + nameOf (c.path) + "-" + nameOf (c.layout);
                auto command = self ("callgrind-process", tag);
                command.insert (command.end(), { std::string ("--product=") + nameOf (c.plugIn), std::string ("--path=") + nameOf (c.path),
                                                 std::string ("--layout=") + nameOf (c.layout) });
                children.push_back (underCallgrind (command, tag));
            }

            if (contents == Wrapped::testPlugin)
            {
                for (auto path : { Path::adapter, Path::juceVst2 })
                {
                    for (auto count : parameterCounts)
                    {
                        const auto tag = std::string ("instantiate-") + nameOf (path) + "-" + std::to_string (count);
                        auto command = self ("callgrind-instantiate", tag);
                        command.insert (command.end(), { std::string ("--path=") + nameOf (path), "--parameters=" + std::to_string (count) });
                        children.push_back (underCallgrind (command, tag));
                    }
                }
            }
        }

        if (contents == Wrapped::standIns)
        {
            for (const auto& plugIn : standInPlugIns())
            {
                for (auto path : { Path::adapter, Path::juceVst2, Path::nativeVst3 })
                {
                    for (auto count : memoryInstanceCounts)
                    {
                        const auto tag = std::string ("memory-") + nameOf (plugIn) + "-" + nameOf (path) + "-" + std::to_string (count);
                        auto command = self ("memory", tag);
                        command.insert (command.end(), { std::string ("--product=") + nameOf (plugIn), std::string ("--path=") + nameOf (path),
                                                         "--instances=" + std::to_string (count) });
                        children.push_back ({ command, (fs::path (workFolder) / (tag + ".log")).string() });

                        if (path == Path::adapter)
                        {
                            // The same without the host reading the state at set-up, whose
                            // half-megabyte blocks the allocator keeps for later.
                            auto unsynced = self ("memory", tag + "-nosync");
                            // Starts from a fresh self() for a results file of its own, then takes
                            // over what follows the first three entries of the synced command: the
                            // product, the path and the number of instances. Copying from the
                            // beginning would bring the program, --child and --results in a second
                            // time.
                            unsynced.insert (unsynced.end(), command.begin() + 3, command.end());
                            unsynced.push_back ("--no-state-sync");
                            children.push_back ({ unsynced, (fs::path (workFolder) / (tag + "-nosync.log")).string() });
                        }
                    }
                }
            }
        }

        return children;
    }

    double instructions (const std::string& key, int divisor) const
    {
        // A missing profile, as in a quick run or after a failed child, gives NaN and not zero, so
        // that a difference or ratio made from it cannot look like a measured figure.
        const auto found = profiles.find (key);
        return found != profiles.end() ? (double) found->second.total / divisor : std::numeric_limits<double>::quiet_NaN();
    }

    double callgrindCalls (const std::string& key, const std::vector<std::string>& callees) const
    {
        const auto found = profiles.find (key);
        // Divides by measuredBlocks, so the key has to be that of a processing segment.
        return found != profiles.end() ? (double) found->second.callsOf (callees) / measuredBlocks : std::numeric_limits<double>::quiet_NaN();
    }

    //==============================================================================
    void printProcessing() const
    {
        std::cout << "\n== 1. Processing cost per block (48 kHz, stereo unless mono-in) ==\n"
                  << "(a) adapter through the VST3 interfaces, (b) JUCE's VST 2 hosting, (c) processReplacing\n"
                  << "directly, (d) native VST3 built with JUCE. Mono-in rows compare with (b) and (c) in stereo.\n\n";

        for (const auto* what : { "Instructions per block (callgrind)", "CPU time per block, ns (Google Benchmark)" })
        {
            // The heading itself selects the kind of figure, by its first letter: "Instructions"
            // or "CPU time". Rewording a heading must keep that difference.
            const bool isInstructions = what[0] == 'I';

            if (isInstructions && quick)
                continue;

            std::cout << what << "\n";
            bench::Table table ({ "plug-in / layout / block", "(a)", "(b)", "(c)", "(d)", "(a)-(b)", "(a)-(d)",
                                  "(b)-(c)", "a/b", "a/d", "b/c" });

            for (const auto& plugIn : allPlugIns())
            {
                for (auto layout : { Layout::stereo, Layout::monoIn })
                {
                    if (layout == Layout::monoIn && ! takesMonoInput (plugIn))
                        continue;

                    for (auto blockSize : blockSizes)
                    {
                        auto figure = [&] (Path path)
                        {
                            // (b) and (c) were measured in stereo only, so a mono row takes their
                            // stereo figures, as the heading says it does. Asking for their mono
                            // key would find nothing.
                            const auto figureLayout = (path == Path::juceVst2 || path == Path::rawVst2) ? Layout::stereo : layout;
                            const auto key = ProcessingCase { plugIn, path, figureLayout }.key (blockSize);
                            return isInstructions ? instructions (key, measuredBlocks) : results.get ("time/process/" + key);
                        };

                        const auto a = figure (Path::adapter), b = figure (Path::juceVst2),
                                   c = figure (Path::rawVst2), d = figure (Path::nativeVst3);
                        const int decimals = isInstructions ? 0 : 1;
                        table.add ({ std::string (nameOf (plugIn)) + " / " + nameOf (layout) + " / " + std::to_string (blockSize),
                                     bench::format (a, decimals), bench::format (b, decimals), bench::format (c, decimals),
                                     bench::format (d, decimals), bench::difference (a, b, decimals), bench::difference (a, d, decimals),
                                     bench::difference (b, c, decimals), bench::ratio (a, b), bench::ratio (a, d), bench::ratio (b, c) });
                    }
                }
            }

            table.print (std::cout);
            std::cout << "\n";
        }

        if (! quick)
            printAdapterPathBreakdown();

        std::cout << "Heap allocations / releases / mutex locks per block (counting allocator, this thread";
        std::cout << (quick ? ")\n" : "; callgrind's call counts agree where shown as cg)\n");
        bench::Table counts ({ "plug-in / layout", "(a)", "(b)", "(c)", "(d)", "cg (a) allocs", "cg (a) locks" });

        for (const auto& plugIn : allPlugIns())
        {
            for (auto layout : { Layout::stereo, Layout::monoIn })
            {
                if (layout == Layout::monoIn && ! takesMonoInput (plugIn))
                    continue;

                auto cell = [&] (Path path)
                {
                    const auto figureLayout = (path == Path::juceVst2 || path == Path::rawVst2) ? Layout::stereo : layout;
                    // The key is built with 64, the one block size this table shows. The mono rows
                    // again use the stereo figures of (b) and (c).
                    const auto name = "process/" + ProcessingCase { plugIn, path, figureLayout }.key (64);
                    return bench::format (results.get ("allocs/" + name), 2) + " / " + bench::format (results.get ("frees/" + name), 2)
                         + " / " + bench::format (results.get ("locks/" + name), 2);
                };

                const auto adapterKey = ProcessingCase { plugIn, Path::adapter, layout }.key (64);
                counts.add ({ std::string (nameOf (plugIn)) + " / " + nameOf (layout) + " / 64",
                              cell (Path::adapter), cell (Path::juceVst2), cell (Path::rawVst2), cell (Path::nativeVst3),
                              bench::format (callgrindCalls (adapterKey, bench::callgrind::allocationFunctions()), 2),
                              bench::format (callgrindCalls (adapterKey, bench::callgrind::lockFunctions()), 2) });
            }
        }

        counts.print (std::cout);
    }

    /** Where the instructions of (a) go, from its profile: JUCE's VST3 wrapper around the
        adapter, the adapter's own processBlock, JUCE's VST 2 hosting and the plug-in. */
    void printAdapterPathBreakdown() const
    {
        std::cout << "Instructions per block of (a), by part (callgrind inclusive counts)\n";
        bench::Table table ({ "plug-in / layout / block", "JUCE's VST3 wrapper", "adapter's processBlock", "JUCE's VST 2 hosting",
                              "plug-in", "host (harness)" });

        for (const auto& plugIn : allPlugIns())
        {
            for (auto layout : { Layout::stereo, Layout::monoIn })
            {
                for (auto blockSize : blockSizes)
                {
                    const auto found = profiles.find (ProcessingCase { plugIn, Path::adapter, layout }.key (blockSize));

                    if (found == profiles.end())
                        continue;

                    const auto& p = found->second;
                    const auto perBlock = [] (std::uint64_t ir) { return bench::format ((double) ir / measuredBlocks); };
                    // The four counts are inclusive and nested, each containing the next, so
                    // subtracting neighbours leaves what a layer spends itself. With a total of
                    // 1000, component 950, adapter 700, hosting 600 and plug-in 400, the parts are
                    // 50 for the harness, 250, 100, 200 and 400, which add up to 1000 again. The
                    // functions are found by name, so renaming one means changing its text here.
                    const auto component = p.inclusiveOfFunction ("juce::JuceVST3Component::process");
                    const auto adapter = p.inclusiveOfFunction ("AdapterAudioProcessor::processBlock");
                    const auto hosting = p.inclusiveOfFunction ("juce::VSTPluginInstance::processBlock");
                    const auto plugin = p.inclusiveOfObject (wrappedPath (plugIn));
                    table.add ({ std::string (nameOf (plugIn)) + " / " + nameOf (layout) + " / " + std::to_string (blockSize),
                                 perBlock (component - adapter), perBlock (adapter - hosting), perBlock (hosting - plugin),
                                 perBlock (plugin), perBlock (p.total - component) });
                }
            }
        }

        table.print (std::cout);
        std::cout << "\n";
    }

    void printInstantiation() const
    {
        std::cout << "\n== 2. Instantiation to ready (test plug-in with N parameters; bundle or module load to first block) ==\n"
                  << "\"outside\": without what is spent inside the test plug-in (which formats a log line for every call it gets).\n";
        bench::Table table ({ "parameters", "Ir (a)", "Ir (b)", "a/b", "outside (a)", "outside (b)", "a/b", "outside (a)/param",
                              "(a) vs /10", "time (a) us", "time (b) us", "a/b", "us (a)/param", "(a) vs /10" });

        const auto nan = std::numeric_limits<double>::quiet_NaN();
        const auto key = [] (Path path, int count) { return "instantiate/" + std::string (nameOf (path)) + "/" + std::to_string (count); };
        // The result is divided by 1000 for the microsecond columns.
        const auto time = [&] (Path path, int count) { return count >= 10 ? results.get ("wall/" + key (path, count)) / 1000.0 : nan; };
        const auto outside = [&] (Path path, int count)
        {
            const auto found = profiles.find (key (path, count));
            // Takes away what was spent in the test plug-in's own file, including whatever it
            // called from there. Its logging grows with the number of calls it gets and would hide
            // the cost of the hosting around it.
            return found != profiles.end() ? (double) (found->second.total - found->second.inclusiveOfObject (wrappedPath (passThrough())))
                                           : nan;
        };

        // The smallest count has no tenth to compare with and passes NaN. For the others a fixed
        // cost pulls the ratio below 10: with 900 to start up and 1 per parameter, 1000 parameters
        // cost 1900 and 10000 cost 10900, a ratio of about 5.7. A ratio above 10 would mean growth
        // faster than linear.
        for (auto count : parameterCounts)
        {
            const auto irA = instructions (key (Path::adapter, count), 1), irB = instructions (key (Path::juceVst2, count), 1);
            const auto outA = outside (Path::adapter, count), outB = outside (Path::juceVst2, count);
            const auto timeA = time (Path::adapter, count), timeB = time (Path::juceVst2, count);
            table.add ({ std::to_string (count), bench::format (irA), bench::format (irB), bench::ratio (irA, irB),
                         bench::format (outA), bench::format (outB), bench::ratio (outA, outB), bench::format (outA / count),
                         bench::ratio (outA, count > 10 ? outside (Path::adapter, count / 10) : nan),
                         bench::format (timeA, 0), bench::format (timeB, 0), bench::ratio (timeA, timeB), bench::format (timeA / count, 2),
                         bench::ratio (timeA, count > 10 ? time (Path::adapter, count / 10) : nan) });
        }

        table.print (std::cout);
        std::cout << "(\"vs /10\": this count against a tenth of it; linear growth with a fixed start-up cost gives at most 10.)\n";
    }

    void printMemory() const
    {
        std::cout << "\n== 4. Resident memory, a fresh process per figure (MB) ==\n"
                  << "first: the first instance with its bundle or module; per instance: 16 instances, each;\n"
                  << "further: each instance after the first.\n";
        bench::Table table ({ "plug-in / instances", "(a)", "(b)", "(d)", "(a)-(b)", "(a)-(d)", "(d)-(b)", "(a) no state read", "its -(b)" });

        for (const auto& plugIn : standInPlugIns())
        {
            const auto mb = [&] (const std::string& path, int count)
            {
                return results.get ("memory/" + std::string (nameOf (plugIn)) + "/" + path + "/" + std::to_string (count)) / 1.0e6;
            };

            for (const auto* row : { "first", "per instance", "further" })
            {
                const auto figure = [&] (const std::string& path)
                {
                    // The row is told by its letters: "fi" is first, "fu" is further, anything
                    // else is per instance. If one instance takes 30 MB and sixteen take 105 MB,
                    // first is 30, further is (105 - 30) / 15 = 5, and per instance is 105 / 16 =
                    // 6.56, which spreads the bundle over all sixteen.
                    switch (row[0])
                    {
                        case 'f':  return row[1] == 'i' ? mb (path, 1) : (mb (path, 16) - mb (path, 1)) / 15;
                        default:   return mb (path, 16) / 16;
                    }
                };

                const auto a = figure ("a"), b = figure ("b"), d = figure ("d"), unsynced = figure ("a-nosync");
                table.add ({ std::string (nameOf (plugIn)) + " / " + row, bench::format (a, 2), bench::format (b, 2), bench::format (d, 2),
                             bench::difference (a, b, 2), bench::difference (a, d, 2), bench::difference (d, b, 2),
                             bench::format (unsynced, 2), bench::difference (unsynced, b, 2) });
            }
        }

        table.print (std::cout);

        // What JUCE's VST3 wrapper adds for a plug-in that takes MIDI: a parameter for
        // every MIDI controller of every channel, answered from a table by the corrected
        // wrapper (vst3/corrections/21) where JUCE made a parameter object of each.
        for (const auto& plugIn : standInPlugIns())
        {
            const auto key = std::string (nameOf (plugIn));
            // The difference between the two parameter counts is stored by the memory children, so
            // it needs both (a) and (d) of the product. The line is left out when the result is
            // not finite. The megabytes are the bare objects only, without what each one would
            // allocate further.
            const auto extra = results.get ("parameters/" + key + "/a") - results.get ("parameters/" + key + "/d");

            if (std::isfinite (extra))
                std::cout << key << ": the adapter shows " << bench::format (extra) << " host parameters more than the native build "
                          << "(JUCE's MIDI-controller parameters, without parameter objects of " << sizeof (Steinberg::Vst::Parameter)
                          << " bytes each, " << bench::format (extra * (double) sizeof (Steinberg::Vst::Parameter) / 1.0e6, 2)
                          << " MB, since vst3/corrections/21).\n";
        }
    }

    void printFurtherInstances() const
    {
        std::vector<further::Case> cases;

        for (auto contents : { Wrapped::standIns, Wrapped::dragonfly })
            for (const auto& c : furtherCases (contents))
                cases.push_back (c);

        further::print (cases, results, profiles, quick);
    }

    void printProfile (const std::string& key, const std::string& title, int divisor, const std::string& unit) const
    {
        // Prints nothing when there is no such profile. The divisor turns totals into figures per
        // block or per parameter, and unit is the text that goes with it; the percentages are
        // shares of the undivided total and do not depend on it.
        const auto found = profiles.find (key);

        if (found == profiles.end())
            return;

        const auto& profile = found->second;
        const auto share = [&profile] (std::uint64_t cost) { return bench::format (100.0 * (double) cost / (double) profile.total, 1); };
        std::cout << "\n" << title << " (" << key << ", total " << bench::format ((double) profile.total / divisor) << " Ir" << unit << ")\n";
        bench::Table table ({ "function (inclusive) [object]", "Ir" + unit, "%" });

        for (const auto& [function, cost] : profile.topInclusive (25))
            table.add ({ bench::callgrind::describe (function, 90), bench::format ((double) cost / divisor), share (cost) });

        table.print (std::cout);

        bench::Table objects ({ "shared object (exclusive)", "Ir" + unit, "%" });
        // Copied into a vector because the objects are wanted by cost, largest first, and not in
        // the order of the container.
        std::vector<std::pair<std::string, std::uint64_t>> sorted (profile.exclusiveByObject.begin(), profile.exclusiveByObject.end());
        std::sort (sorted.begin(), sorted.end(), [] (auto& x, auto& y) { return x.second > y.second; });

        for (const auto& [object, cost] : sorted)
            if (cost * 200 >= profile.total)
                objects.add ({ object, bench::format ((double) cost / divisor), share (cost) });

        objects.print (std::cout);

        for (const auto* what : { "allocation", "lock" })
        {
            // Chosen by the first letter of the word that is also printed in the heading below.
            const auto& callees = what[0] == 'a' ? bench::callgrind::allocationFunctions() : bench::callgrind::lockFunctions();
            const auto callers = profile.callersOf (callees);

            if (callers.empty())
                continue;

            std::cout << "callers of the " << what << " functions, calls" << unit << ":\n";

            for (size_t i = 0; i < std::min<size_t> (callers.size(), 8); ++i)
                std::cout << "  " << bench::format ((double) callers[i].second / divisor, 2) << "  "
                          << bench::callgrind::describe (callers[i].first, 100) << "\n";
        }
    }

    void printProfiles() const
    {
        if (quick)
            return;

        std::cout << "\n== Profiles ==\n";
        // One product's processing in full: the delay's.
        const auto& delay = delayPlugIn();
        // These four keys are written out for one block size and one parameter count. They print
        // only while 64 is among blockSizes and 1000 among parameterCounts; otherwise
        // printProfile() returns without a word.
        printProfile (ProcessingCase { delay, Path::adapter, Layout::stereo }.key (64),
                      "Processing through the adapter, " + delay.name + ", 64 samples", measuredBlocks, "/block");
        printProfile (ProcessingCase { delay, Path::juceVst2, Layout::stereo }.key (64),
                      "Processing through JUCE's VST 2 hosting, " + delay.name + ", 64 samples", measuredBlocks, "/block");
        printProfile ("instantiate/a/1000", "Instantiation through the adapter, 1,000 parameters", 1000, "/param");
        printProfile ("instantiate/b/1000", "Instantiation through JUCE's VST 2 hosting, 1,000 parameters", 1000, "/param");
    }

    int argc;
    char** argv;
    const bool quick;
    const std::string workFolder;
    const int parallel;
    bench::Results results;
    std::map<std::string, bench::callgrind::Profile> profiles;
};

//==============================================================================
int runChild (int argc, char** argv, const std::string& child)
{
    const auto resultsFile = bench::argumentValue (argc, argv, "results");
    // Lambdas, so that an argument is parsed only by the children that are given it. Parsing at
    // once would make the timing child throw, which has no --path.
    const auto path = [&] { return parseEnum (bench::argumentValue (argc, argv, "path"), { Path::adapter, Path::juceVst2, Path::rawVst2, Path::nativeVst3 }); };
    const auto plugIn = [&] { return plugInNamed (bench::argumentValue (argc, argv, "product")); };

    if (child == "time")
        return runTimingChild (argc, argv, parseEnum (bench::argumentValue (argc, argv, "wrapped"), { Wrapped::standIns, Wrapped::testPlugin }), resultsFile);

    if (child == "callgrind-process")
        return runProcessingUnderCallgrind ({ plugIn(), path(), parseEnum (bench::argumentValue (argc, argv, "layout"), { Layout::stereo, Layout::monoIn }) });

    if (child == "callgrind-instantiate")
        return runInstantiationUnderCallgrind (path(), std::stoi (bench::argumentValue (argc, argv, "parameters")));

    if (child == "further")
    {
        const auto label = bench::argumentValue (argc, argv, "case");

        // The child looks for its case in all the states, but it does not touch the folder. The
        // driver must already have put the matching plug-ins there, or the figure is taken with
        // another plug-in under this label.
        for (auto contents : { Wrapped::standIns, Wrapped::dragonfly })
        {
            for (const auto& c : furtherCases (contents))
            {
                if (c.label != label)
                    continue;

                bench::Results results;
                further::measure (c, further::parseWay (bench::argumentValue (argc, argv, "way")),
                                  std::stoi (bench::argumentValue (argc, argv, "instances")), results);
                results.append (resultsFile);
                return 0;
            }
        }

        throw std::runtime_error ("unknown further-instance case: " + label);
    }

    if (child == "memory")
    {
        const auto count = std::stoi (bench::argumentValue (argc, argv, "instances"));
        bench::Results results;
        measureMemory (plugIn(), path(), count, ! bench::hasArgument (argc, argv, "no-state-sync"), results);
        results.append (resultsFile);
        return 0;
    }

    std::cerr << "unknown child: " << child << "\n";
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    // Declared first and outside the try block, so that JUCE's message manager exists before any
    // plug-in is created and is still there when the last one has been destroyed, also when an
    // exception ends the run.
    const juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        const auto child = bench::argumentValue (argc, argv, "child");

        // The same executable is driver and child; --child tells them apart. Without it the driver
        // runs and starts this program again for each measurement.
        if (! child.empty())
        {
            const auto result = runChild (argc, argv, child);
            // The control is a global, which would otherwise be destroyed after main() has
            // returned and JUCE has been shut down.
            testPlugin.reset();
            return result;
        }

        // Asked in the driver alone, so that the warning appears once and not in each child. The
        // run goes on, since only the allocation and lock columns depend on it.
        if (! bench::countersAreActive())
            std::cerr << "AdapterBenchmarks: the counting allocator is not in use; counts will be zero\n";

        return Driver (argc, argv).run();
    }
    catch (const std::exception& e)
    {
        std::cerr << "AdapterBenchmarks: " << e.what() << "\n";
        return 1;
    }
}
