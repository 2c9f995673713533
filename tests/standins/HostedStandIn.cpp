/*
 * Lets tests drive a built VST 2 plug-in as a host would. A product from the filtered list is
 * scanned for its description, created from it through JUCE's hosting and prepared for stereo; the
 * other functions then work on that instance. Some go through JUCE's parameter and audio calls,
 * others straight to the plug-in's dispatcher through its effect record. A plug-in that will not
 * load is recorded as a test failure and gives a null instance, while an unknown design throws.
 */
#include "HostedStandIn.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

const std::vector<StandInProduct>& standInProducts()
{
    // Built once, on the first call, and kept until the program ends. Callers hold references and
    // pointers to its elements, as the editor tests do in their cases, so it must not be rebuilt
    // or returned by value.
    static const std::vector<StandInProduct> products = []
    {
        std::vector<StandInProduct> result;
        std::copy_if (testsupport::allProducts().begin(), testsupport::allProducts().end(), std::back_inserter (result),
                      [] (auto& product) { return ! product.standInPath.empty(); });
        return result;
    }();

    return products;
}

const StandInProduct& standInProductWith (testsupport::StandIn design)
{
    for (const auto& product : standInProducts())
        if (product.standIn == design)
            return product;

    throw std::runtime_error ("no product of this build has a stand-in of that design");
}

juce::PluginDescription describeStandIn (const StandInProduct& product)
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, product.standInPath);

    if (found.isEmpty())
    {
        ADD_FAILURE() << "JUCE's VST 2 hosting finds no plug-in in " << product.standInPath;
        return {};
    }

    // Returned as a copy, because the array deletes its descriptions when it goes out of scope.
    return *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> loadStandIn (const StandInProduct& product, double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    // The manager takes ownership of the format, hence the bare new.
    formats.addFormat (new juce::VSTPluginFormat());

    juce::String error;
    // After a failed scan the description is empty and matches no format, so the instance is null
    // and the test shows both failures.
    auto instance = formats.createPluginInstance (describeStandIn (product), sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << "Cannot load " << product.standInPath << ": " << error;
        return nullptr;
    }

    // Two channels in and out, matching the two that render passes to processBlock.
    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

// The adapter reaches the effect record the same way, through the deprecated accessor.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

AEffect* effectOf (juce::AudioPluginInstance& instance)
{
    // The cast is unchecked: it holds only for instances made by JUCE's VST 2 format, as
    // loadStandIn makes them.
    return static_cast<AEffect*> (instance.getPlatformSpecificData());
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

juce::MemoryBlock fetchChunk (juce::AudioPluginInstance& instance, int index)
{
    auto* effect = effectOf (instance);
    void* chunk = nullptr;
    const auto size = effect->dispatcher (effect, effGetChunk, index, 0, &chunk, 0.0f);

    if (chunk == nullptr || size <= 0)
        return {};

    // MemoryBlock copies the bytes out of the plug-in's own memory, so the result does not depend
    // on what the plug-in does with its chunk later.
    return { chunk, (size_t) size };
}

int findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    const auto& parameters = instance.getParameters();

    // The match is exact and case-sensitive, and the first of two equal names wins.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (64) == name)
            return i;

    return -1;
}

// Turns the -1 of findParameter into an exception, so that setParameter and parameterText never
// index with it.
static juce::AudioProcessorParameter& parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    const auto index = findParameter (instance, name);

    if (index < 0)
        throw std::runtime_error ("no parameter named " + name.toStdString());

    return *instance.getParameters()[index];
}

void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, float normalisedValue)
{
    // Unlike setValueNotifyingHost, setValue does not itself call the listeners.
    parameterNamed (instance, name).setValue (normalisedValue);
}

void setParameterByText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text)
{
    const auto index = findParameter (instance, name);
    // ASSERT only leaves this function; the calling test runs on with the parameter unchanged.
    ASSERT_GE (index, 0) << "no parameter named " << name;

    auto* effect = effectOf (instance);
    // The dispatcher takes a writable pointer, so it gets a copy of the text.
    auto typed = text.toStdString();
    EXPECT_EQ (effect->dispatcher (effect, effString2Parameter, index, 0, typed.data(), 0.0f), 1) << name;
    EXPECT_EQ (instance.getParameters()[index]->getCurrentValueAsText(), text) << name;
}

void restartProcessing (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.releaseResources();
    instance.prepareToPlay (sampleRate, blockSize);
}

juce::String parameterText (juce::AudioPluginInstance& instance, const juce::String& name)
{
    return parameterNamed (instance, name).getCurrentValueAsText();
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input, int blockSize)
{
    // Processing is in place, so it works on a copy and the caller's input stays as it was.
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    // With the default size, 1000 samples run as blocks of 512 and 488. The block size must be
    // above 0, or start would never advance, and should not exceed the size the plug-in was
    // prepared with.
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // This buffer refers to output's memory at the given start and owns none, so what the
        // plug-in writes lands directly in output. The input needs at least two channels.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (blockSize, output.getNumSamples() - start));
        instance.processBlock (block, midi);
    }

    return output;
}

juce::AudioBuffer<float> stereoImpulse (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // A new AudioBuffer holds undefined samples until it is cleared.
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    return buffer;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    // Fields not set here, such as the position in quarter notes, stay empty, so a plug-in asking
    // for them gets no value.
    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setIsPlaying (true);
    return info;
}
