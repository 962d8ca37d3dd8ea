#pragma once

namespace korvel
{

// Host rates fall into three bands (44.1/48, 88.2/96, 176.4/192 kHz and the rates between); the
// control tick, the oversampling factors and the transform lengths are chosen per band.
enum class RateBand
{
    single,    // up to 50 kHz
    doubled,   // up to 100 kHz
    quadrupled // above
};

inline constexpr RateBand rateBandOf (double fs) noexcept
{
    return fs <= 50000.0 ? RateBand::single : (fs <= 100000.0 ? RateBand::doubled : RateBand::quadrupled);
}

// One value per band.
template <class T>
constexpr T perRateBand (double fs, T single, T doubled, T quadrupled) noexcept
{
    switch (rateBandOf (fs))
    {
        case RateBand::single: return single;
        case RateBand::doubled: return doubled;
        default: return quadrupled;
    }
}

} // namespace korvel
