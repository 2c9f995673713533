#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace vst3host
{

/** The transport of a bounce: playing from the start at a fixed tempo in 4/4, at the
    position the host sets before each block.
*/
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    RenderPlayHead (double rate, double bpmToUse) : sampleRate (rate), bpm (bpmToUse) {}

    void setPosition (juce::int64 samples) noexcept     { position = samples; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto seconds = (double) position / sampleRate;
        const auto ppq = seconds * bpm / 60.0;

        PositionInfo info;
        info.setTimeInSamples (position);
        info.setTimeInSeconds (seconds);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        info.setIsPlaying (true);
        return info;
    }

private:
    const double sampleRate, bpm;
    juce::int64 position = 0;
};

} // namespace vst3host
