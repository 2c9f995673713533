#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class AdapterAudioProcessor;

//==============================================================================
/**
    Shown in place of the wrapped plug-in's editor when the wrapped plug-in could not
    be loaded: one line asking the user to run the installer again.
*/
class AdapterAudioProcessorEditor  : public juce::AudioProcessorEditor
{
public:
    explicit AdapterAudioProcessorEditor (AdapterAudioProcessor&);
    ~AdapterAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr const char* message = "Plugin cannot be found, please run installer again !!!";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdapterAudioProcessorEditor)
};
