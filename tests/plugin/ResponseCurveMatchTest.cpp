// The curve the editor draws is the sound: for settings that engage the cuts, the shelves and the
// mids, the curve built from the processor's snapshot equals the magnitude of the processor's own
// impulse response. The response is measured by a direct transform at each display frequency,
// independently of the curve's transform and interpolation; latency is only a phase. The
// compressor, the output gain and MATCH stay at their defaults (out, 0 dB, off).

#include "core/engine/curve/ResponseCurve.h"
#include "core/plugin/KorvelProcessor.h"
#include "dsp/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

using namespace korvel;

namespace
{
// levelDb divides by this same value, so unity gain reads as 0 dB.
constexpr float impulseLevel = 0.001f;
constexpr int blockSize = 512;

// The text must be spelled exactly as the parameter displays it, because apply reads it back and
// compares.
struct Setting
{
    const char* id;
    const char* text;
};

struct Case
{
    const char* name;
    double fs;
    std::vector<Setting> settings;
    // Set where the response should be level within 0.1 dB; otherwise it must vary by more than 10
    // dB, so that a case whose settings had no effect cannot pass.
    bool flat = false;
};

// Enters a setting the way a user types it. Reading the text back catches an entry that was parsed
// as another value or snapped to another choice. A failed ASSERT returns from this helper only, so
// the caller goes on with the next setting.
void apply (KorvelProcessor& processor, const Setting& s)
{
    auto* p = processor.getState().getParameter (s.id);
    ASSERT_NE (p, nullptr) << s.id;
    p->setValueNotifyingHost (p->getValueForText (s.text));
    ASSERT_EQ (p->getCurrentValueAsText(), juce::String (s.text)) << s.id;
}

// The first n output samples per channel for an impulse into both channels.
std::array<std::vector<float>, 2> impulseResponse (KorvelProcessor& processor, int n)
{
    std::array<std::vector<float>, 2> out;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);
    // Runs in whole blocks, so the result is n rounded up to a multiple of 512: n = 1000 would
    // give 1024 samples.
    for (int start = 0; start < n; start += blockSize)
    {
        // Processing is in place, so the block still holds the previous output and would feed it
        // back in if not cleared.
        block.clear();
        if (start == 0)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, 0, impulseLevel);
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), block.getReadPointer (ch), block.getReadPointer (ch) + blockSize);
    }
    return out;
}

// Evaluates the Fourier sum at a single frequency, which need not fall on a bin of any transform
// length. The magnitude drops the phase, and with it the processor's latency.
double levelDb (const std::vector<float>& h, double hz, double fs)
{
    std::complex<double> sum;
    // The rotation per sample; multiplying w by it repeatedly avoids a sine and cosine for every
    // sample.
    const std::complex<double> step = std::polar (1.0, -2.0 * pi * hz / fs);
    std::complex<double> w = 1.0;
    for (size_t i = 0; i < h.size(); ++i)
    {
        sum += (double) h[i] * w;
        w *= step;
        // Rounding slowly moves the length of w away from 1 over a long response, so it is scaled
        // back after every 1024 samples.
        if (i % 1024 == 1023)
            w /= std::abs (w);
    }
    return 20.0 * std::log10 (std::abs (sum) / impulseLevel);
}

// clang-format off
const std::vector<Setting> everyStageEngaged {
    { "l_low_cut", "80 Hz" }, { "l_high_cut", "8 kHz" },
    { "l_lf_freq", "60 Hz" }, { "l_lf_boost", "6.0" }, { "l_lf_atten", "2.0" },
    { "l_hf_freq", "10 kHz" }, { "l_hf_boost", "5.0" }, { "l_hf_bw", "4.0" },
    { "l_hf_atten_freq", "5 kHz" }, { "l_hf_atten", "3.0" },
    { "l_lm_freq", "500 Hz" }, { "l_lm_peak", "5.0" },
    { "l_dip_freq", "2 kHz" }, { "l_dip", "4.0" },
    { "l_hm_freq", "4 kHz" }, { "l_hm_peak", "6.0" },
};
// clang-format on

std::vector<Setting> with (std::vector<Setting> base, const std::vector<Setting>& more)
{
    // The additions go last and settings are applied in order, so an addition would win over a
    // base entry with the same id. base is a copy, which leaves the shared lists untouched.
    base.insert (base.end(), more.begin(), more.end());
    return base;
}

// clang-format off
const std::vector<Setting> dualRight {
    { "mode", "Dual L/R" },
    { "r_low_cut", "150 Hz" }, { "r_high_cut", "12 kHz" }, { "r_filter_eq", "Off" },
    { "r_lf_freq", "100 Hz" }, { "r_lf_atten", "7.0" },
    { "r_in_high", "Off" }, { "r_hf_boost", "8.0" },
    { "r_lm_freq", "1 kHz" }, { "r_lm_peak", "3.0" }, { "r_dip_freq", "700 Hz" }, { "r_dip", "8.0" },
};
// clang-format on

std::vector<Case> cases()
{
    // The stereo cases set only the left parameters; the dual cases add a right set with different
    // frequencies and switches, so a curve that mixed up the channels would fail. Bypass keeps
    // every stage engaged and is the one flat case.
    return {
        { "stereo, every stage, 48 kHz", 48000.0, everyStageEngaged },
        { "stereo, every stage, 96 kHz", 96000.0, everyStageEngaged },
        { "dual, right set its own, 48 kHz", 48000.0, with (everyStageEngaged, dualRight) },
        { "dual, right mids out, 96 kHz", 96000.0, with (with (everyStageEngaged, dualRight), { { "r_in_mid", "Off" } }) },
        { "stereo, shelves soloed, 48 kHz", 48000.0, with (everyStageEngaged, { { "solo", "Shelves" } }) },
        { "stereo, shelves and mids out, 96 kHz", 96000.0,
          with (everyStageEngaged, { { "l_in_shelf", "Off" }, { "l_in_high", "Off" }, { "l_in_mid", "Off" } }) },
        { "stereo, bypass, 48 kHz", 48000.0, with (everyStageEngaged, { { "bypass", "On" } }), true },
    };
}
} // namespace

TEST (ResponseCurveMatch, CurveIsTheMagnitudeOfTheProcessorsImpulseResponse)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        KorvelProcessor processor;
        // The curve is the linear response of the -60 dBFS impulse's whole tail; settling to
        // rest would cut that tail below -140 dBFS, which a transform of the low bass sums up.
        processor.setIdleAllowed (false);
        for (const auto& s : c.settings)
            apply (processor, s);
        processor.prepareToPlay (c.fs, blockSize);

        ResponseCurveComputer computer;
        CurvePair curves;
        ASSERT_TRUE (computer.compute (makeCurveRequest (processor.snapshotSettings(), c.fs), curves, {}));

        const auto response = impulseResponse (processor, computer.fftSize());
        double worst = 0.0, worstHz = 0.0, spread = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            double lowest = 1e9, highest = -1e9;
            for (int k = 0; k < curvePointCount; ++k)
            {
                const double f = curvePointFrequency (k);
                if (f < 30.0 || f > 16000.0)
                    continue;
                const double shown = curves[(size_t) ch][(size_t) k];
                const double heard = levelDb (response[(size_t) ch], f, c.fs);
                if (std::abs (shown - heard) > worst)
                {
                    worst = std::abs (shown - heard);
                    worstHz = f;
                }
                lowest = std::min (lowest, heard);
                highest = std::max (highest, heard);
            }
            spread = std::max (spread, highest - lowest);
        }
        EXPECT_LT (worst, 0.1) << "at " << worstHz << " Hz";
        if (c.flat)
            EXPECT_LT (spread, 0.1);
        else
            EXPECT_GT (spread, 10.0) << "the settings shape the response";
    }
}
