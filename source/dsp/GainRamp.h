#pragma once

namespace korvel
{

// Linear gain glide that lands exactly on its target.
struct GainRamp
{
    double current = 1.0;
    double target = 1.0;
    double step = 0.0;
    int remaining = 0;

    void snapTo (double value) noexcept
    {
        current = target = value;
        step = 0.0;
        remaining = 0;
    }

    void glideTo (double value, int length) noexcept
    {
        if (value == target)
            return;
        target = value;
        remaining = length;
        step = (target - current) / (double) length;
    }

    bool isRunning() const noexcept { return remaining > 0; }

    // Advances count samples at once; lands exactly on the target when the ramp ends.
    void skip (int count) noexcept
    {
        if (remaining <= 0)
            return;
        if (count >= remaining)
        {
            current = target;
            remaining = 0;
            return;
        }
        current += step * count;
        remaining -= count;
    }

    double next() noexcept
    {
        if (remaining > 0)
        {
            current += step;
            if (--remaining == 0)
                current = target;
        }
        return current;
    }
};

} // namespace korvel
