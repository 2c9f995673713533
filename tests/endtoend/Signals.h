#pragma once

#include <vector>

namespace endtoend
{

/** The largest magnitude of samples [from, to), within the samples there are. */
float peakOf (const std::vector<float>& samples, int from, int to);

/** The RMS level of samples [from, to) in dB (-200 for silence). */
double rmsDecibels (const std::vector<float>& samples, int from, int to);

struct Echo
{
    int position;
    float level;
};

/** The loudest sample within half a delay time of each place where an echo of an
    impulse is due, 1 to count delay times after it.
*/
std::vector<Echo> findEchoes (const std::vector<float>& samples, int impulse, int delay, int count);

} // namespace endtoend
