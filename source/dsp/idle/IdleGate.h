#pragma once

#include "dsp/idle/StateSnapshot.h"

#include <cstddef>

namespace korvel
{

// Decides when an instance may stop computing. A processed block that was silent throughout (its
// input, output and checked taps all +0.0) and left every byte of state as the block before left
// it shows the state to be a fixed point: another silent block of the same shape and settings
// would do exactly the same again. So skipping such blocks, and writing their silence, gives what
// processing every block gives, until anything else arrives.
class IdleGate
{
public:
    // Allocates: call off the audio thread.
    void allocate (std::size_t stateBytes)
    {
        snapshot.allocate (stateBytes);
        wake();
    }

    // Anything that could make the next block differ ends idling and the proof so far.
    void wake() noexcept
    {
        idle = false;
        copyComplete = false;
        snapshot.forget();
    }

    bool isIdle() const noexcept { return idle; }

    // Whether a silent block of this shape may be skipped (the caller checks settings and resets).
    bool maySkip (int numSamples, int numChannels, bool bypass) const noexcept
    {
        return idle && shape == Shape { numSamples, numChannels, bypass };
    }

    // After each processed block; `visit` lists the state regions. Idle after two blocks at least:
    // one to store the state, one to find it unchanged.
    template <class Visit>
    void afterBlock (bool silent, int numSamples, int numChannels, bool bypass, Visit&& visit) noexcept
    {
        const Shape now { numSamples, numChannels, bypass };
        if (! silent)
        {
            wake();
            return;
        }
        idle = false;
        if (! (now == shape))
        {
            snapshot.forget();
            copyComplete = false;
        }
        shape = now;
        if (copyComplete)
        {
            idle = snapshot.storeAndCompare (visit);
            copyComplete = idle;
            return;
        }
        // While the piece that differed last still moves, a full comparison cannot succeed.
        if (snapshot.watchedPieceMoved (visit))
            return;
        snapshot.storeAndCompare (visit);
        copyComplete = true;
    }

private:
    struct Shape
    {
        int numSamples = 0;
        int numChannels = 0;
        bool bypass = false;
        bool operator== (const Shape& o) const noexcept
        {
            return numSamples == o.numSamples && numChannels == o.numChannels && bypass == o.bypass;
        }
    };

    StateSnapshot snapshot;
    Shape shape;
    bool idle = false;
    bool copyComplete = false; // the snapshot holds the whole state after the last block
};

} // namespace korvel
