#pragma once

#include "fet/FetCoefficients.h"
#include "fet/FetDiode.h"
#include "fet/model/FetGainLaw.h"

namespace korvel
{

// Control-voltage states of one channel model.
struct FetCvState
{
    double d = 0.0;    // charge above idle from the attack path
    double z = 0.0;    // slow program state
    double zr = 0.0;   // ALL: fast level-driven state
    double zs = 0.0;   // ALL: slow CV-driven state
    double pk = 0.0;   // slow copy of d
    double hold = 0.0; // ALL: peak-held detector level
    double g = 1.0;    // current cell gain

    double total (const FetCoefficients& c) const noexcept { return c.vi + d + c.wz * z; }
    double sum() const noexcept { return d + z + zr + zs + pk + hold + g; }
};

// Result of one internal sample of the control path.
struct FetCvOutput
{
    FetGainLaw::Point at; // position of the new CV on the gain-law axis
    double g = 1.0;       // new cell gain
};

// Keeps the total CV at or below the ratio's rail by lowering d.
inline void fetClampToRail (FetCvState& s, const FetCoefficients& c) noexcept
{
    if (s.total (c) > c.rail)
        s.d = c.rail - c.vi - c.wz * s.z;
}

// A chunk of internal samples through the control path: what it reads and what it leaves for the
// gain cell, one value per sample.
struct FetCvChunk
{
    int count = 0;
    int channels = 1;
    const double* level = nullptr;    // detector level D
    const double* const* x = nullptr; // upsampled channels, before pre-distortion
    double* preScale = nullptr;       // pre-distortion factor at the sample's CV
    double* gain = nullptr;           // cell gain after the sample's CV step
    double* harmonicScale = nullptr;  // harmonic scale at that CV
    double* clipAmount = nullptr;     // share of the CV clip
};

// Per internal sample: the pre-distortion factor at the present CV, then attack (with the diode
// solve), rail, release, program states and gain.
void fetAdvanceCv (FetCvState& s, const FetCoefficients& c, const FetGainLaw& law, const FetCvChunk& chunk) noexcept;

} // namespace korvel
