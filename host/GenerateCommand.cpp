// vst3-host generate: a dry test signal made here rather than downloaded: clicks,
// whose echoes and tails stand out against silence, then a short melody, which shows
// what an effect does to notes.

#include "AudioFiles.h"
#include "Host.h"
#include "HostError.h"

#include <cmath>
#include <iterator>
#include <ostream>
#include <vector>

namespace vst3host
{

namespace
{
    constexpr int bitsPerSample = 24;
    constexpr int writeBlockSize = 4096;

    constexpr double clickSpacingSeconds = 0.5;
    constexpr float clickLevel = 0.9f;

    // A minor, up and back down. Each note sounds for part of its slot and leaves the
    // rest silent, so that what an effect adds after a note can be seen and heard.
    constexpr int melodyNotes[] { 69, 72, 76, 74, 79, 76, 72, 69 };
    constexpr int numNotes = (int) std::size (melodyNotes);
    constexpr double noteSoundingShare = 0.6;
    constexpr double noteFadeSeconds = 0.005;
    constexpr float noteLevel = 0.5f;

    /** The signal, sample by sample: in its first half a click (one sample at
        clickLevel) every clickSpacingSeconds from the start, in its second half the
        melody, each note an equal slot of it.
    */
    class TestSignal
    {
    public:
        TestSignal (double secondsToUse, double rate)
            : sampleRate (rate),
              length ((juce::int64) std::llround (secondsToUse * rate)),
              melodyStart (length / 2),
              noteSlot ((double) (length - melodyStart) / numNotes)
        {
        }

        juce::int64 getLength() const noexcept      { return length; }
        juce::int64 getMelodyStart() const noexcept { return melodyStart; }

        /** Where the clicks fall, in samples. */
        std::vector<juce::int64> getClickPositions() const
        {
            std::vector<juce::int64> positions;

            for (int k = 0;; ++k)
            {
                const auto position = (juce::int64) std::llround (k * clickSpacingSeconds * sampleRate);

                if (position >= melodyStart)
                    return positions;

                positions.push_back (position);
            }
        }

        void fill (juce::AudioBuffer<float>& block, juce::int64 start, int numSamples) const
        {
            auto* samples = block.getWritePointer (0);

            for (int i = 0; i < numSamples; ++i)
                samples[i] = noteAt (start + i);

            for (auto click : getClickPositions())
                if (click >= start && click < start + numSamples)
                    samples[click - start] = clickLevel;
        }

    private:
        float noteAt (juce::int64 position) const
        {
            const auto fromStart = (double) (position - melodyStart);

            if (fromStart < 0.0)
                return 0.0f;

            const auto note = juce::jmin ((int) (fromStart / noteSlot), numNotes - 1);
            const auto seconds = (fromStart - note * noteSlot) / sampleRate;
            const auto sounding = noteSoundingShare * noteSlot / sampleRate;

            if (seconds >= sounding)
                return 0.0f;

            // Soft edges, so that a note begins and ends without a click of its own.
            const auto fade = juce::jmin (noteFadeSeconds, sounding / 4.0);
            const auto gain = juce::jmin (1.0, seconds / fade, (sounding - seconds) / fade);
            const auto frequency = juce::MidiMessage::getMidiNoteInHertz (melodyNotes[note]);
            return (float) (noteLevel * gain * std::sin (juce::MathConstants<double>::twoPi * frequency * seconds));
        }

        const double sampleRate;
        const juce::int64 length, melodyStart;
        const double noteSlot;
    };

    void writeSignal (const TestSignal& signal, juce::AudioFormatWriter& writer)
    {
        juce::AudioBuffer<float> block (1, writeBlockSize);

        for (juce::int64 position = 0; position < signal.getLength(); position += writeBlockSize)
        {
            const auto numSamples = (int) juce::jmin ((juce::int64) writeBlockSize, signal.getLength() - position);
            signal.fill (block, position, numSamples);

            if (! writer.writeFromAudioSampleBuffer (block, 0, numSamples))
                throw HostError (exitFile, "cannot write the test signal");
        }
    }
}

//==============================================================================
static int run (const CommandLine& commandLine, Output output)
{
    const auto& outputPath = commandLine.getArgument (0);
    const auto seconds = commandLine.getNumber ("--seconds");
    const auto sampleRate = commandLine.getNumber ("--sample-rate");

    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);
    auto format = findFormatForWriting (outputFile);

    if (! outputFile.getParentDirectory().isDirectory())
        throw HostError (exitFile, "cannot write " + outputPath + ": its folder does not exist");

    const TestSignal signal (seconds, sampleRate);
    juce::TemporaryFile temporary (outputFile);

    {
        auto writer = createAudioWriter (*format, temporary.getFile().createOutputStream(), sampleRate, 1,
                                         bitsPerSample, bitsPerSample);
        writeSignal (signal, *writer);
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        throw HostError (exitFile, "cannot write " + outputPath);

    const auto clicks = signal.getClickPositions();
    output.out << "Generated " << outputPath << ": " << signal.getLength() << " samples ("
               << (double) signal.getLength() / sampleRate << " s) at " << sampleRate << " Hz, mono, "
               << bitsPerSample << " bits: " << clicks.size() << " click" << (clicks.size() == 1 ? "" : "s")
               << " (one every " << clickSpacingSeconds << " s from 0 s), then " << numNotes << " notes from "
               << (double) signal.getMelodyStart() / sampleRate << " s\n";
    return exitOk;
}

Command makeGenerateCommand()
{
    return { "generate",
             { Argument::named ("OUT.wav") },
             { Option::number ("--seconds", "S", 0.5, 600.0, "length of the signal in seconds").withDefault (4.0),
               Option::number ("--sample-rate", "R", 8000.0, 384000.0, "its sample rate in Hz").withDefault (48000.0) },
             "Writes a dry mono test signal, made here, as 24-bit WAV, AIFF or FLAC (by the extension). Its first "
             "half holds a click (one sample at 0.9) every half second from 0 s, silent between; its second half "
             "a melody of eight sine notes at 0.5, one per eighth of it, each sounding for 60% of its share and "
             "silent for the rest.",
             run };
}

} // namespace vst3host
