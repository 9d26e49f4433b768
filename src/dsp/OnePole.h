#pragma once

/** The one-pole glide behind the units' smoothed values: each step moves a value the same fraction
    of the way to its target.
*/
namespace OnePole
{
/** One step of the glide. */
inline float next (float current, float target, float fraction) noexcept
{
    return current + (target - current) * fraction;
}

/** Whether the glide has reached its fixed point: a step leaves the value unchanged, and so will
    every further step while the target holds, so a block can use the value without the recurrence.
*/
inline bool isSettled (float current, float target, float fraction) noexcept
{
    return next (current, target, fraction) == current;
}
} // namespace OnePole
