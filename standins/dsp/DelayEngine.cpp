#include "DelayEngine.h"

#include <algorithm>

namespace StandInDsp
{

double DelayEngine::syncedDelaySeconds (int noteIndex, double bpm) noexcept
{
    const auto index = std::clamp (noteIndex, 0, (int) noteValues.size() - 1);
    const auto safeBpm = std::max (bpm, 1.0);
    return std::min (noteValues[(size_t) index].quarterNotes * 60.0 / safeBpm, maxDelaySeconds);
}

void DelayEngine::prepare (double newSampleRate)
{
    // Some hosts prepare a plug-in before they know their rate, with a rate of 0.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;

    for (auto& line : lines)
        line.setMaximumDelay ((int) std::ceil (maxDelaySeconds * sampleRate));

    // The delay time glides slowly enough to sound like a tape speed change; feedback
    // and mix follow quickly, just enough to hide the steps of automation.
    delaySamples.setTimeConstant (sampleRate, 0.08);
    feedbackGain.setTimeConstant (sampleRate, 0.01);
    wetAmount.setTimeConstant (sampleRate, 0.01);

    setSettings (settings);
    reset();
}

void DelayEngine::setSettings (const DelaySettings& newSettings) noexcept
{
    const auto cutoffChanged = newSettings.lowCutHz != settings.lowCutHz;
    settings = newSettings;

    const auto seconds = std::clamp (settings.delaySeconds, 1.0 / sampleRate, maxDelaySeconds);
    delaySamples.setTarget (seconds * sampleRate);
    feedbackGain.setTarget (std::clamp (settings.feedback, 0.0f, 0.99f));
    wetAmount.setTarget (std::clamp (settings.mix, 0.0f, 1.0f));

    if (cutoffChanged)
        updateFilters();
}

void DelayEngine::reset() noexcept
{
    for (auto& line : lines)
        line.clear();

    updateFilters();

    for (auto& filter : lowCuts)
        filter.reset();

    jumpToSettings();
}

void DelayEngine::jumpToSettings() noexcept
{
    delaySamples.snapToTarget();
    feedbackGain.snapToTarget();
    wetAmount.snapToTarget();
}

void DelayEngine::updateFilters() noexcept
{
    for (auto& filter : lowCuts)
        filter.setCutoff (sampleRate, settings.lowCutHz);
}

void DelayEngine::process (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto delay = delaySamples.next();
        const auto feedback = (float) feedbackGain.next();
        const auto wet = (float) wetAmount.next();

        auto echoLeft = left[i], echoRight = right[i];

        if (settings.pingPong)
            processPingPong (echoLeft, echoRight, delay, feedback);
        else
            processStraight (echoLeft, echoRight, delay, feedback);

        left[i]  += wet * (echoLeft  - left[i]);
        right[i] += wet * (echoRight - right[i]);
    }
}

// Each channel repeats itself. On entry the arguments hold the input, on return the echo.
void DelayEngine::processStraight (float& left, float& right, double delay, float feedback) noexcept
{
    const auto echoLeft  = lines[0].read (delay);
    const auto echoRight = lines[1].read (delay);

    lines[0].write (left  + feedback * lowCuts[0].process (echoLeft));
    lines[1].write (right + feedback * lowCuts[1].process (echoRight));

    left = echoLeft;
    right = echoRight;
}

// Both inputs enter on the left; every repeat crosses to the other side, so the first
// echo comes from the left, the second from the right, and so on.
void DelayEngine::processPingPong (float& left, float& right, double delay, float feedback) noexcept
{
    const auto echoLeft  = lines[0].read (delay);
    const auto echoRight = lines[1].read (delay);

    lines[0].write (0.5f * (left + right) + feedback * lowCuts[1].process (echoRight));
    lines[1].write (feedback * lowCuts[0].process (echoLeft));

    left = echoLeft;
    right = echoRight;
}

} // namespace StandInDsp
