#include "ReverbEngine.h"

#include <algorithm>
#include <cmath>

namespace StandInDsp
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Line lengths of the largest room. Their ratios share no simple fraction, so
    // the lines' echoes never pile up on one another into a metallic ring.
    constexpr double lineLengthsMs[ReverbEngine::numLines] { 31.7, 37.3, 41.3, 47.9, 53.3, 59.1, 67.9, 73.7 };

    // Where each channel's input enters the network and with which sign. Left feeds the
    // even lines, right the odd ones.
    constexpr float inputSigns[ReverbEngine::numLines] { 1, 1, -1, -1, 1, 1, -1, -1 };

    // Two orthogonal sign patterns, so that the two outputs are uncorrelated.
    constexpr float leftTaps[ReverbEngine::numLines]  { 1, -1, 1, -1, 1, -1, 1, -1 };
    constexpr float rightTaps[ReverbEngine::numLines] { 1, 1, -1, -1, 1, 1, -1, -1 };

    constexpr double leftDiffusionMs[4]  { 4.77, 3.59, 12.73, 9.31 };
    constexpr double rightDiffusionMs[4] { 4.97, 3.71, 12.37, 9.67 };
    constexpr float diffusion = 0.6f;

    // Keeps the reverb of a full mix at about the level of the dry signal.
    constexpr float outputLevel = 0.25f;

    double lengthScale (float size) noexcept    { return 0.4 + 0.6 * std::clamp (size, 0.0f, 1.0f); }
}

double ReverbEngine::decaySeconds (float size) noexcept
{
    // 0.3 s for the smallest room up to 9 s for the largest, evenly spaced in ratio.
    return 0.3 * std::pow (30.0, (double) std::clamp (size, 0.0f, 1.0f));
}

double ReverbEngine::getTailSeconds() const noexcept
{
    return std::clamp (settings.preDelaySeconds, 0.0, maxPreDelaySeconds) + decaySeconds (settings.size);
}

//==============================================================================
void ReverbEngine::Diffuser::prepare (double rate, const double (&delaysMs)[4])
{
    for (int i = 0; i < 4; ++i)
    {
        lengths[i] = (int) std::lround (delaysMs[i] * 0.001 * rate);
        lines[i].setMaximumDelay (lengths[i]);
    }
}

void ReverbEngine::Diffuser::clear()
{
    for (auto& line : lines)
        line.clear();
}

// Four Schroeder all-passes in series: they spread a click into a short burst while
// leaving the spectrum flat.
float ReverbEngine::Diffuser::process (float x) noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        const auto delayed = lines[i].read (lengths[i]);
        const auto w = x + diffusion * delayed;
        lines[i].write (w);
        x = delayed - diffusion * w;
    }

    return x;
}

//==============================================================================
void ReverbEngine::prepare (double newSampleRate)
{
    // Some hosts prepare a plug-in before they know their rate, with a rate of 0.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;

    for (auto& line : preDelayLines)
        line.setMaximumDelay ((int) std::ceil (maxPreDelaySeconds * sampleRate) + 1);

    diffusers[0].prepare (sampleRate, leftDiffusionMs);
    diffusers[1].prepare (sampleRate, rightDiffusionMs);

    for (int i = 0; i < numLines; ++i)
    {
        lines[i].setMaximumDelay ((int) std::ceil (lineLengthsMs[i] * 0.001 * sampleRate) + 1);

        // A size change glides the room's dimensions rather than jumping them, which
        // would tear the sound.
        lineLengths[i].setTimeConstant (sampleRate, 0.15);
    }

    preDelaySamples.setTimeConstant (sampleRate, 0.05);
    wetAmount.setTimeConstant (sampleRate, 0.01);
    widthAmount.setTimeConstant (sampleRate, 0.01);
    inputGain.setTimeConstant (sampleRate, 0.02);

    updateTargets();
    reset();
}

void ReverbEngine::setSettings (const ReverbSettings& newSettings) noexcept
{
    settings = newSettings;
    updateTargets();
}

void ReverbEngine::reset() noexcept
{
    for (auto& line : preDelayLines)
        line.clear();

    for (auto& diffuser : diffusers)
        diffuser.clear();

    for (auto& line : lines)
        line.clear();

    for (auto& filter : dampingFilters)
        filter.reset();

    jumpToSettings();
}

void ReverbEngine::jumpToSettings() noexcept
{
    for (auto& length : lineLengths)
        length.snapToTarget();

    preDelaySamples.snapToTarget();
    wetAmount.snapToTarget();
    widthAmount.snapToTarget();
    inputGain.snapToTarget();
    updateLoopGains();
}

void ReverbEngine::updateTargets() noexcept
{
    const auto scale = lengthScale (settings.size);

    // Whole samples: a settled line then reads without interpolation, which would
    // otherwise dull the highs a little on every pass.
    for (int i = 0; i < numLines; ++i)
        lineLengths[i].setTarget (std::round (lineLengthsMs[i] * 0.001 * sampleRate * scale));

    const auto preDelay = std::clamp (settings.preDelaySeconds, 0.0, maxPreDelaySeconds);
    preDelaySamples.setTarget (std::max (1.0, preDelay * sampleRate));
    wetAmount.setTarget (std::clamp (settings.mix, 0.0f, 1.0f));
    widthAmount.setTarget (std::clamp (settings.width, 0.0f, 1.0f));
    inputGain.setTarget (settings.freeze ? 0.0 : 1.0);

    // Damping moves the corner of the lines' low-pass from 20 kHz down to 1 kHz. A
    // frozen reverb must lose nothing, so it is neither damped nor attenuated.
    const auto cornerHz = 20000.0 * std::pow (0.05, (double) std::clamp (settings.damping, 0.0f, 1.0f));
    const auto pole = settings.freeze ? 0.0f : (float) std::exp (-2.0 * pi * cornerHz / sampleRate);

    for (auto& filter : dampingFilters)
        filter.setPole (pole);
}

// Attenuation per pass through each line: a line of L samples must lose 60 dB over
// the decay time, which is -60 L / (decay * rate) dB per pass.
void ReverbEngine::updateLoopGains() noexcept
{
    const auto decaySamples = decaySeconds (settings.size) * sampleRate;

    for (int i = 0; i < numLines; ++i)
        loopGains[(size_t) i] = settings.freeze ? 1.0f
                                                : (float) std::pow (10.0, -3.0 * lineLengths[i].getCurrent() / decaySamples);
}

void ReverbEngine::runNetwork (float inLeft, float inRight, float& wetLeft, float& wetRight) noexcept
{
    float outputs[numLines];
    float sum = 0.0f;

    for (int i = 0; i < numLines; ++i)
    {
        const auto delayed = lines[i].read (lineLengths[i].next());
        outputs[i] = loopGains[(size_t) i] * dampingFilters[i].process (delayed);
        sum += outputs[i];
    }

    // Householder feedback: every line gets its own output minus a quarter of the sum
    // of all. The matrix is orthogonal, so the loop keeps energy and only the gains
    // above take it away.
    const auto householder = sum * (2.0f / (float) numLines);
    wetLeft = wetRight = 0.0f;

    for (int i = 0; i < numLines; ++i)
    {
        const auto input = inputSigns[i] * ((i % 2) == 0 ? inLeft : inRight);
        lines[i].write (outputs[i] - householder + input);

        wetLeft  += leftTaps[i]  * outputs[i];
        wetRight += rightTaps[i] * outputs[i];
    }
}

void ReverbEngine::process (float* left, float* right, int numSamples) noexcept
{
    // Gains follow the gliding line lengths once a block, which is fine enough: the
    // glide takes many blocks.
    updateLoopGains();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto preDelay = preDelaySamples.next();
        const auto gain = (float) inputGain.next();

        const auto delayedLeft  = preDelayLines[0].read (preDelay);
        const auto delayedRight = preDelayLines[1].read (preDelay);
        preDelayLines[0].write (left[i]);
        preDelayLines[1].write (right[i]);

        float wetLeft, wetRight;
        runNetwork (gain * diffusers[0].process (delayedLeft),
                    gain * diffusers[1].process (delayedRight),
                    wetLeft, wetRight);

        // Width narrows the side signal of the reverb, never the dry sound.
        const auto mid  = 0.5f * (wetLeft + wetRight);
        const auto side = 0.5f * (wetLeft - wetRight) * (float) widthAmount.next();
        const auto wet = (float) wetAmount.next();

        left[i]  += wet * (outputLevel * (mid + side) - left[i]);
        right[i] += wet * (outputLevel * (mid - side) - right[i]);
    }
}

} // namespace StandInDsp
