#pragma once

// vst3-host compare: the release check of an adapter against the VST 2 plug-in it
// wraps. The plug-in is hosted directly through JUCE's VST 2 hosting, as a VST 2 host
// hosts it, and the adapter through JUCE's VST3 hosting, as a VST3 host hosts it; each
// section puts one side of what a host sees beside the other.

#include "HostedPlugin.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AEffect;

namespace vst3host::compare
{

/** What a section found. */
enum class Status
{
    matches,
    differs,
    nonDeterministic,   // the plug-in's own direct instances differ (audio only)
    skipped
};

const char* toString (Status status);

using Row = std::vector<std::string>;

/** One section of the report: a table, notes under it and its status. */
struct Section
{
    std::string name, summary;
    Status status = Status::matches;
    Row columns;
    std::vector<Row> rows;
    std::vector<std::string> notes;

    /** Adds a row and marks the section as differing when the row does not match. */
    void addRow (Row row, bool rowMatches);
};

//==============================================================================
/** What the sections share: both plug-ins, fresh instances of them on request, the
    programs to go through, the tolerance and where progress goes.
*/
struct Context
{
    std::string bundlePath, vst2Path;
    std::vector<int> programs;                  // the programs chosen, all by default
    std::optional<double> toleranceDb;          // differences up to this level count as none
    std::string componentClassId;               // the bundle's, from its factory
    std::function<void (const std::string&)> progress;

    /** A fresh direct instance, made at the rate at which the adapter makes the one it
        wraps; prepare it with prepareAsTheAdapterDoes.
    */
    std::unique_ptr<juce::AudioPluginInstance> newDirect (int blockSize) const;
    std::unique_ptr<HostedPlugin> newAdapter (double sampleRate, int blockSize) const;

    /** Whether a largest difference (linear) counts as a match. */
    bool isWithinTolerance (double largestDifference) const;
};

/** The process's C random generator set to one seed. Plug-ins that draw their
    modulation from it (std::rand) then draw the same numbers on both sides: it is set
    before each instance is made and before each renders.
*/
void seedProcessRandom();

/** Another seed for seedProcessRandom while it lives: a second direct render with it
    tells whether the plug-in's output depends on the random numbers it draws.
*/
class ScopedRandomSeed
{
public:
    explicit ScopedRandomSeed (unsigned int seed);
    ~ScopedRandomSeed();

private:
    const unsigned int previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedRandomSeed)
};

/** The VST 2 effect behind a JUCE-hosted VST 2 instance. */
AEffect& getEffect (juce::AudioPluginInstance& direct);

/** The plug-in's name as it answers effGetEffectName: its bytes, as it gives them. */
std::string getEffectName (juce::AudioPluginInstance& direct);

/** A four-character code as text: 'Dfrr', or the hex digits where it is not printable. */
std::string describeUniqueId (std::int32_t uniqueId);

/** Prepares a direct instance as the adapter prepares the plug-in it wraps: at
    44,100 Hz when it is made, set to two inputs and two outputs, then again at the
    host's rate. Plug-ins that draw random
    numbers or reset when prepared then stand where the adapter's stands.
*/
void prepareAsTheAdapterDoes (juce::AudioPluginInstance& direct, double sampleRate, int blockSize);

/** Runs a block of silence through an instance: both sides take a new program or new
    values with the same block, so that whatever a plug-in advances per block stays in step.
*/
void processSilence (juce::AudioPluginInstance& instance, int numSamples);

/** The first of the adapter's parameters whose value is not the plug-in's, described;
    an empty text when every value is the same.
*/
std::string findDifferentValue (juce::AudioPluginInstance& direct, HostedPlugin& adapter);

/** "1 program", "3 programs". */
std::string countOf (std::size_t count, const std::string& thing);

/** Formatting for the tables. */
std::string formatNumber (double value, int decimals = 4);
std::string formatDecibels (double linear);
std::string quoted (const juce::String& text);

//==============================================================================
/** A section as a table under its heading, with its notes. */
void printSection (const Section& section, std::ostream& out);

/** A section for scripts: name, status, summary, columns, rows and notes. */
juce::var toJson (const Section& section);

//==============================================================================
Section compareParameters (const Context& context);
Section comparePrograms (const Context& context);
Section compareAudio (const Context& context);
Section compareState (const Context& context);
Section compareOldProjects (const Context& context);

} // namespace vst3host::compare
