#pragma once

#include <array>

namespace korvel
{

// Calibration grids over the attack knob (12 rows) and release knob (11 columns).
constexpr int fetAttackPoints = 12;
constexpr int fetReleasePoints = 11;
constexpr int fetRatioCount = 5;

extern const std::array<double, fetAttackPoints> fetAttackGrid;

// Cell position of an (attack, release) pair; both knobs are clamped to 0..1.
struct FetGridCell
{
    int i = 0;       // attack row, 0..10
    double fa = 0.0; // fraction towards row i + 1
    int j = 0;       // release column, 0..9
    double fr = 0.0; // fraction towards column j + 1
};

int fetAttackSegment (double attack, double& fraction) noexcept;
FetGridCell fetGridCell (double attack, double release) noexcept;

// Level normaliser H for a ratio index (clamped to 0..4), bilinear in attack and release.
double fetHeadroom (int ratio, double attack, double release) noexcept;

// ALL-mode detector grid value (before the division by H).
double fetAllDetectorGrid (double attack, double release) noexcept;

// Gap time in ms: the twelve gapC values over the attack grid, interpolated geometrically.
double fetGapTimeMs (const std::array<double, fetAttackPoints>& gapC, double attack) noexcept;

// Raw grid entries, for inspection.

} // namespace korvel
