#pragma once

#include "Transport.h"

#include <string>
#include <utility>
#include <vector>

namespace vst3host::compare
{

/** The tempo of the transport both sides see while they render. */
constexpr double signalTempo = 120.0;

/** Impulses, noise and a melody one after another, in two channels, with the melody's
    notes as MIDI too (a synthesizer plays them).
*/
struct Signal
{
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    std::vector<std::pair<int, std::string>> parts;     // where each starts

    /** The name of the part a sample lies in. */
    std::string partAt (int sample) const;
};

Signal makeSignal (double sampleRate);

/** One side's output, its main output's channels, the signal's length long: the signal
    in blocks of blockSize into the main input (its first channel into every channel of
    the plug-in's main input where monoInput, as the adapter gives a mono input to the
    plug-in it wraps), with denormals flushed, at the play head's positions.
*/
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const Signal& signal, int blockSize, bool monoInput,
                                 RenderPlayHead& playHead);

/** The largest difference between two renders, and where it occurs. */
struct Difference
{
    double largest = 0.0;       // linear; infinite where one side is NaN and the other not
    int sample = -1, channel = -1;
};

Difference findLargestDifference (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& got);

/** "sample 1234 (noise), channel 1". */
std::string describeWhere (const Difference& difference, const Signal& signal);

} // namespace vst3host::compare
