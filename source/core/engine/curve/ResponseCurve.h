#pragma once

// The equaliser's response as the curve view shows it: a small impulse through private copies of
// the filter, shelving and mid stages, transformed and sampled at the display's 322 frequencies.
// The compressor and the output gain are not part of it.

#include "core/engine/curve/DisplayAxis.h"
#include "core/parameters/ChannelParams.h"
#include "core/parameters/EngineSettings.h"
#include "dsp/SampleRate.h"
#include "eq/cut/FilterSection.h"
#include "eq/mid/MidSection.h"
#include "eq/shelf/ShelfSection.h"

#include <array>
#include <complex>
#include <functional>
#include <vector>

namespace korvel
{

inline constexpr int curvePointCount = 322;

// Display frequency of point k, the axis at k / (curvePointCount - 1).
double curvePointFrequency (int k) noexcept;

// What the editor asks the curve worker for.
struct CurveRequest
{
    std::array<ChannelParams, 2> channelParams {}; // set L/M, set R/S
    std::array<bool, stage::count> soloFlags {};   // indexed by stage
    bool soloActive = false;
    bool bypassed = false;
    double sampleRate = defaultSampleRate;
    bool linked = true; // Stereo: one curve serves both sets
};

// Response in dB at the display frequencies, per channel set.
using CurvePair = std::array<std::vector<float>, 2>;

// From the processor's snapshot: in Stereo set 1 is a copy of set 0 and the pair is linked.
CurveRequest makeCurveRequest (const EngineSettings& settings, double sampleRate);

// What shapes one channel set's curve: which equaliser stages it hears and their settings.
struct CurveSetKey
{
    std::array<bool, stage::equaliserCount> stagesOn {};
    CutSettings cut;
    ShelfSettings shelf;
    MidSettings mid;

    bool operator== (const CurveSetKey&) const = default;
};

// Every value of a request that shapes the curves, so that an unchanged request is found by one
// comparison; the compressor's settings are not part of it.
struct CurveRequestKey
{
    std::array<CurveSetKey, 2> sets {};
    std::array<bool, stage::count> soloFlags {};
    bool soloActive = false;
    bool bypassed = false;
    double sampleRate = 0.0;
    bool linked = true;

    bool operator== (const CurveRequestKey&) const = default;
};

CurveRequestKey curveRequestKey (const CurveRequest& request) noexcept;

// The worker's private stages and buffers. Allocates; never on the audio thread.
class ResponseCurveComputer
{
public:
    static constexpr float impulseLevel = 0.001f;
    static constexpr int blockSize = 512;

    // Fills both curves. Returns false when shouldExit() said so before a channel set (the result
    // is then unusable).
    bool compute (const CurveRequest& request, CurvePair& out, const std::function<bool()>& shouldExit);

    // N of the last computation.
    int fftSize() const noexcept { return n; }

    // Transform length for a sample rate: about a third of a second of response.
    static int fftSizeFor (double sampleRate) noexcept;

private:
    void prepareFor (double sampleRate);
    void computeSet (const CurveRequest& request, int set, std::vector<float>& curve);

    FilterSection filters;
    ShelfSection shelves;
    MidSection mids;
    double preparedRate = 0.0;

    int n = 0;
    std::vector<std::complex<float>> twiddles;
    std::vector<float> impulse;
    std::vector<std::complex<float>> spectrum;
};

} // namespace korvel
