#pragma once

#include <cstdint>

namespace korvel
{

// Knob positions of one compressor (all 0..1) and its ratio.
struct FetCoreSettings
{
    double input = 0.199982;
    double output = 0.625916;
    double attack = 0.5;
    double release = 0.665955;
    int32_t ratio = 0; // 0..4: 4:1, 8:1, 12:1, 20:1, ALL

    // Limits only the returned value, so 7 reads as 4 and -1 as 0. The stored ratio stays raw, and
    // 5 and 9 still compare as different settings.
    int32_t clampedRatio() const noexcept { return ratio < 0 ? 0 : (ratio > 4 ? 4 : ratio); }

    bool operator== (const FetCoreSettings&) const = default;
};

// Link, dry/wet and key-path settings of one compressor unit.
struct FetKeySettings
{
    bool link = true;
    double mix = 1.0;   // 0..1
    double scfHz = 0.0; // sidechain high-pass, 0 = off
    bool punch = false;
    bool externalKey = false;
    bool hf = false;     // HF make-up
    int32_t hpSlope = 6; // dB/oct: 6, 12, 24
    bool lsOn = false;
    bool blOn = false;
    bool hsOn = false;
    bool lpOn = false;
    double lsHz = 100.0;
    double blHz = 1000.0;
    double hsHz = 5000.0;
    double lpHz = 10000.0;
    double lsDb = 0.0;
    double blDb = 0.0;
    double hsDb = 0.0;
    double blQ = 1.0;
    int32_t lpSlope = 12; // dB/oct: 6, 12, 24

    bool operator== (const FetKeySettings&) const = default;
};

} // namespace korvel
