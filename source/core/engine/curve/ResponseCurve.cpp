#include "core/engine/curve/ResponseCurve.h"

#include "core/engine/StageSettings.h"
#include "core/engine/curve/Fft.h"

#include <algorithm>
#include <cmath>

namespace korvel
{
namespace
{
constexpr int stageCount = 3; // filters, shelves, mids: the stages the curve shows

// A rate that is not a positive number would reach the stages' designs and a division; the
// curve then shows the response at the default rate.
double usableRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
}

std::array<bool, stageCount> includedStages (const CurveRequest& request, int set) noexcept
{
    if (request.bypassed)
        return {};
    if (request.soloActive)
        return { request.soloFlags[0], request.soloFlags[1], request.soloFlags[2] };
    const auto& p = request.channelParams[(size_t) set];
    return { p.sectionOn (0), p.sectionOn (1), p.sectionOn (2) };
}
} // namespace

double axisFrequency (double fraction) noexcept
{
    return 20.0 * std::pow (1000.0, fraction);
}

double curvePointFrequency (int k) noexcept
{
    return axisFrequency (k / (double) (curvePointCount - 1));
}

CurveRequest makeCurveRequest (const EngineSettings& settings, double sampleRate)
{
    CurveRequest request;
    request.linked = settings.mode == (int32_t) RoutingMode::stereo;
    request.channelParams = settings.channels;
    if (request.linked)
        request.channelParams[1] = request.channelParams[0];
    request.soloActive = settings.soloSection >= 0;
    for (int i = 0; i < (int) request.soloFlags.size(); ++i)
        request.soloFlags[(size_t) i] = settings.soloSection == i;
    request.bypassed = settings.bypass;
    request.sampleRate = sampleRate;
    return request;
}

std::vector<double> curveRequestKey (const CurveRequest& request)
{
    std::vector<double> key;
    for (const auto& p : request.channelParams)
    {
        key.insert (key.end(), { (double) p.filterOn, (double) p.shelvesOn, (double) p.midsOn, (double) p.lowCutIndex, (double) p.highCutIndex, (double) p.filterEq, (double) p.lfFreqIndex, (double) p.hfFreqIndex, (double) p.hfAttenFreqIndex, p.lfBoost, p.lfAtten, p.hfBoost, p.hfBandwidth, p.hfAtten, p.levelPosition, (double) p.shelfEq, (double) p.mixOn, (double) p.lmFreqIndex, (double) p.dipFreqIndex, (double) p.hmFreqIndex, p.lmPeak, p.dipAmount, p.hmPeak, (double) p.midEq });
    }
    key.push_back ((double) request.soloActive);
    for (bool flag : request.soloFlags)
        key.push_back ((double) flag);
    key.insert (key.end(), { (double) request.bypassed, request.sampleRate, (double) request.linked });
    return key;
}

int ResponseCurveComputer::fftSizeFor (double sampleRate) noexcept
{
    if (sampleRate <= 50000.0)
        return 16384;
    return sampleRate <= 100000.0 ? 32768 : 65536;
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
    applyStageSettings (filters, p);
    applyStageSettings (shelves, p);
    applyStageSettings (mids, p);
    filters.reset();
    shelves.reset();
    mids.reset();

    std::fill (impulse.begin(), impulse.end(), 0.0f);
    impulse[0] = impulseLevel;

    for (size_t start = 0; start < impulse.size(); start += (size_t) blockSize)
    {
        float* block = impulse.data() + start;
        if (included[0])
            filters.process (block, blockSize);
        if (included[1])
            shelves.process (block, blockSize);
        if (included[2])
            mids.process (block, blockSize);
    }

    for (size_t i = 0; i < impulse.size(); ++i)
        spectrum[i] = { impulse[i], 0.0f };
    fft::fftInPlace (spectrum, twiddles);

    const double fs = preparedRate;
    const double lastBin = n / 2 - 2;
    curve.resize ((size_t) curvePointCount);
    for (int k = 0; k < curvePointCount; ++k)
    {
        const double bin = curvePointFrequency (k) * n / fs;
        const double below = std::clamp (std::floor (bin), 1.0, lastBin);
        const double t = std::clamp (bin - below, 0.0, 1.0);
        const auto i = (size_t) below;
        const double magnitude = std::abs (spectrum[i]) * (1.0 - t) + std::abs (spectrum[i + 1]) * t;
        curve[(size_t) k] = (float) (20.0 * std::log10 (std::max (magnitude / impulseLevel, 1e-9)));
    }
}

} // namespace korvel
