#pragma once
// The control voltage of a resting compressor. With the input silent the detector level is zero
// and the attack sleeps, but the release and the program states go on for seconds, and they are
// what the next note meets. While the audio path rests they are advanced a whole tick at a time:
// each rate raised to the tick's length, the couplings taken at the tick's start, and the error
// of that cancelled to second order by comparing one step with two half steps.

#include "fet/FetCoefficients.h"
#include "fet/FetControlVoltage.h"
#include "fet/model/FetGainLaw.h"

namespace korvel
{

class FetRestingCv
{
public:
    // The per-tick rates for these coefficients and a tick of `internalSamples`.
    void prepare (const FetCoefficients& c, int internalSamples) noexcept;

    // One tick of silence; leaves the gain at the new voltage.
    void advance (FetCvState& s, const FetCoefficients& c, const FetGainLaw& law) const noexcept;

    // Whether the attack stays asleep at this state with no signal: the threshold line stays
    // above zero drive.
    static bool attackSleeps (const FetCvState& s, const FetCoefficients& c) noexcept;

private:
    // Each rate as 1 - (1 - rate)^n for a step of n samples.
    struct Rates
    {
        int samples = 1;
        double x = 0.0, y = 0.0, z = 0.0;
        double zUp = 0.0, zDn = 0.0, zrUp = 0.0, zrDn = 0.0, z1 = 0.0, z1a = 0.0;
    };
    static Rates ratesFor (const FetCoefficients& c, int samples) noexcept;
    static void step (FetCvState& s, const FetCoefficients& c, const Rates& r) noexcept;

    Rates whole, half;
};

} // namespace korvel
