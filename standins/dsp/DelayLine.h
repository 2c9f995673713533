#pragma once

#include <cmath>
#include <vector>

namespace StandInDsp
{

/** A circular buffer read at a fractional distance behind its write position.

    All memory is taken in setMaximumDelay(), so reading and writing never allocate.
*/
class DelayLine
{
public:
    /** Makes room for delays of up to maxDelaySamples and clears the line. */
    void setMaximumDelay (int maxDelaySamples)
    {
        // One extra sample so that the longest delay can still interpolate.
        buffer.assign ((size_t) maxDelaySamples + 2, 0.0f);
        writeIndex = 0;
    }

    void clear()
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    }

    /** The sample written delaySamples writes ago, linearly interpolated. A delay of
        1 is the most recent sample written. */
    float read (double delaySamples) const noexcept
    {
        const auto size = (int) buffer.size();
        const auto clamped = std::fmin (std::fmax (delaySamples, 1.0), (double) (size - 2));
        const auto whole = (int) clamped;
        const auto fraction = (float) (clamped - whole);

        const auto newer = buffer[(size_t) wrap (writeIndex - whole, size)];
        const auto older = buffer[(size_t) wrap (writeIndex - whole - 1, size)];
        return newer + fraction * (older - newer);
    }

    void write (float sample) noexcept
    {
        buffer[(size_t) writeIndex] = sample;
        writeIndex = wrap (writeIndex + 1, (int) buffer.size());
    }

private:
    static int wrap (int index, int size) noexcept
    {
        return index < 0 ? index + size : (index >= size ? index - size : index);
    }

    std::vector<float> buffer { 0.0f, 0.0f };
    int writeIndex = 0;
};

} // namespace StandInDsp
