#pragma once

#include <algorithm>
#include <vector>

namespace korvel
{

// Fixed integer delay; a delay of 0 is a plain copy.
class DelayLine
{
public:
    // Allocates: call off the audio thread.
    void setDelay (int samples)
    {
        delay = std::max (0, samples);
        ring.assign ((size_t) delay + 1, 0.0f);
        writeIndex = 0;
    }

    int getDelay() const noexcept { return delay; }

    void clear() noexcept
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        writeIndex = 0;
    }

    // out may equal in.
    void process (const float* in, float* out, int count) noexcept
    {
        if (delay == 0)
        {
            if (out != in)
                std::copy (in, in + count, out);
            return;
        }
        for (int i = 0; i < count; ++i)
        {
            const float x = in[i];
            out[i] = ring[(size_t) writeIndex];
            ring[(size_t) writeIndex] = x;
            if (++writeIndex >= delay)
                writeIndex = 0;
        }
    }

private:
    std::vector<float> ring;
    int delay = 0;
    int writeIndex = 0;
};

} // namespace korvel
