#pragma once

// The shelving stage's make-up amplifier after the passive network: tilt, ultrasonic roll-off,
// DC blocker, make-up gain, even/odd colour, transformer flux, output level and dry mix.

namespace korvel
{

class ShelfAmp
{
public:
    // The values the stage glides; the gain is linear and already includes the network's make-up.
    struct Settings
    {
        double lnZero = 0.0; // tilt zero, ln(rad/s)
        double lnPole = 0.0; // tilt pole, ln(rad/s)
        double gain = 1.0;
        double level = 1.0;
        double mix = 1.0;
    };

    void prepare (double sampleRate);
    void clear();

    // New targets reached over rampSamples samples (0: at once).
    void setTargets (const Settings& settings, int rampSamples);
    void endRamp();
    bool ramping() const noexcept { return isRamping; }

    // One sample: networkOut is the network's output, dry the stage input for the mix.
    double process (double networkOut, double dry) noexcept;

    // Output level for a level position (0.5 is unity).
    static double levelGain (double position);

private:
    struct Ramped
    {
        double b0 = 1.0, b1 = 0.0, a1 = 0.0, gain = 1.0, level = 1.0, mix = 1.0;
    };
    static Ramped targetsFor (const Settings& s, double fs);

    double fs = 48000.0;

    Ramped now, goal, step;
    bool isRamping = false;
    double tiltState = 0.0;

    double ub0 = 1.0, ub1 = 0.0, ub2 = 0.0, ua1 = 0.0, ua2 = 0.0;
    double uz1 = 0.0, uz2 = 0.0;

    double dcCoeff = 0.0, dcState = 0.0;
    double colourCoeff = 0.0, colourState = 0.0;

    double fluxIn = 0.0, fluxLeak = 0.0, fluxOut = 0.0;
    double flux = 0.0, fluxTermPrev = 0.0;
};

} // namespace korvel
