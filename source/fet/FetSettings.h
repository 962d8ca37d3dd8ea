/*
 * Plain value types that carry the knob, link, mix and sidechain settings to the compressor.
 * Nothing is validated on assignment: limits are applied by the code that reads a value, as
 * FetUnit does when it clamps mix to 0..1. The equality operators act as the change test in
 * FetUnit's setters, which return early when the incoming struct equals the stored one.
 */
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
    int32_t ratio = 0;      // 0..4: 4:1, 8:1, 12:1, 20:1, ALL
    bool outputMode = true; // always true in this product

    // Limits only the returned value, so 7 reads as 4 and -1 as 0. The stored ratio stays raw, and
    // 5 and 9 still compare as different settings.
    int32_t clampedRatio() const noexcept { return ratio < 0 ? 0 : (ratio > 4 ? 4 : ratio); }

    bool operator== (const FetCoreSettings& o) const noexcept
    {
        return input == o.input && output == o.output && attack == o.attack && release == o.release
            && ratio == o.ratio && outputMode == o.outputMode;
    }
    bool operator!= (const FetCoreSettings& o) const noexcept { return ! (*this == o); }
};

// Link, dry/wet and key-path settings of one compressor unit.
struct FetKeySettings
{
    bool link = true;
    double mix = 1.0;   // 0..1
    double scfHz = 0.0; // sidechain high-pass, 0 = off
    bool punch = false;
    bool externalKey = false;
    double keyGainDb = 0.0;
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

    // A field added to the struct must be added here too, or FetUnit::setKeySettings would drop an
    // update that changes only that field.
    bool operator== (const FetKeySettings& o) const noexcept
    {
        return link == o.link && mix == o.mix && scfHz == o.scfHz && punch == o.punch
            && externalKey == o.externalKey && keyGainDb == o.keyGainDb && hf == o.hf
            && hpSlope == o.hpSlope && lsOn == o.lsOn && blOn == o.blOn && hsOn == o.hsOn
            && lpOn == o.lpOn && lsHz == o.lsHz && blHz == o.blHz && hsHz == o.hsHz
            && lpHz == o.lpHz && lsDb == o.lsDb && blDb == o.blDb && hsDb == o.hsDb
            && blQ == o.blQ && lpSlope == o.lpSlope;
    }
    bool operator!= (const FetKeySettings& o) const noexcept { return ! (*this == o); }
};

} // namespace korvel
