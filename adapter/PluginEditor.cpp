/*
 * Paints a centred message over the look-and-feel's window background, in an editor the processor
 * sizes itself.
 */
#include "PluginEditor.h"
#include "PluginProcessor.h"

AdapterAudioProcessorEditor::AdapterAudioProcessorEditor (AdapterAudioProcessor& adapter)
    : juce::AudioProcessorEditor (adapter)
{
}

AdapterAudioProcessorEditor::~AdapterAudioProcessorEditor() = default;

void AdapterAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::white);
    g.setFont (g.getCurrentFont().withHeight (15.0f));
    // The bounds are read at each paint, so resized() has no layout to keep.
    g.drawFittedText (message, getLocalBounds(), juce::Justification::centred, 1);
}

void AdapterAudioProcessorEditor::resized()
{
}
