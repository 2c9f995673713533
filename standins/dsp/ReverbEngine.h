#pragma once

#include "DelayLine.h"
#include "Filters.h"
#include "Smoother.h"

#include <array>

namespace StandInDsp
{

/** Settings of the reverb, in the units a user thinks in. */
struct ReverbSettings
{
    float size = 0.5f;              ///< 0 small room to 1 large hall: room dimensions and decay
    float damping = 0.4f;           ///< 0 bright to 1 dark: how much faster the highs die away
    float width = 1.0f;             ///< 0 mono to 1 full stereo spread of the reverb
    float mix = 0.3f;               ///< 0 dry only, 1 reverb only
    double preDelaySeconds = 0.02;  ///< gap between the direct sound and the reverb
    bool freeze = false;            ///< holds the current reverb forever and lets no new input in
};

/** A stereo reverb: a feedback delay network of eight lines.

    Each channel's input is smeared by a short chain of all-pass filters and fed into
    four of the lines; a Householder matrix mixes the lines' outputs back into all of
    them, which builds echo density quickly without colouring the sound. Every line is
    attenuated in proportion to its length, so that all of them fall by 60 dB in the
    decay time that the size sets, and a low-pass in every line makes the highs fall
    faster as damping rises.

    prepare() takes all memory; setSettings() and process() never allocate.
*/
class ReverbEngine
{
public:
    static constexpr int numLines = 8;
    static constexpr double maxPreDelaySeconds = 0.25;

    /** The rate assumed when prepare() is given none. */
    static constexpr double fallbackSampleRate = 44100.0;

    /** Time for the reverb to fall by 60 dB at a size, without damping. */
    static double decaySeconds (float size) noexcept;

    /** How long the output goes on after the input stops: pre-delay plus decay. */
    double getTailSeconds() const noexcept;

    /** Takes all memory for a rate; a rate of 0 or less means fallbackSampleRate. */
    void prepare (double sampleRate);
    void setSettings (const ReverbSettings& newSettings) noexcept;

    /** Empties every line and makes every glide start at its target. */
    void reset() noexcept;

    /** Ends every glide at its target at once, keeping what the lines hold: for
        settings that replace the old ones rather than move them, such as a restored
        session. */
    void jumpToSettings() noexcept;

    void process (float* left, float* right, int numSamples) noexcept;

private:
    struct Diffuser
    {
        void prepare (double rate, const double (&delaysMs)[4]);
        void clear();
        float process (float x) noexcept;

        DelayLine lines[4];
        int lengths[4] {};
    };

    void updateTargets() noexcept;
    void updateLoopGains() noexcept;
    void runNetwork (float inLeft, float inRight, float& wetLeft, float& wetRight) noexcept;

    double sampleRate = 44100.0;
    ReverbSettings settings;

    DelayLine preDelayLines[2];
    Diffuser diffusers[2];
    DelayLine lines[numLines];
    OnePoleLowPass dampingFilters[numLines];
    Smoother lineLengths[numLines];
    std::array<float, numLines> loopGains {};

    Smoother preDelaySamples, wetAmount, widthAmount, inputGain;
};

} // namespace StandInDsp
