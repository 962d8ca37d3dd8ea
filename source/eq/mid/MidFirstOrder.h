#pragma once

// First-order sections of the mid stage's amplifier: the tilt and the ultrasonic roll-off, whose
// coefficients are fitted to the analogue low-pass over the audio band at prepare.

namespace korvel
{

// y = b0 x + s;  s = b1 x - a1 y.
struct MidFirstOrder
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
    double s = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + s;
        s = b1 * x - a1 * y;
        return y;
    }

    double magnitude (double hz, double sampleRate) const noexcept;

    // Zero and pole in rad/s (zero <= 0: none); unity at DC, the analogue magnitude at Nyquist.
    static MidFirstOrder matched (double zeroRadPerSec, double poleRadPerSec, double sampleRate);

    // The ultrasonic roll-off: a first-order section fitted by Levenberg-Marquardt to the
    // magnitude (in dB) of the analogue first-order low-pass at the corner over the audio band.
    static MidFirstOrder fittedLowPass (double cornerHz, double sampleRate);
};

} // namespace korvel
