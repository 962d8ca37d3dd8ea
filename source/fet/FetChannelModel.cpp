#include "fet/FetChannelModel.h"

#include "dsp/FastMath.h"
#include "dsp/RampTimes.h"
#include "dsp/SampleRate.h"
#include "fet/FetGainCell.h"
#include "fet/model/FetTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace korvel
{

namespace
{
// Fixed high-passes: input and key at 3.0136 Hz, output at 7.2152 Hz (angular
// frequencies in rad/s), and the HF make-up band edge.
constexpr double inputHpOmega = 18.9350072417164;
constexpr double inputHpAlphaDivisor = 1.3998;
constexpr double outputHpOmega = 45.33443862836215;
constexpr double outputHpAlphaDivisor = 1.4388;
constexpr double hfMakeUpHz = 1680.0;
// Finite input is clamped here, far beyond any level the model is calibrated for, only so that
// its squares stay finite.
constexpr double modelInputClamp = 1e30;

inline double sanitise (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0;
    return std::clamp ((double) x, -modelInputClamp, modelInputClamp);
}

// Gain reduction in dB (positive) of cell gain g against the idle gain, for the HF make-up. Runs
// every base sample while the HF make-up is on: the fast logarithm agrees with the library's to a
// few ulp, and it vectorises over a chunk.
inline double hfReductionDb (double g, double gIdle) noexcept
{
    constexpr double dbPerNeper = 8.685889638065035; // 20 / ln 10
    return std::max (0.0, -dbPerNeper * fastmath::log (std::max (g / gIdle, 1e-12)));
}

// std::max by value: the library's returns a reference, whose select keeps a loop from vectorising.
inline double larger (double a, double b) noexcept
{
    return a < b ? b : a;
}

// (1 + as) x for x >= 0, (1 - as) (-x) below; written without a branch, so that it vectorises (at
// x = -0 it gives 0 instead of -0, which the detector's maximum with 0 does not tell apart).
inline double rectify (double x, double as) noexcept
{
    return std::abs (x) * (1.0 + as * std::copysign (1.0, x));
}
} // namespace

void FetChannelModel::Channel::clear() noexcept
{
    std::fill (in.begin(), in.end(), 0.0);
    std::fill (key.begin(), key.end(), 0.0);
    std::fill (out.begin(), out.end(), 0.0);
    inHp = {};
    outHp = {};
    keyHp = {};
    hfHp = {};
    keyPath.reset();
}

double FetChannelModel::Channel::stateSum() const noexcept
{
    return inHp.sum() + outHp.sum() + keyHp.sum() + hfHp.sum();
}

FetChannelModel::FetChannelModel()
{
    prepare (defaultSampleRate);
}

void FetChannelModel::prepare (double hostRate)
{
    fs = hostRate;
    fir.design (fs);
    fsi = fs * fir.factor();

    for (auto& c : ch)
    {
        c.in.assign ((size_t) (inputHistory() + chunkLength), 0.0);
        c.key.assign ((size_t) (inputHistory() + chunkLength), 0.0);
        c.out.assign ((size_t) (outputHistory() + maxInternal), 0.0);
        c.keyPath.prepare (fs);
    }
    grRing.resize (fir.baseRingLength());

    inputHp = designFetHighPass (inputHpOmega / fs, inputHpAlphaDivisor);
    outputHp = designFetHighPass (outputHpOmega / fs, outputHpAlphaDivisor);
    hfHighPass = FetOnePole::highPass (std::min (0.49 * fs, hfMakeUpHz), fs);
    rampLength = ramp::length (ramp::switchSeconds, fs);
    smootherStep = ramp::step (ramp::switchSeconds, fs);

    isRunning = false;
    applySettings (coreSettings);
    for (auto& c : ch)
        c.keyPath.setSettings (keySettings, false);
    hfTarget = hfAmount = keySettings.hf ? 1.0 : 0.0;
    reset();
}

void FetChannelModel::reset() noexcept
{
    atRest = false;
    restPhase = 0;
    silence.clear();
    for (auto& c : ch)
        c.clear();
    grRing.clear();
    cv = {};
    cv.g = data->laws[co.all ? 1 : 0].gain (co.vi);
    inputGain.snapTo (inputGain.target);
    outputGain.snapTo (outputGain.target);
    hfAmount = hfTarget;
    isRunning = false;
}

// A change while resting is followed from the sample it arrives at, as processing would.
void FetChannelModel::setSettings (const FetCoreSettings& s) noexcept
{
    if (atRest)
        leaveRest();
    applySettings (s);
}

void FetChannelModel::applySettings (const FetCoreSettings& s) noexcept
{
    const FetCoefficients old = co;
    coreSettings = s;
    const int r = s.clampedRatio();
    const FetGainLaw& law = data->laws[r == 4 ? 1 : 0];
    co = deriveFetCoefficients (data->params, s, fsi, law, data->rails[(size_t) r]);

    if (isRunning)
    {
        inputGain.glideTo (co.inputGain, rampLength);
        outputGain.glideTo (co.outputGain, rampLength);
    }
    else
    {
        inputGain.snapTo (co.inputGain);
        outputGain.snapTo (co.outputGain);
    }

    // Entering or leaving ALL keeps the total CV where it is.
    if (isRunning && old.all != co.all)
    {
        cv.d = old.wz * cv.z + old.vi + cv.d - co.vi;
        cv.z = cv.zr = cv.zs = cv.pk = cv.hold = 0.0;
    }
    fetClampToRail (cv, co);
    if (! isRunning)
        cv.g = law.gain (cv.total (co));
}

void FetChannelModel::setKeySettings (const FetKeySettings& s) noexcept
{
    if (atRest)
        leaveRest();
    keySettings = s;
    for (auto& c : ch)
        if (c.keyPath.setSettings (s, isRunning))
        {
            // Start the key detector from the main path's history, without a transient.
            c.keyHp = c.inHp;
            c.key = c.in;
        }
    setHfMakeUp (s.hf);
}

void FetChannelModel::setHfMakeUp (bool on) noexcept
{
    const double target = on ? 1.0 : 0.0;
    if (! isRunning)
    {
        hfTarget = hfAmount = target;
        return;
    }
    // Seed the delay from rest only; a path still fading out keeps its history.
    if (on && hfTarget <= 0.0 && hfAmount <= 0.0)
    {
        grRing.fill (currentGrDb());
        for (auto& c : ch)
            c.hfHp = {};
    }
    hfTarget = target;
}

double FetChannelModel::grDbAt (double g) const noexcept
{
    return hfReductionDb (g, co.gIdle);
}

double FetChannelModel::gainReductionDb() const noexcept
{
    return 20.0 * std::log10 (std::max (cv.g / co.gIdle, 1e-6));
}

void FetChannelModel::setCvState (const FetCvState& s) noexcept
{
    cv = s;
}

void FetChannelModel::copyStateFrom (const FetChannelModel& o) noexcept
{
    coreSettings = o.coreSettings;
    keySettings = o.keySettings;
    co = o.co;
    inputGain = o.inputGain;
    outputGain = o.outputGain;
    cv = o.cv;
    ch = o.ch;
    grRing = o.grRing;
    hfAmount = o.hfAmount;
    hfTarget = o.hfTarget;
    isRunning = o.isRunning;
    restPhase = o.restPhase;
    silence = o.silence;
    restingCv = o.restingCv;
    atRest = o.atRest;
}

void FetChannelModel::copyChannelFrom (const FetChannelModel& o, int fromChannel, int toChannel) noexcept
{
    ch[(size_t) toChannel] = o.ch[(size_t) fromChannel];
}

// Chunks end at the rest ticks, which count the model's own samples, so that whether and where it
// settles never depends on how the host cuts its blocks.
void FetChannelModel::process (float* first, float* second, int count, KeyInput key, FetChunkScratch& scratch,
                               double* gainOut) noexcept
{
    if (first == nullptr || count <= 0)
        return;
    const int channels = second != nullptr ? 2 : 1;
    for (int done = 0; done < count;)
    {
        const int n = std::min ({ count - done, chunkLength, restTickLength - restPhase });
        float* io[maxChannels] = { first + done, second != nullptr ? second + done : nullptr };
        const KeyInput k = key.from (done);
        double* g = gainOut != nullptr ? gainOut + done : nullptr;
        const bool silent = restAllowed && silentSegment (io, channels, n, k);
        if (atRest && ! silent)
        {
            // Rest up to the first sound, so that waking happens at its sample.
            const int quiet = leadingSilence (io, channels, n, k);
            if (quiet > 0)
            {
                restSegment (io, channels, quiet, g);
                advanceRestClock (quiet);
                done += quiet;
                continue;
            }
            leaveRest();
        }
        if (atRest)
        {
            restSegment (io, channels, n, g);
        }
        else
        {
            processChunk (io, channels, n, k, scratch, g);
            silence.count (silent, n);
        }
        done += n;
        advanceRestClock (n);
    }
    isRunning = true;

    double sum = cv.sum() + hfAmount + inputGain.current + outputGain.current;
    for (const auto& c : ch)
        sum += c.stateSum();
    if (! std::isfinite (sum))
        reset();
}

int FetChannelModel::leadingSilence (float* const* io, int channels, int count, KeyInput key) noexcept
{
    const auto sounds = [] (const float* line, int i) {
        uint32_t bits;
        std::memcpy (&bits, line + i, sizeof bits);
        return bits != 0;
    };
    for (int i = 0; i < count; ++i)
    {
        for (int c = 0; c < channels; ++c)
            if (sounds (io[c], i))
                return i;
        for (const float* line : { key.first, key.second })
            if (line != nullptr && sounds (line, i))
                return i;
    }
    return count;
}

bool FetChannelModel::silentSegment (float* const* io, int channels, int count, KeyInput key) noexcept
{
    for (int c = 0; c < channels; ++c)
        if (! isSilentBlock (io[c], count))
            return false;
    for (const float* line : { key.first, key.second })
        if (line != nullptr && ! isSilentBlock (line, count))
            return false;
    return true;
}

bool FetChannelModel::skipSilence (int count, bool mono, FetChunkScratch& scratch) noexcept
{
    if (! atRest)
        return false;
    for (int done = 0; done < count;)
    {
        const int n = std::min ({ count - done, chunkLength, restTickLength - restPhase });
        if (! atRest)
        {
            for (auto& line : silentChunk)
                std::fill (line.begin(), line.begin() + n, 0.0f);
            process (silentChunk[0].data(), mono ? nullptr : silentChunk[1].data(), n, scratch);
            done += n;
            continue;
        }
        done += n;
        advanceRestClock (n);
    }
    isRunning = true;
    return true;
}

void FetChannelModel::setRestAllowed (bool allowed) noexcept
{
    if (allowed == restAllowed)
        return;
    restAllowed = allowed;
    silence.clear();
    if (! allowed && atRest)
        leaveRest();
}

// At rest every line and filter holds zeros, so the output is exact silence; only the slow
// control-voltage states move, a whole tick at a time at the tick's end.
void FetChannelModel::restSegment (float* const* io, int channels, int count, double* gainOut) noexcept
{
    for (int c = 0; c < channels; ++c)
        std::fill (io[c], io[c] + count, 0.0f);
    if (gainOut != nullptr)
        std::fill (gainOut, gainOut + count, cv.g);
}

void FetChannelModel::advanceRestClock (int samples) noexcept
{
    restPhase += samples;
    if (restPhase == restTickLength)
    {
        restPhase = 0;
        endOfRestTick();
    }
}

void FetChannelModel::endOfRestTick() noexcept
{
    if (atRest)
    {
        restingCv.advance (cv, co, data->laws[co.all ? 1 : 0]);
        if (! FetRestingCv::attackSleeps (cv, co))
            leaveRest();
        return;
    }
    if (restAllowed && silence.heldFor (restTickLength) && fastStatesAtRest())
        enterRest();
}

// What still sounds after silence: the lines and filters of the main, key and output paths and
// the key path's filters, through the input and output gains, the cell and the HF make-up (+20 dB
// with room) and whatever follows the compressor. Ramps and fades must have ended, and the
// attack must sleep with no signal.
bool FetChannelModel::fastStatesAtRest() const noexcept
{
    if (inputGain.isRunning() || outputGain.isRunning() || hfAmount != hfTarget || ! FetRestingCv::attackSleeps (cv, co))
        return false;
    const double knobsDb = 20.0 * std::log10 (std::max (co.inputGain * co.outputGain, 1e-12));
    const double bound = rest::stateBound (gainAfterDb + knobsDb + 20.0);
    // ALL's held peak only ever opens the gap below the knee when it is far above this.
    if (co.all && cv.hold > bound)
        return false;
    for (const auto& c : ch)
    {
        const double lines = std::max ({ rest::largestMagnitude (c.in), rest::largestMagnitude (c.key), rest::largestMagnitude (c.out) });
        const double filters = rest::largestMagnitude (std::array { c.inHp.s1, c.inHp.s2, c.outHp.s1, c.outHp.s2, c.keyHp.s1,
                                                                    c.keyHp.s2, c.hfHp.x1, c.hfHp.y1 });
        if (std::max ({ lines, filters, c.keyPath.largestState() }) > bound || ! c.keyPath.settled())
            return false;
    }
    return true;
}

void FetChannelModel::enterRest() noexcept
{
    for (auto& c : ch)
        c.clear();
    cv.hold = 0.0;
    restingCv.prepare (co, restTickLength * fir.factor());
    atRest = true;
}

// Back to processing: the control voltage catches up exactly with the samples of the tick so far,
// and the HF make-up's delay line takes the gain reduction it has reached.
void FetChannelModel::leaveRest() noexcept
{
    atRest = false;
    silence.clear();
    // Silent input, in chunks; what the recursion writes besides the voltage is not needed. Its
    // own buffers, as settings changes call this without the chunk scratch.
    static constexpr double silentInput[maxInternal] {};
    double preScale[maxInternal], gain[maxInternal], harmonicScale[maxInternal], clipAmount[maxInternal];
    const double* x[maxChannels] = { silentInput, silentInput };
    FetCvChunk chunk;
    chunk.channels = maxChannels;
    chunk.level = silentInput;
    chunk.x = x;
    chunk.preScale = preScale;
    chunk.gain = gain;
    chunk.harmonicScale = harmonicScale;
    chunk.clipAmount = clipAmount;
    for (int left = restPhase * fir.factor(); left > 0; left -= maxInternal)
    {
        chunk.count = std::min (left, maxInternal);
        fetAdvanceCv (cv, co, data->laws[co.all ? 1 : 0], chunk);
    }
    grRing.fill (currentGrDb());
}

// Only the control voltage depends on the previous sample; splitting it from the filters and the
// gain cell lets each of those run over the whole chunk without waiting on the recursion.
void FetChannelModel::processChunk (float* const* io, int channels, int count, KeyInput key, FetChunkScratch& k,
                                    double* gainOut) noexcept
{
    const int internalCount = count * fir.factor();
    upsampleChunk (io, channels, count, key, k);
    advanceCvChunk (channels, internalCount, k);
    gainCellChunk (channels, internalCount, k);
    outputChunk (io, channels, count, k, gainOut);
}

void FetChannelModel::upsampleChunk (float* const* io, int channels, int count, KeyInput key, FetChunkScratch& scratch) noexcept
{
    const int history = inputHistory();
    const float* external[maxChannels] = { key.channel (0), key.channel (1) };
    bool keyUsed = false;
    for (int n = 0; n < count; ++n)
    {
        // Smoothers
        const bool keyOn = ch[0].keyPath.active();
        if (keyOn)
            for (int c = 0; c < channels; ++c)
                ch[(size_t) c].keyPath.advance();
        keyUsed = keyUsed || keyOn;
        scratch.keyBlend[n] = ch[0].keyPath.blend();
        if (hfAmount != hfTarget)
            hfAmount = hfAmount < hfTarget ? std::min (hfTarget, hfAmount + smootherStep)
                                           : std::max (hfTarget, hfAmount - smootherStep);
        scratch.hfAmount[n] = hfAmount;
        const double inG = inputGain.next();
        scratch.outputGain[n] = outputGain.next();

        // Input and key path. While the key is off its line is left as it is: the blend is 0
        // then, and the key line is primed from the main line before it is heard again. Without
        // a key given, a key path still fading from the external key fades from silence.
        for (int c = 0; c < channels; ++c)
        {
            Channel& chan = ch[(size_t) c];
            const double x = sanitise (io[c][n]);
            if (keyOn)
            {
                const double keyed = external[c] != nullptr ? sanitise (external[c][n]) : 0.0;
                const double keyIn = chan.keyPath.keySource (x, keyed);
                chan.key[(size_t) (history + n)] = chan.keyHp.process (inputHp, chan.keyPath.process (keyIn, 0)) * inG;
            }
            chan.in[(size_t) (history + n)] = chan.inHp.process (inputHp, x) * inG;
        }
    }

    for (int c = 0; c < channels; ++c)
    {
        Channel& chan = ch[(size_t) c];
        fir.interpolate (chan.in.data(), count, scratch.x[c]);
        std::copy (chan.in.begin() + count, chan.in.begin() + count + history, chan.in.begin());
        if (keyUsed)
        {
            fir.interpolate (chan.key.data(), count, scratch.key[c]);
            std::copy (chan.key.begin() + count, chan.key.begin() + count + history, chan.key.begin());
        }
    }

    detectorChunk (channels, count, keyUsed, scratch);
}

// Detector level per internal sample, optionally blended toward the key signal. Written with
// selects rather than branches, and both channels read (the first twice when mono: the larger of
// equal levels is the same level), so that the loops vectorise.
KORVEL_VECTOR_CLONES
void FetChannelModel::detectorChunk (int channels, int count, bool keyUsed, FetChunkScratch& k) noexcept
{
    const int os = fir.factor();
    const int internalCount = count * os;
    const double as = co.as, kd = co.kd;
    const int second = channels > 1 ? 1 : 0;
    const double* x0 = k.x[0];
    const double* x1 = k.x[second];
    for (int i = 0; i < internalCount; ++i)
        k.level[i] = larger (larger (0.0, rectify (x0[i], as)), rectify (x1[i], as)) * kd;
    if (! keyUsed)
        return;

    for (int n = 0; n < count; ++n)
        for (int j = 0; j < os; ++j)
            k.blendAt[n * os + j] = k.keyBlend[n];
    const double* key0 = k.key[0];
    const double* key1 = k.key[second];
    for (int i = 0; i < internalCount; ++i)
    {
        const double keyLevel = larger (larger (0.0, rectify (key0[i], as)), rectify (key1[i], as)) * kd;
        const double level = k.level[i];
        const double blend = k.blendAt[i];
        const double blended = level + (keyLevel - level) * blend;
        const double mixed = blend >= 1.0 ? keyLevel : blended;
        k.level[i] = blend > 0.0 ? mixed : level;
    }
}

void FetChannelModel::advanceCvChunk (int channels, int internalCount, FetChunkScratch& scratch) noexcept
{
    const double* x[maxChannels] = { scratch.x[0], scratch.x[1] };
    FetCvChunk chunk;
    chunk.count = internalCount;
    chunk.channels = channels;
    chunk.level = scratch.level;
    chunk.x = x;
    chunk.preScale = scratch.preScale;
    chunk.gain = scratch.gain;
    chunk.harmonicScale = scratch.harmonicScale;
    chunk.clipAmount = scratch.clipAmount;
    fetAdvanceCv (cv, co, data->laws[co.all ? 1 : 0], chunk);
}

// Every stage runs as its own loop over the chunk, so that each vectorises; the rare branches are
// redone per sample afterwards.
KORVEL_VECTOR_CLONES
void FetChannelModel::gainCellChunk (int channels, int internalCount, FetChunkScratch& k) noexcept
{
    const FetCoefficients c = co; // a local copy, which the stores below cannot alias
    for (int i = 0; i < internalCount; ++i)
    {
        const FetGainCell::Sample s = FetGainCell::sample (c, k.gain[i], k.harmonicScale[i]);
        k.w[i] = s.w;
        k.hs[i] = s.hs;
        k.we[i] = s.we;
        k.lo[i] = s.lo;
        k.hi[i] = s.hi;
    }

    for (int ci = 0; ci < channels; ++ci)
    {
        const double* x = k.x[ci];
        double* y = ch[(size_t) ci].out.data() + outputHistory();

        if (! c.preSat)
        {
            for (int i = 0; i < internalCount; ++i)
                y[i] = FetGainCell::preDistort (x[i], 1.0, k.preScale[i]);
        }
        else if (fetWholeOrder (c.preSatM))
        {
            for (int i = 0; i < internalCount; ++i)
                k.satPower[i] = k.satLevel[i] = std::abs (x[i]) * c.invPreSatU;
            for (int p = 1, whole = (int) c.preSatM; p < whole; ++p)
                for (int i = 0; i < internalCount; ++i)
                    k.satPower[i] *= k.satLevel[i];
            // The series for every sample, masked below its threshold: 1 + (series - 1) is the
            // series exactly, and a branch or a select here would keep the loop scalar.
            const double a = -1.0 / c.preSatM;
            for (int i = 0; i < internalCount; ++i)
            {
                const double engaged = k.satLevel[i] > 1e-4 ? 1.0 : 0.0;
                const double s = 1.0 + (fetSoftLimitSeries (k.satPower[i], a) - 1.0) * engaged;
                y[i] = FetGainCell::preDistort (x[i], s, k.preScale[i]);
            }
            for (int i = 0; i < internalCount; ++i)
                if (k.satLevel[i] > 1e-4 && ! (k.satPower[i] < 1e-4))
                    y[i] = fetPreDistort (x[i], k.preScale[i], c);
        }
        else
        {
            for (int i = 0; i < internalCount; ++i)
                y[i] = fetPreDistort (x[i], k.preScale[i], c);
        }

        for (int i = 0; i < internalCount; ++i)
            y[i] = FetGainCell::divide (c, k.w[i], y[i]);
        if (c.clip)
            for (int i = 0; i < internalCount; ++i)
                if (k.clipAmount[i] > 0.0)
                    y[i] = FetGainCell::clip (c, y[i], k.clipAmount[i]);
        for (int i = 0; i < internalCount; ++i)
            y[i] = FetGainCell::shape (c, y[i], k.hs[i], k.we[i], k.lo[i], k.hi[i]);
    }
}

KORVEL_VECTOR_CLONES
void FetChannelModel::outputChunk (float* const* io, int channels, int count, FetChunkScratch& scratch,
                                   double* gainOut) noexcept
{
    const int os = fir.factor();
    const bool hfUsed = hfTarget > 0.0 || scratch.hfAmount[0] > 0.0; // the amount only moves toward the target
    if (hfUsed)
    {
        const double gIdle = co.gIdle;
        for (int n = 0; n < count; ++n)
            scratch.grDb[n] = hfReductionDb (scratch.gain[n * os + os - 1], gIdle);
    }
    for (int c = 0; c < channels; ++c)
    {
        auto& line = ch[(size_t) c].out;
        fir.decimate (line.data(), count, scratch.decimated[c]);
        const auto kept = line.begin() + count * os;
        std::copy (kept, kept + outputHistory(), line.begin());
    }

    for (int n = 0; n < count; ++n)
    {
        const double g = scratch.gain[n * os + os - 1];
        if (gainOut != nullptr)
            gainOut[n] = g;

        double y[maxChannels] {};
        for (int c = 0; c < channels; ++c)
            y[c] = ch[(size_t) c].outHp.process (outputHp, scratch.decimated[c][n]) * scratch.outputGain[n];

        // HF make-up, driven by the gain reduction that lines up with the delayed audio
        const double amount = scratch.hfAmount[n];
        if (amount > 0.0 || hfTarget > 0.0)
        {
            grRing.push (scratch.grDb[n]);
            const double boostDb = fetHfMakeUpBoostDb (grRing.newest()[fir.halfLength()]);
            constexpr double nepersPerDb = 0.11512925464970229; // ln 10 / 20
            const double gain = (fastmath::exp (boostDb * nepersPerDb) - 1.0) * amount;
            for (int c = 0; c < channels; ++c)
                y[c] += gain * ch[(size_t) c].hfHp.process (hfHighPass, y[c]);
        }

        for (int c = 0; c < channels; ++c)
            io[c][n] = (float) y[c];
    }
}

} // namespace korvel
