#pragma once

#include <cmath>

namespace StandInDsp
{

/** Second-order Butterworth high-pass (12 dB per octave). Its gain never exceeds 1,
    so it can sit inside a feedback loop without making the loop unstable. */
class HighPass
{
public:
    void setCutoff (double sampleRate, double cutoffHz)
    {
        const auto pi = 3.14159265358979323846;
        const auto w0 = 2.0 * pi * std::fmin (cutoffHz, 0.45 * sampleRate) / sampleRate;
        const auto alpha = std::sin (w0) / (2.0 * std::sqrt (0.5));
        const auto cosW0 = std::cos (w0);
        const auto a0 = 1.0 + alpha;

        b0 = (float) ((1.0 + cosW0) / 2.0 / a0);
        b1 = (float) (-(1.0 + cosW0) / a0);
        b2 = b0;
        a1 = (float) (-2.0 * cosW0 / a0);
        a2 = (float) ((1.0 - alpha) / a0);
    }

    void reset() noexcept   { s1 = s2 = 0.0f; }

    float process (float x) noexcept
    {
        // Transposed direct form II: two state values, good behaviour in float.
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

private:
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};

/** One-pole low-pass: y += (1 - pole) (x - y). A pole of 0 passes the signal untouched. */
class OnePoleLowPass
{
public:
    void setPole (float newPole) noexcept   { pole = newPole; }
    void reset() noexcept                   { state = 0.0f; }

    float process (float x) noexcept
    {
        state = x + pole * (state - x);
        return state;
    }

private:
    float pole = 0.0f, state = 0.0f;
};

} // namespace StandInDsp
