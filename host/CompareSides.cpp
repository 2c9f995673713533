/*
 * Holds what the comparisons share: creating the two sides, preparing and running them, reading
 * their values and wording the results. newDirect makes the plug-in itself and newAdapter the
 * wrapped one, both after applying the same random seed. That seed is one global value, which
 * ScopedRandomSeed replaces for a while. Checks are recorded with addRow, which also sets the
 * section's status.
 */
#include "Compare.h"

#include "HostError.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace vst3host::compare
{

const char* toString (Status status)
{
    switch (status)
    {
        case Status::matches:           return "matches";
        case Status::differs:           return "differs";
        case Status::nonDeterministic:  return "non-deterministic";
        case Status::skipped:           return "skipped";
    }

    return "?";
}

// Takes a row without its result cell, so one cell fewer than the section has columns. The status
// only moves to differs here; a later matching row does not undo an earlier mismatch.
void Section::addRow (Row row, bool rowMatches)
{
    row.push_back (rowMatches ? "matches" : "DIFFERS");
    rows.push_back (std::move (row));

    if (! rowMatches)
        status = Status::differs;
}

//==============================================================================
namespace
{
    // The rate at which the adapter prepares the plug-in it wraps when it is made.
    constexpr double rateBeforePreparation = 44100.0;
    constexpr float valueTolerance = 1.0e-6f;
}

namespace
{
    unsigned int processRandomSeed = 1;
}

void seedProcessRandom()
{
    std::srand (processRandomSeed);
}

// Only stores the seed; the next seedProcessRandom applies it. The old value is taken before the
// body overwrites it, so nested scopes unwind to the outer seed.
ScopedRandomSeed::ScopedRandomSeed (unsigned int seed) : previous (processRandomSeed)    { processRandomSeed = seed; }
ScopedRandomSeed::~ScopedRandomSeed()                                                   { processRandomSeed = previous; }

std::unique_ptr<juce::AudioPluginInstance> Context::newDirect (int blockSize) const
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, vst2Path);

    if (types.isEmpty())
        throw HostError (exitVst2NotLoaded, "JUCE's VST 2 hosting cannot load " + vst2Path);

    juce::String error;
    // Seeded after the scan, which may itself run plug-in code, so that creation starts at the
    // beginning of the random sequence.
    seedProcessRandom();
    auto instance = format.createInstanceFromDescription (*types[0], rateBeforePreparation, blockSize, error);

    if (instance == nullptr)
        throw HostError (exitVst2NotLoaded, "JUCE's VST 2 hosting cannot create the plug-in in " + vst2Path + ": "
                                              + error.toStdString());

    return instance;
}

std::unique_ptr<HostedPlugin> Context::newAdapter (double sampleRate, int blockSize) const
{
    seedProcessRandom();
    return std::make_unique<HostedPlugin> (bundlePath, sampleRate, blockSize);
}

bool Context::isWithinTolerance (double largestDifference) const
{
    // Equality passes even without a tolerance, and is caught before taking the logarithm of zero.
    // Otherwise 0.001 is -60 dB, within a tolerance of -50 but not of -70; an infinite difference
    // fails at any tolerance.
    if (largestDifference == 0.0)
        return true;

    return toleranceDb.has_value() && std::isfinite (largestDifference)
        && 20.0 * std::log10 (largestDifference) <= *toleranceDb;
}

//==============================================================================
AEffect& getEffect (juce::AudioPluginInstance& direct)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override    { effect = static_cast<AEffect*> (client.getAEffectPtr()); }
        AEffect* effect = nullptr;
    };

    Visitor visitor;
    // JUCE calls visitVSTClient only for a VST 2 instance, so effect stays null for other formats.
    // The effect belongs to the instance and must not be used after it is gone.
    direct.getExtensions (visitor);

    if (visitor.effect == nullptr)
        throw HostError (exitVst2NotLoaded, "JUCE's VST 2 hosting gives no VST 2 effect for " + direct.getName().toStdString());

    return *visitor.effect;
}

std::string getEffectName (juce::AudioPluginInstance& direct)
{
    // Room beyond the 32 bytes VST 2 allows, for plug-ins that write more.
    char name[256] = {};
    auto& effect = getEffect (direct);
    effect.dispatcher (&effect, effGetEffectName, 0, 0, name, 0.0f);
    name[sizeof (name) - 1] = 0;
    return name;
}

// Reads the ID as four characters, highest byte first: 0x41424344 gives 'ABCD' (0x41424344). If
// one byte is not printable ASCII, only the hex form is returned.
std::string describeUniqueId (std::int32_t uniqueId)
{
    std::string code;

    for (int shift = 24; shift >= 0; shift -= 8)
        code += (char) (((std::uint32_t) uniqueId >> shift) & 0xff);

    const auto printable = std::all_of (code.begin(), code.end(), [] (char c) { return c >= 0x20 && c < 0x7f; });
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw (8) << std::setfill ('0') << (std::uint32_t) uniqueId;
    return printable ? "'" + code + "' (" + text.str() + ")" : text.str();
}

// For 48000 Hz the plug-in is prepared at 44100, set to two channels in and out, released, and
// prepared again at 48000, so whatever it keeps from the first preparation carries into the
// second.
void prepareAsTheAdapterDoes (juce::AudioPluginInstance& direct, double sampleRate, int blockSize)
{
    direct.prepareToPlay (rateBeforePreparation, blockSize);
    direct.setPlayConfigDetails (2, 2, rateBeforePreparation, blockSize);
    direct.releaseResources();
    direct.prepareToPlay (sampleRate, blockSize);
}

void processSilence (juce::AudioPluginInstance& instance, int numSamples)
{
    // The block is processed in place, so it needs the larger count: 2 inputs and 6 outputs take 6
    // channels.
    const auto numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (juce::jmax (1, numChannels), numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    juce::ScopedNoDenormals noDenormals;
    instance.processBlock (buffer, midi);
}

// Pairs parameters by index and returns the first mismatch, or an empty string if there is none;
// parameters beyond the shorter list are not looked at. The adapter's values must be current, so
// callers run refreshParameterValues first.
std::string findDifferentValue (juce::AudioPluginInstance& direct, HostedPlugin& adapter)
{
    const auto& directParameters = direct.getParameters();
    const auto adapterParameters = adapter.getOwnParameters();

    for (int i = 0; i < juce::jmin (directParameters.size(), adapterParameters.size()); ++i)
    {
        const auto expected = directParameters[i]->getValue(), got = adapterParameters[i]->getValue();

        // A plug-in that keeps its values in other units may give back a value a step
        // of the last float digit away once it has been saved and restored.
        if (std::abs (expected - got) > valueTolerance)
            return quoted (directParameters[i]->getName (1024)) + " is " + formatNumber (got, 6) + ", expected "
                   + formatNumber (expected, 6);
    }

    return {};
}

//==============================================================================
std::string countOf (std::size_t count, const std::string& thing)
{
    return std::to_string (count) + " " + thing + (count == 1 ? "" : "s");
}

std::string formatNumber (double value, int decimals)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision (decimals) << value;
    return s.str();
}

std::string formatDecibels (double linear)
{
    if (linear == 0.0)
        return "identical";

    if (! std::isfinite (linear))
        return "not finite";

    return formatNumber (20.0 * std::log10 (linear), 1) + " dBFS";
}

std::string quoted (const juce::String& text)
{
    return "\"" + text.toStdString() + "\"";
}

} // namespace vst3host::compare
