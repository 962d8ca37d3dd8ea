/*
 * Holds the constants from which the mid stage's settings, network, amplifier and oversampling
 * filter are set up. Settings carry indices into the frequency tables, which
 * MidSection::setSettings clamps to the table bounds, and amounts of 0..1 that MidSection::targets
 * scales to positions 0..10, the range of the eleven-point tapers. The resonator tables run
 * parallel to the frequency tables row for row, so a step added or moved in one must be matched in
 * the other.
 */
#pragma once

// Element values, tapers and amplifier constants of the mid-range equaliser.

#include <array>

namespace korvel::mid
{

// Stepped settings: nominal frequencies, which are also the glide domains of the two peaks.
inline constexpr std::array<double, 5> lowPeakHz { 200.0, 300.0, 500.0, 700.0, 1000.0 };
// clang-format off
inline constexpr std::array<double, 11> dipHz { 200.0, 300.0, 500.0, 700.0, 1000.0, 1500.0,
                                                 2000.0, 3000.0, 4000.0, 5000.0, 7000.0 };
// clang-format on
inline constexpr std::array<double, 5> highPeakHz { 1500.0, 2000.0, 3000.0, 4000.0, 5000.0 };
// These are table indices, not frequencies. MidSettings starts from them and the MidSection
// constructor reaches targets() without the clamp in setSettings, so each must be a valid index by
// itself.
inline constexpr int lowPeakDefault = 0;  // 200 Hz
inline constexpr int dipDefault = 3;      // 700 Hz
inline constexpr int highPeakDefault = 0; // 1.5 kHz

// Potentiometer tapers at positions 0..10.
// clang-format off
inline constexpr std::array<double, 11> taperLow { 0.03150853065184115, 0.13729442317918952, 0.2406193389634903,
                                                    0.343629687127864, 0.4461631187397087, 0.5506648802489915,
                                                    0.6491849873755062, 0.749369492534986, 0.8483249966165296,
                                                    0.945785164891589, 1.0 };
// clang-format on
// clang-format off
inline constexpr std::array<double, 11> taperHigh { 0.06550849712594098, 0.16496540344658756, 0.26425738712004143,
                                                     0.36349408194181027, 0.46268872993085397, 0.5618365497050566,
                                                     0.6608868957190039, 0.7599059752997102, 0.8588453299255977,
                                                     0.9576936954086611, 1.0 };
// clang-format on
// clang-format off
inline constexpr std::array<double, 11> taperDip { 1e-05, 0.05363903801557761, 0.19137904674628076,
                                                    0.39031842901716335, 0.6024587734199465, 0.7783133918853559,
                                                    0.8980432458231927, 0.9617886862313297, 0.9902621868649935,
                                                    0.99999, 1.0 };
// clang-format on

// Series resonators: centre frequency (Hz), characteristic impedance, series loss.
struct Resonator
{
    // For a series resonator z0 / r is the quality factor, a ratio that cannot be formed where r
    // is 0.
    double f0, z0, r;
};

// With r at 0 throughout, these resonators add no damping of their own. Each f0 lies near, not on,
// its nominal step: 203.4 Hz for 200 Hz.
inline constexpr std::array<Resonator, 5> lowPeakResonators { {
    { 203.38070753976615, 0.007786391511390349, 0.0 },
    { 299.3084429382407, 0.008545404068011577, 0.0 },
    { 508.5524486409657, 0.009695560418575484, 0.0 },
    { 701.2236272753782, 0.013543791906063793, 0.0 },
    { 994.9351831728881, 0.009773984544311378, 0.0 },
} };

inline constexpr std::array<Resonator, 5> highPeakResonators { {
    { 1469.1355260864368, 0.00045845950483183333, 2.880836904603506e-06 },
    { 1987.2777900568317, 0.0006625563339958409, 5.481634586841358e-06 },
    { 2929.8680524607935, 0.0007652735434406107, 4.292181441110265e-06 },
    { 3944.5244548550345, 0.0010896262293890967, 6.464624807950638e-06 },
    { 4921.52393015913, 0.0015211528790245196, 3.233064005658062e-06 },
} };

// Far more lossy than the peaks: z0 / r runs from about 1.3 to 5.6 here, against 120 or more for
// the high peaks.
inline constexpr std::array<Resonator, 11> dipResonators { {
    { 207.27048965637834, 0.7024672420212126, 0.4308573263987869 },
    { 303.74233476084214, 0.6892875105877458, 0.3941854334818152 },
    { 509.9322175569735, 0.5228918115305362, 0.3969802731865923 },
    { 726.0572406379214, 0.7362317018783093, 0.4008176168712713 },
    { 1027.4303103279708, 0.7927540931810901, 0.41235379428567936 },
    { 1538.8261207347848, 0.6678950482981882, 0.39973347761367334 },
    { 1994.378569677394, 0.5102140472825706, 0.3968359535666065 },
    { 3028.743156396285, 0.7919798988508057, 0.39746600969337226 },
    { 3893.718505905892, 1.0633276106524765, 0.3978076685430075 },
    { 5041.988787586919, 1.4505990394035748, 0.39998868397650783 },
    { 6946.28996097424, 2.213639156791958, 0.3978371664011202 },
} };

// Resistive part (conductances of the model's consistent units).
inline constexpr double dipPot = 1505.0442005204254;
inline constexpr double middleNodeShunt = 140.1522844915563;
inline constexpr double inputNode = 3339.2849345371906;
// The sign is part of the value: in a conductance matrix the coupling between two nodes is
// negative.
inline constexpr double inputCoupling = -37.90101348838331;
inline constexpr double sourceDrive = 587.8467685093469;
inline constexpr double sourceVoltage = 0.5;
inline constexpr double highPotLoss = 0.0008505617905630281;
inline constexpr double lowPotLoss = 0.028236921661262043;

// Grid points around each resonator, as multiples of its f0.
inline constexpr std::array<double, 5> extraGridRatios { 0.5, 0.8, 1.0, 1.25, 2.0 };

// Glide tapers of the dip position (the peaks' are expm1 curves, see MidGlide).
// clang-format off
inline constexpr std::array<double, 11> dipGlideTaper { 0.0, 0.053113422831766226, 0.18952913333621305,
                                                         0.38655581737582906, 0.5966565431928513,
                                                         0.7708204113711162, 0.8893991253122234,
                                                         0.9525316866125227, 0.9807314294126278,
                                                         0.990365714706314, 1.0 };
// clang-format on
inline constexpr double lowGlideTaper = 0.44;
inline constexpr double highGlideTaper = 0.25;
// MidSection::prepare turns this into whole control ticks, at least one: at 48 kHz with 32-sample
// ticks, 0.05 * 48000 / 32 = 75.
inline constexpr double glideSeconds = 0.05;

// Design used when the network cannot be designed: its flat loss as a plain gain.
inline constexpr double fallbackGain = 0.047624578977583466;

// Make-up amplifier.
inline constexpr double tiltZero = 1287.0478902053005; // rad/s
// Only 0.7 % above tiltZero, so the pair shifts the level by about 0.06 dB around 205 Hz.
inline constexpr double tiltPole = 1296.091641529932;  // rad/s
// In Hz, unlike the rad/s values around it. It lies above the 24 kHz Nyquist limit of a 48 kHz
// base rate.
inline constexpr double ultrasonicHz = 42998.38082522259;
inline constexpr double dcBlockerW = 6.267984513435448; // rad/s
// About +26.4 dB. It nearly cancels fallbackGain (0.0476 * 20.85 = 0.993), so a failed design
// still leaves the level close to unity.
inline constexpr double makeupGain = 20.851046067747006;
inline constexpr double headroom = 16.0;

// Nonlinearity.
inline constexpr double tube2 = 0.0024315242111179066;
inline constexpr double tube3 = 0.00010815945016584146;
inline constexpr double tube3Knee = 1000.0;
inline constexpr double flux2 = -1.9075535343833536e-05;
inline constexpr double flux2Knee = 10000.0;
inline constexpr double flux3 = -4.588361942784867e-06;
inline constexpr double fluxLeakHz = 1.0;
inline constexpr double fluxNormHz = 1000.0;
inline constexpr double fluxLimit = 1e6;
inline constexpr double fluxRange = 400.0;
// The knee curve S(z) is near 0 well below z = 0, 0.399 at 0 and near z well above, so compression
// sets in gradually.
inline constexpr double kneeLevel = 1.5857991617135943;
inline constexpr double kneeSlope = 0.8278677970907236;
inline constexpr double kneeWidth = 0.3689934827207284;
inline constexpr double clipPos = 4.622977400055933;
// Lower than clipPos by about 2.6 dB, which makes the clipper asymmetric.
inline constexpr double clipNeg = 3.443654440341451;
inline constexpr double clipExp = 16.068619167266675;

// Oversampling filter.
inline constexpr double kaiserBeta = 8.95926;
// Numerator of the length estimate in tapsPerPhase. At 48 kHz and factor 4 the transition is 8000
// / 192000 * 14.357 = 0.598, giving 138 taps and 35 per phase.
inline constexpr double attenuationTerm = 82.05;
inline constexpr double transitionTerm = 14.357078426905355;
// Sizes the oversampler's arrays and caps its filter length. At 44.1 kHz and factor 4 the estimate
// already gives 62, so a narrower transition would soon be cut short by the clamp.
inline constexpr int maxTapsPerPhase = 64;

} // namespace korvel::mid
