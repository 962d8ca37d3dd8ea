/*
 * Computes the equaliser's magnitude response in dB by measuring it: an impulse runs through real
 * stage instances, and its transform is sampled at logarithmically spaced points. makeCurveRequest
 * snapshots the engine settings, and curveRequestKey reduces that to the values the curve depends
 * on. compute prepares stages and buffers for the rate, then handles the sets in turn. These are
 * members reused between calls, so one computer must not run two computes at once.
 */
#include "core/engine/curve/ResponseCurve.h"

#include "core/engine/curve/Fft.h"
#include "dsp/RateBand.h"
#include "dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace korvel
{
namespace
{
// A rate that is not a positive number would reach the stages' designs and a division; the
// curve then shows the response at the default rate.
double usableRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : defaultSampleRate;
}

// Bypass includes no stage, so the impulse passes unchanged and the curve is flat at 0 dB. An
// active solo replaces the on switches: a soloed equaliser stage is drawn even when switched off.
std::array<bool, stage::equaliserCount> includedStages (const CurveRequest& request, int set) noexcept
{
    std::array<bool, stage::equaliserCount> included {};
    if (request.bypassed)
        return included;
    const auto& p = request.channelParams[(size_t) set];
    for (int s = 0; s < stage::equaliserCount; ++s)
        included[(size_t) s] = request.soloActive ? request.soloFlags[(size_t) s] : p.sectionOn (s);
    return included;
}
} // namespace

double curvePointFrequency (int k) noexcept
{
    return axis::frequency (k / (double) (curvePointCount - 1));
}

CurveRequest makeCurveRequest (const EngineSettings& settings, double sampleRate)
{
    CurveRequest request;
    request.linked = settings.mode == (int32_t) RoutingMode::stereo;
    request.channelParams = settings.channels;
    // When linked, the second set does not shape the curve; overwriting it keeps edits to it from
    // changing the request's key.
    if (request.linked)
        request.channelParams[1] = request.channelParams[0];
    request.soloActive = settings.soloSection >= 0;
    for (int i = 0; i < (int) request.soloFlags.size(); ++i)
        request.soloFlags[(size_t) i] = settings.soloSection == i;
    request.bypassed = settings.bypass;
    request.sampleRate = sampleRate;
    return request;
}

CurveRequestKey curveRequestKey (const CurveRequest& request) noexcept
{
    CurveRequestKey key;
    for (size_t set = 0; set < key.sets.size(); ++set)
    {
        const auto& p = request.channelParams[set];
        auto& k = key.sets[set];
        for (int s = 0; s < stage::equaliserCount; ++s)
            k.stagesOn[(size_t) s] = p.sectionOn (s);
        k.cut = p.cut;
        k.shelf = p.shelf;
        k.mid = p.mid;
    }
    key.soloFlags = request.soloFlags;
    key.soloActive = request.soloActive;
    key.bypassed = request.bypassed;
    key.sampleRate = request.sampleRate;
    key.linked = request.linked;
    return key;
}

int ResponseCurveComputer::fftSizeFor (double sampleRate) noexcept
{
    // Powers of two, as the radix-2 transform needs, growing with the rate to hold low-frequency
    // resolution: 16384 points at 48 kHz and 32768 at 96 kHz both space the bins 2.93 Hz apart.
    return perRateBand (sampleRate, 16384, 32768, 65536);
}

void ResponseCurveComputer::prepareFor (double sampleRate)
{
    if (sampleRate != preparedRate)
    {
        filters.prepare (sampleRate);
        shelves.prepare (sampleRate);
        mids.prepare (sampleRate);
        preparedRate = sampleRate;
    }

    const int size = fftSizeFor (sampleRate);
    if (size != n || twiddles.empty())
    {
        n = size;
        twiddles = fft::makeTwiddles (n);
    }
    impulse.assign ((size_t) n, 0.0f);
    spectrum.assign ((size_t) n, {});
}

bool ResponseCurveComputer::compute (const CurveRequest& request, CurvePair& out,
                                     const std::function<bool()>& shouldExit)
{
    prepareFor (usableRate (request.sampleRate));

    for (int set = 0; set < (int) out.size(); ++set)
    {
        if (shouldExit && shouldExit())
            return false;

        if (set > 0 && request.linked)
            out[(size_t) set] = out[0];
        else
            computeSet (request, set, out[(size_t) set]);
    }
    return true;
}

void ResponseCurveComputer::computeSet (const CurveRequest& request, int set, std::vector<float>& curve)
{
    const auto included = includedStages (request, set);
    const auto& p = request.channelParams[(size_t) set];

    // Reset after the push so that the settings take effect at once, with cold designs and no glide.
    filters.setSettings (p.cut);
    shelves.setSettings (p.shelf);
    mids.setSettings (p.mid);
    filters.reset();
    shelves.reset();
    mids.reset();

    std::fill (impulse.begin(), impulse.end(), 0.0f);
    impulse[0] = impulseLevel;

    // Works in place on whole blocks, so blockSize must divide the transform size or the last call
    // would run past the buffer.
    for (size_t start = 0; start < impulse.size(); start += (size_t) blockSize)
    {
        float* block = impulse.data() + start;
        if (included[stage::filters])
            filters.process (block, blockSize);
        if (included[stage::shelves])
            shelves.process (block, blockSize);
        if (included[stage::mids])
            mids.process (block, blockSize);
    }

    for (size_t i = 0; i < impulse.size(); ++i)
        spectrum[i] = { impulse[i], 0.0f };
    fft::fftInPlace (spectrum, twiddles);

    const double fs = preparedRate;
    // Leaves room for the neighbour read at i + 1: with n = 16384 the highest bins read are 8190
    // and 8191.
    const double lastBin = n / 2 - 2;
    curve.resize ((size_t) curvePointCount);
    for (int k = 0; k < curvePointCount; ++k)
    {
        // At 48 kHz with n = 16384, 20 Hz falls on bin 6.83 and blends bins 6 and 7 with t = 0.83.
        // Points beyond the last usable bin get t clamped to 1 and so hold its value.
        const double bin = curvePointFrequency (k) * n / fs;
        const double below = std::clamp (std::floor (bin), 1.0, lastBin);
        const double t = std::clamp (bin - below, 0.0, 1.0);
        const auto i = (size_t) below;
        const double magnitude = std::abs (spectrum[i]) * (1.0 - t) + std::abs (spectrum[i + 1]) * t;
        // Dividing by impulseLevel cancels the test level, and the floor of 1e-9 stops the curve
        // at -180 dB instead of taking the log of zero.
        curve[(size_t) k] = (float) (20.0 * std::log10 (std::max (magnitude / impulseLevel, 1e-9)));
    }
}

} // namespace korvel
