#include "dsp/DelayLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel
{
namespace
{

// Blocks shorter and longer than the ring, ending on and across its wrap, in place and apart:
// every sample comes out exactly `delay` samples later.
TEST (DelayLine, DelaysEverySampleByItsLength)
{
    for (int delay : { 0, 1, 7, 64 })
    {
        for (bool inPlace : { false, true })
        {
            DelayLine line;
            line.setDelay (delay);
            const int blocks[] { 1, 5, 64, 3, 200, 7, 64, 1 };
            std::vector<float> in, out;
            float next = 0.0f;
            for (int block : blocks)
            {
                std::vector<float> x ((size_t) block), y ((size_t) block);
                for (auto& v : x)
                    v = ++next;
                in.insert (in.end(), x.begin(), x.end());
                if (inPlace)
                {
                    line.process (x.data(), x.data(), block);
                    y = x;
                }
                else
                {
                    line.process (x.data(), y.data(), block);
                }
                out.insert (out.end(), y.begin(), y.end());
            }
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ (out[i], i < (std::size_t) delay ? 0.0f : in[i - (std::size_t) delay])
                    << "delay " << delay << (inPlace ? " in place" : "") << " at " << i;
        }
    }
}

} // namespace
} // namespace korvel
