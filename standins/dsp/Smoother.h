#pragma once

#include <cmath>

namespace StandInDsp
{

/** Glides a control value towards its target with a one-pole curve, so that a
    parameter change never steps the signal (which would click). */
class Smoother
{
public:
    /** Sets how long the glide takes to cover about two thirds of a change. */
    void setTimeConstant (double sampleRate, double seconds)
    {
        coefficient = seconds > 0.0 ? 1.0 - std::exp (-1.0 / (seconds * sampleRate)) : 1.0;
    }

    void setTarget (double newTarget) noexcept     { target = newTarget; }
    void snapToTarget() noexcept                    { current = target; }
    double getTarget() const noexcept               { return target; }
    double getCurrent() const noexcept              { return current; }

    double next() noexcept
    {
        current += coefficient * (target - current);

        // Land exactly on the target, so that a settled delay reads whole samples.
        if (std::abs (target - current) < 1.0e-6)
            current = target;

        return current;
    }

private:
    double coefficient = 1.0, current = 0.0, target = 0.0;
};

} // namespace StandInDsp
