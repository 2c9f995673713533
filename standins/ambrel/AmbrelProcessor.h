#pragma once

#include "DelayEngine.h"
#include "StandInProcessor.h"

/** Ambrel: a stereo delay with tempo sync, ping-pong repeats and a low cut in the
    feedback path. Its parameters, by index (the slots of its program records):

    0 Delay Time, 1 Feedback, 2 Mix, 3 Tempo Sync, 4 Note Value, 5 Ping-Pong, 6 Low Cut,
    then three reserved slots named "", "-" and "~" that do nothing.

    With Tempo Sync on, the delay time is the note value at the host's tempo; while the
    host gives no tempo, the last one it gave (at first 120 bpm) stands.
*/
class AmbrelProcessor : public StandInProcessor
{
public:
    AmbrelProcessor();

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;

private:
    void addFactoryPrograms() override;
    StandInDsp::DelaySettings currentSettings() const;
    double currentDelaySeconds() const;
    void followHostTempo();

    juce::AudioParameterFloat* delayTime;
    juce::AudioParameterFloat* feedback;
    juce::AudioParameterFloat* mix;
    juce::AudioParameterBool* tempoSync;
    juce::AudioParameterChoice* noteValue;
    juce::AudioParameterBool* pingPong;
    juce::AudioParameterFloat* lowCut;

    std::atomic<double> hostBpm { 120.0 };
    StandInDsp::DelayEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmbrelProcessor)
};
