/*
 * Runs a stereo reverb on top of StandInProcessor, which keeps the programs and the saved state.
 * The constructor adds the parameters and has the base class fill the bank. For a block, a mono
 * input is spread to both channels, the parameters are passed to the engine as fractions and
 * seconds, and the engine processes the buffer in place.
 */
#include "CorviskProcessor.h"

namespace
{
    juce::NormalisableRange<float> percent()    { return { 0.0f, 100.0f }; }
}

CorviskProcessor::CorviskProcessor()
    : StandInProcessor (STANDIN_BANK_PROGRAMS, STANDIN_BANK_SLOTS)
{
    // The order of these calls gives the slots 0 to 5 in the program records, which the list in
    // addFactoryPrograms follows.
    addParameter (size     = new juce::AudioParameterFloat ({ "size", 1 },     "Size",     percent(), 50.0f,  textWithUnit ("%")));
    addParameter (damping  = new juce::AudioParameterFloat ({ "damping", 1 },  "Damping",  percent(), 40.0f,  textWithUnit ("%")));
    addParameter (width    = new juce::AudioParameterFloat ({ "width", 1 },    "Width",    percent(), 100.0f, textWithUnit ("%")));
    addParameter (mix      = new juce::AudioParameterFloat ({ "mix", 1 },      "Mix",      percent(), 30.0f,  textWithUnit ("%")));
    addParameter (preDelay = new juce::AudioParameterFloat ({ "preDelay", 1 }, "Pre-Delay",
                                                            juce::NormalisableRange<float> (0.0f, 250.0f), 20.0f, textWithUnit ("ms")));
    addParameter (freeze   = new juce::AudioParameterBool ({ "freeze", 1 }, "Freeze", false, offOnText()));

    initialiseBank();
}

void CorviskProcessor::addFactoryPrograms()
{
    // These are the parameters' own defaults, so only the name sets this program apart from the
    // "Init" ones that fill the rest of the bank.
    setFactoryProgram (0, "Hall", { 50.0f, 40.0f, 100.0f, 30.0f, 20.0f, 0 });
}

void CorviskProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
    engine.setSettings (currentSettings());
    engine.reset();
}

void CorviskProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    duplicateMonoInput (buffer);
    engine.setSettings (currentSettings());

    // Comes after setSettings, so the jump goes to the restored values; taking the flag clears it
    // for the next block.
    if (takeRestoredSettings())
        engine.jumpToSettings();

    engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
}

double CorviskProcessor::getTailLengthSeconds() const
{
    return preDelay->get() / 1000.0 + StandInDsp::ReverbEngine::decaySeconds (size->get() / 100.0f);
}

StandInDsp::ReverbSettings CorviskProcessor::currentSettings() const
{
    StandInDsp::ReverbSettings settings;
    settings.size = size->get() / 100.0f;
    settings.damping = damping->get() / 100.0f;
    settings.width = width->get() / 100.0f;
    settings.mix = mix->get() / 100.0f;
    // Milliseconds become seconds, so the default of 20 ms is passed on as 0.02.
    settings.preDelaySeconds = preDelay->get() / 1000.0;
    settings.freeze = freeze->get();
    return settings;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CorviskProcessor();
}
