#pragma once

#include "ReverbEngine.h"
#include "StandInProcessor.h"

/** Corvisk: a stereo reverb. Its parameters, by index (the slots of its one program
    record): 0 Size, 1 Damping, 2 Width, 3 Mix, 4 Pre-Delay, 5 Freeze.

    It tells the host how long its tail is, from the decay that the size sets plus the
    pre-delay, so that a host keeps processing after the input stops until the reverb
    has died away. A frozen reverb never dies away; the reported tail stays that of the
    unfrozen room, since a host cannot wait for ever.
*/
class CorviskProcessor : public StandInProcessor
{
public:
    CorviskProcessor();

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;

private:
    void addFactoryPrograms() override;
    StandInDsp::ReverbSettings currentSettings() const;

    juce::AudioParameterFloat* size;
    juce::AudioParameterFloat* damping;
    juce::AudioParameterFloat* width;
    juce::AudioParameterFloat* mix;
    juce::AudioParameterFloat* preDelay;
    juce::AudioParameterBool* freeze;

    StandInDsp::ReverbEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorviskProcessor)
};
