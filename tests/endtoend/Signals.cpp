#include "Signals.h"

#include <algorithm>
#include <cmath>

namespace endtoend
{

float peakOf (const std::vector<float>& samples, int from, int to)
{
    float peak = 0.0f;

    for (int i = std::max (0, from); i < std::min (to, (int) samples.size()); ++i)
        peak = std::max (peak, std::abs (samples[(size_t) i]));

    return peak;
}

double rmsDecibels (const std::vector<float>& samples, int from, int to)
{
    double sum = 0.0;

    for (int i = from; i < to; ++i)
        sum += (double) samples[(size_t) i] * samples[(size_t) i];

    const auto rms = std::sqrt (sum / std::max (1, to - from));
    return rms > 0.0 ? 20.0 * std::log10 (rms) : -200.0;
}

std::vector<Echo> findEchoes (const std::vector<float>& samples, int impulse, int delay, int count)
{
    std::vector<Echo> echoes;

    for (int k = 1; k <= count; ++k)
    {
        const auto due = impulse + k * delay;
        Echo loudest { -1, 0.0f };

        for (int i = due - delay / 2; i < std::min ((int) samples.size(), due + delay / 2); ++i)
            if (std::abs (samples[(size_t) i]) > loudest.level)
                loudest = { i, std::abs (samples[(size_t) i]) };

        echoes.push_back (loudest);
    }

    return echoes;
}

} // namespace endtoend
