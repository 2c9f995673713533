/*
 * Makes a fixed test signal, runs it through a plug-in and finds where two such runs differ most.
 * makeSignal lays three equal parts end to end, and render feeds them in block by block, with MIDI
 * and play head moved along, into an output of the same length. findLargestDifference takes two
 * outputs of one signal, and describeWhere uses that signal's part list to name the place.
 */
#include "CompareSignal.h"
#include "Compare.h"

#include <cmath>

namespace vst3host::compare
{

namespace
{
    constexpr double partSeconds = 0.12;
    constexpr int melodyNotes[] { 57, 60, 64, 69 };

    // Three clicks on the left 30 ms apart, each followed on the right 10 ms later: at 48000 Hz
    // samples 0, 1440, 2880 and 480, 1920, 3360 from start. The clamp keeps the right click inside
    // the part.
    void addImpulses (Signal& signal, int start, int length, double rate)
    {
        for (int click = 0; click < 3; ++click)
        {
            const auto at = start + (int) (click * 0.03 * rate);
            signal.audio.setSample (0, at, 0.9f);
            signal.audio.setSample (1, juce::jmin (start + length - 1, at + (int) (0.01 * rate)), -0.7f);
        }
    }

    void addNoise (Signal& signal, int start, int length)
    {
        // The fixed seed gives the same noise on every call.
        juce::Random random (1234);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                signal.audio.setSample (channel, start + i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
    }

    void addMelody (Signal& signal, int start, int length, double rate)
    {
        // A part of 5760 samples gives notes of 1440: 1080 sounding, then 360 silent, with the
        // note-off where the sine stops.
        const auto noteLength = length / (int) std::size (melodyNotes);

        for (int n = 0; n < (int) std::size (melodyNotes); ++n)
        {
            const auto noteStart = start + n * noteLength;
            const auto frequency = juce::MidiMessage::getMidiNoteInHertz (melodyNotes[n]);

            for (int i = 0; i < noteLength * 3 / 4; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    signal.audio.setSample (channel, noteStart + i,
                                            0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

            signal.midi.addEvent (juce::MidiMessage::noteOn (1, melodyNotes[n], (juce::uint8) 100), noteStart);
            signal.midi.addEvent (juce::MidiMessage::noteOff (1, melodyNotes[n]), noteStart + noteLength * 3 / 4);
        }
    }
}

std::string Signal::partAt (int sample) const
{
    std::string name;

    // Relies on ascending starts, as the last one not after the sample wins: at 48000 Hz sample
    // 6000 is past 0 and 5760 but not 11520, hence noise.
    for (auto& [start, partName] : parts)
        if (sample >= start)
            name = partName;

    return name;
}

Signal makeSignal (double rate)
{
    const auto part = (int) (partSeconds * rate);
    Signal signal;
    signal.audio.setSize (2, 3 * part);
    signal.audio.clear();
    signal.parts = { { 0, "impulses" }, { part, "noise" }, { 2 * part, "melody" } };
    addImpulses (signal, 0, part, rate);
    addNoise (signal, part, part);
    addMelody (signal, 2 * part, part, rate);
    return signal;
}

//==============================================================================
/** One side's output: its main output's channels, the whole signal long. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const Signal& signal, int blockSize, bool monoInput,
                                 RenderPlayHead& playHead)
{
    const auto length = signal.audio.getNumSamples();
    const auto numMainInputs = plugin.getChannelCountOfBus (true, 0);
    const auto numMainOutputs = plugin.getChannelCountOfBus (false, 0);
    juce::AudioBuffer<float> buffer (juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::AudioBuffer<float> output (juce::jmax (1, numMainOutputs), length);
    juce::MidiBuffer midi;
    juce::ScopedNoDenormals noDenormals;
    seedProcessRandom();

    for (int position = 0; position < length; position += blockSize)
    {
        const auto numSamples = juce::jmin (blockSize, length - position);
        // Processing is in place, so the previous block's output must go before new input arrives;
        // channels beyond the main input stay silent.
        buffer.clear();

        for (int channel = 0; channel < numMainInputs; ++channel)
            buffer.copyFrom (channel, 0, signal.audio, monoInput ? 0 : juce::jmin (channel, 1), position, numSamples);

        midi.clear();
        // Event times become relative to the block: a note at 12960 lies 160 samples into the
        // block at 12800.
        midi.addEvents (signal.midi, position, numSamples, -position);
        playHead.setPosition (position);

        // Refers to buffer's memory at the length in use, so the last block can be shorter: 17280
        // samples in blocks of 256 leave 128.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
        plugin.processBlock (block, midi);

        for (int channel = 0; channel < numMainOutputs; ++channel)
            output.copyFrom (channel, position, block, channel, 0, numSamples);
    }

    return output;
}

// Ties keep the first place found. With no difference sample stays -1, which describeWhere turns
// into a dash. The second buffer must be at least as long as the first.
Difference findLargestDifference (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& got)
{
    Difference difference;

    for (int channel = 0; channel < juce::jmin (expected.getNumChannels(), got.getNumChannels()); ++channel)
    {
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const auto a = expected.getSample (channel, i), b = got.getSample (channel, i);
            const auto bothNaN = std::isnan (a) && std::isnan (b);
            // NaN on both sides counts as equal. On one side it becomes infinite, as a NaN
            // difference would fail the comparison below and go unnoticed.
            const auto d = bothNaN ? 0.0 : std::isnan (a) != std::isnan (b) ? HUGE_VAL : std::abs ((double) a - (double) b);

            if (d > difference.largest || (std::isinf (d) && difference.sample < 0))
                difference = { d, i, channel };
        }
    }

    return difference;
}

std::string describeWhere (const Difference& difference, const Signal& signal)
{
    if (difference.sample < 0)
        return "-";

    return "sample " + std::to_string (difference.sample) + " (" + signal.partAt (difference.sample) + "), channel "
           + std::to_string (difference.channel);
}

} // namespace vst3host::compare
