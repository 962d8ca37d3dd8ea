#pragma once

namespace korvel
{

// The external key signal that goes with one process() call: one line per channel of the call
// (the second null for a mono call or a mono key), or none at all when the host gives no key.
struct KeyInput
{
    const float* first = nullptr;
    const float* second = nullptr;

    bool given() const noexcept { return first != nullptr; }

    // The line that keys channel 0 or 1; a mono key keys both.
    const float* channel (int index) const noexcept { return index == 1 && second != nullptr ? second : first; }

    // The same key from `samples` further on.
    KeyInput from (int samples) const noexcept
    {
        return { first != nullptr ? first + samples : nullptr, second != nullptr ? second + samples : nullptr };
    }

    // Channel 0's or 1's line alone, for a mono call.
    KeyInput only (int index) const noexcept { return { channel (index), nullptr }; }
};

} // namespace korvel
