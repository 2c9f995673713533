#pragma once

#include "DelayLine.h"
#include "Filters.h"
#include "Smoother.h"

#include <array>

namespace StandInDsp
{

/** A note length that a tempo-synced delay can take, in quarter notes. */
struct NoteValue
{
    const char* name;
    double quarterNotes;
};

/** The note lengths of the tempo sync, shortest first. */
inline constexpr std::array<NoteValue, 14> noteValues {{
    { "1/32",  0.125 },
    { "1/16T", 1.0 / 6.0 },
    { "1/16",  0.25 },
    { "1/8T",  1.0 / 3.0 },
    { "1/16.", 0.375 },
    { "1/8",   0.5 },
    { "1/4T",  2.0 / 3.0 },
    { "1/8.",  0.75 },
    { "1/4",   1.0 },
    { "1/2T",  4.0 / 3.0 },
    { "1/4.",  1.5 },
    { "1/2",   2.0 },
    { "1/2.",  3.0 },
    { "1/1",   4.0 }
}};

/** Settings of the delay, in the units a user thinks in. */
struct DelaySettings
{
    double delaySeconds = 0.35;
    float feedback = 0.35f;   ///< gain of each repeat, 0 to just below 1
    float mix = 0.3f;         ///< 0 dry only, 1 echoes only
    bool pingPong = false;    ///< repeats alternate between left and right
    float lowCutHz = 80.0f;   ///< high-pass corner applied to every repeat
};

/** A stereo feedback delay.

    Each repeat goes through a low cut before it is fed back, so the first echo is the
    input as it was and every later one is thinner than the one before, like a tape
    echo whose low end does not build up. Delay time changes glide rather than jump,
    which bends the pitch of the repeats instead of clicking.

    prepare() takes all memory; setSettings() and process() never allocate.
*/
class DelayEngine
{
public:
    static constexpr double maxDelaySeconds = 4.0;

    /** The rate assumed when prepare() is given none. */
    static constexpr double fallbackSampleRate = 44100.0;

    /** Length in seconds of a note value at a tempo, limited to what the delay holds. */
    static double syncedDelaySeconds (int noteIndex, double bpm) noexcept;

    /** Takes all memory for a rate; a rate of 0 or less means fallbackSampleRate. */
    void prepare (double sampleRate);
    void setSettings (const DelaySettings& newSettings) noexcept;

    /** Empties the lines and makes every glide start at its target. */
    void reset() noexcept;

    /** Ends every glide at its target at once, keeping what the lines hold: for
        settings that replace the old ones rather than move them, such as a restored
        session. */
    void jumpToSettings() noexcept;

    void process (float* left, float* right, int numSamples) noexcept;

private:
    void updateFilters() noexcept;
    void processStraight (float& left, float& right, double delay, float feedback) noexcept;
    void processPingPong (float& left, float& right, double delay, float feedback) noexcept;

    double sampleRate = 44100.0;
    DelaySettings settings;
    DelayLine lines[2];
    HighPass lowCuts[2];
    Smoother delaySamples, feedbackGain, wetAmount;
};

} // namespace StandInDsp
