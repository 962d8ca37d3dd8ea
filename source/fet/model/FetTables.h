#pragma once

namespace korvel
{

// Polynomial output stage of the gain-cell amplifier, one record per mode.
struct FetOutputStage
{
    double c2, c3, c4, c5, c6, c7;
    double uMax, uMin;
    double railHi, railLo;
    double preDist;
    double cellNl;
    double evenBase;
};

extern const FetOutputStage fetOutputStageNormal;
extern const FetOutputStage fetOutputStageAll;

inline const FetOutputStage& fetOutputStage (bool allMode) noexcept
{
    return allMode ? fetOutputStageAll : fetOutputStageNormal;
}

// Knob tapers: knob position 0..1 (clamped) to gain in dB, read from the
// 201-entry tables by linear interpolation.
constexpr int fetTaperSize = 201;
double fetInputTaperDb (double position) noexcept;
double fetOutputTaperDb (double position) noexcept;

// Raw taper entries (entry i at position i/200), for inspection.
const float* fetInputTaperTable() noexcept;
const float* fetOutputTaperTable() noexcept;

// Gain reduction in dB (positive) to high-frequency make-up boost in dB.
double fetHfMakeUpBoostDb (double gainReductionDb) noexcept;

} // namespace korvel
