#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace korvel
{

// Single-producer (audio thread), single-consumer (editor) sample ring that never overwrites
// unread samples: what does not fit is dropped.
class AnalyzerRing
{
public:
    static constexpr int32_t capacity = 32768;

    int32_t freeSpace() const noexcept
    {
        const int32_t w = writeIndex.load (std::memory_order_relaxed);
        const int32_t r = readIndex.load (std::memory_order_acquire);
        return r - w - 1 + (w >= r ? capacity : 0);
    }

    int32_t available() const noexcept
    {
        const int32_t w = writeIndex.load (std::memory_order_acquire);
        const int32_t r = readIndex.load (std::memory_order_relaxed);
        return w - r + (w < r ? capacity : 0);
    }

    // Producer: writes sampleAt(0 .. m-1) for m = min(free, n); returns m.
    template <class SampleAt>
    int32_t write (int32_t n, SampleAt&& sampleAt) noexcept
    {
        const int32_t m = std::min (freeSpace(), n);
        int32_t w = writeIndex.load (std::memory_order_relaxed);
        for (int32_t i = 0; i < m; ++i)
        {
            data[(size_t) w] = sampleAt (i);
            if (++w == capacity)
                w = 0;
        }
        writeIndex.exchange (w, std::memory_order_acq_rel);
        return m;
    }

    // Consumer: copies up to maxCount samples in order; returns the count.
    int32_t read (float* destination, int32_t maxCount) noexcept
    {
        const int32_t m = std::min (available(), maxCount);
        int32_t r = readIndex.load (std::memory_order_relaxed);
        for (int32_t i = 0; i < m; ++i)
        {
            destination[i] = data[(size_t) r];
            if (++r == capacity)
                r = 0;
        }
        readIndex.store (r, std::memory_order_release);
        return m;
    }

private:
    std::array<float, capacity> data {};
    std::atomic<int32_t> writeIndex { 0 };
    std::atomic<int32_t> readIndex { 0 };
};

} // namespace korvel
