#pragma once

#include "TestProducts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>
#include <vector>

struct AEffect;

/** A stand-in is known by its product: where it was built and what it must say about itself. */
using StandInProduct = testsupport::Product;

/** The products this build made a stand-in of, in file order: every product file that
    names a stand-in design, whether or not this build makes the product's adapter. */
const std::vector<StandInProduct>& standInProducts();

/** The first of standInProducts of that design, whose stand-in the tests of the
    design's own sound and programs load; throws when no product has that design. */
const StandInProduct& standInProductWith (testsupport::StandIn design);

inline const StandInProduct& delayProduct()    { return standInProductWith (testsupport::StandIn::delay); }
inline const StandInProduct& reverbProduct()   { return standInProductWith (testsupport::StandIn::reverb); }

/** One test case per product of standInProducts: makeCase writes a product's case with
    the facts of its design. */
template <typename MakeCase>
auto casePerStandIn (MakeCase&& makeCase)
{
    std::vector<decltype (makeCase (standInProducts().front()))> cases;

    for (const auto& product : standInProducts())
        cases.push_back (makeCase (product));

    return cases;
}

/** The size of one program record in the bank chunk: the slots, then a 32-byte name. */
inline size_t recordSize (const StandInProduct& product)   { return (size_t) product.bankSlots * 4 + 32; }

/** Loads a stand-in through JUCE's VST 2 hosting, the way the adapter does, and
    prepares it as a stereo effect. Fails the current test when it cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> loadStandIn (const StandInProduct& product,
                                                        double sampleRate = 48000.0, int blockSize = 512);

/** The description JUCE's VST 2 hosting reads from the built file. */
juce::PluginDescription describeStandIn (const StandInProduct& product);

AEffect* effectOf (juce::AudioPluginInstance& instance);

/** The plug-in's own chunk as its dispatcher hands it out (effGetChunk): index 0 for
    the bank, 1 for the current program. */
juce::MemoryBlock fetchChunk (juce::AudioPluginInstance& instance, int index);

/** Index of the parameter with this name, or -1. */
int findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

/** Sets a parameter through JUCE's VST 2 hosting, as a host does. */
void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, float normalisedValue);

/** Types a value into a parameter, as a host's text field does (effString2Parameter),
    and fails the current test unless the parameter then shows that very text. */
void setParameterByText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text);

/** Stops and restarts processing, as a host does when it reactivates a plug-in: the
    plug-in starts afresh with its current settings. (JUCE's hosting does not restart a
    plug-in on a second prepareToPlay without releaseResources in between.) */
void restartProcessing (juce::AudioPluginInstance& instance, double sampleRate = 48000.0, int blockSize = 512);

juce::String parameterText (juce::AudioPluginInstance& instance, const juce::String& name);

/** Runs a stereo signal through the plug-in in blocks, as a host does, and returns
    what comes out. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                 int blockSize = 512);

/** A stereo buffer of silence with a single sample of 1 at the start of both channels. */
juce::AudioBuffer<float> stereoImpulse (int numSamples);

/** A play head that reports a fixed tempo and a running transport. */
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit FixedTempoPlayHead (double bpmToReport) : bpm (bpmToReport) {}
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm;
};
