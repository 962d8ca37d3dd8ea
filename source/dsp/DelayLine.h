#pragma once

#include "dsp/idle/StateRegions.h"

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
        // In runs up to the ring's end, so that the swap loop has no wrap inside it and vectorises.
        for (int done = 0; done < count;)
        {
            const int n = std::min (count - done, delay - writeIndex);
            float* const slots = ring.data() + writeIndex;
            for (int i = 0; i < n; ++i)
            {
                const float x = in[done + i];
                out[done + i] = slots[i];
                slots[i] = x;
            }
            writeIndex += n;
            if (writeIndex >= delay)
                writeIndex = 0;
            done += n;
        }
    }

    // Every state byte for the settledness check.
    template <class Region>
    void visitState (Region& region) const
    {
        region (&delay, sizeof (delay));
        stateregions::buffer (region, ring);
        stateregions::ringPosition (region, writeIndex, ring);
    }

    // Where process() would leave the write position after `count` samples (its only effect on a
    // ring of silence fed silence).
    void skipSilence (int count) noexcept
    {
        if (delay > 0)
            writeIndex = (int) ((writeIndex + (long long) count) % delay);
    }

private:
    std::vector<float> ring;
    int delay = 0;
    int writeIndex = 0;
};

} // namespace korvel
