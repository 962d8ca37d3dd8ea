#pragma once

#include "dsp/AlignedVector.h"
#include "dsp/GainRamp.h"

#include "dsp/SampleRate.h"
#include "dsp/idle/Rest.h"
#include "fet/FetChunkScratch.h"
#include "fet/FetCoefficients.h"
#include "fet/FetControlVoltage.h"
#include "fet/FetFilters.h"
#include "fet/FetOversampler.h"
#include "fet/FetRestingCv.h"
#include "fet/FetSettings.h"
#include "fet/key/KeyInput.h"
#include "fet/key/KeyPath.h"
#include "fet/model/FetGainLaw.h"
#include "fet/model/FetModelData.h"

#include <array>
#include <vector>

namespace korvel
{

// Oversampled model of a FET feedback limiter for one channel or a pair of
// channels sharing one control voltage. Delays the signal by latency().
class FetChannelModel
{
public:
    static constexpr int maxChannels = FetChunkScratch::maxChannels;

    FetChannelModel();

    void prepare (double hostRate);
    void reset() noexcept;

    void setSettings (const FetCoreSettings& s) noexcept;
    void setKeySettings (const FetKeySettings& s) noexcept;
    void setHfMakeUp (bool on) noexcept;

    // In place; a null second channel runs the model mono. When gainOut is
    // given it receives the cell gain of every base sample. The external key,
    // when given, is read in step with the main signal. The scratch is the caller's workspace.
    void process (float* first, float* second, int count, KeyInput key, FetChunkScratch& scratch,
                  double* gainOut = nullptr) noexcept;
    void process (float* first, float* second, int count, FetChunkScratch& scratch, double* gainOut = nullptr) noexcept
    {
        process (first, second, count, KeyInput {}, scratch, gainOut);
    }

    // Negative while compressing.
    double gainReductionDb() const noexcept;

    // Settling to rest after silence (dsp/idle/Rest.h): after a whole tick of its own clock with
    // silent input and key, and every fast state small enough for the gain that follows (dB), the
    // model sets its filters and lines to rest and from then on only advances the control
    // voltage's slow states (FetRestingCv), until a sample arrives.
    void setRestAllowed (bool allowed) noexcept;
    void setGainAfterDb (double db) noexcept { gainAfterDb = db; }
    bool resting() const noexcept { return atRest; }
    // What process() does on `count` silent samples while resting, without touching samples:
    // the rest clock and the control voltage move on. False (and nothing done) unless resting.
    bool skipSilence (int count, bool mono, FetChunkScratch& scratch) noexcept;

    // Copies every ring, ramp, CV and filter state and the settings; both
    // instances must be prepared at the same rate.
    void copyStateFrom (const FetChannelModel& other) noexcept;
    // Copies one channel's rings and filter states into a channel of this instance.
    void copyChannelFrom (const FetChannelModel& other, int fromChannel, int toChannel) noexcept;

    int latency() const noexcept { return fir.latency(); }
    int ringLength() const noexcept { return fir.baseRingLength(); }
    int oversampling() const noexcept { return fir.factor(); }
    int firLength() const noexcept { return (int) fir.taps().size(); }
    const FetOversampler& oversampler() const noexcept { return fir; }
    const FetGainLaw& gainLaw (bool allMode) const noexcept { return data->laws[allMode ? 1 : 0]; }
    double railCv (int ratio) const noexcept { return data->rails[(size_t) ratio]; }

    const FetCoreSettings& settings() const noexcept { return coreSettings; }
    const FetCoefficients& coefficients() const noexcept { return co; }
    const FetCvState& cvState() const noexcept { return cv; }
    // Restores CV states (the total stays under the rail); used to seed a known state.
    void setCvState (const FetCvState& s) noexcept;
    double controlVoltage() const noexcept { return cv.total (co); }
    bool running() const noexcept { return isRunning; }

    // Every state byte for the settledness check: the object, the lines and the ring. The filter taps are fixed from
    // prepare() on. Members are listed in declaration order. At rest
    // the control voltage and the rest clock are listed as zeros of their size: they go on
    // moving, and a skipped block moves them as a processed one would (the engine runs resting
    // units on silence).
    template <class Region>
    void visitState (Region& region) const
    {
        static constexpr FetCvState restingCvShown {};
        static constexpr int restingPhaseShown = 0;
        stateregions::between (region, this, &cv);
        region (atRest ? &restingCvShown : &cv, sizeof (cv));
        region (atRest ? &restingPhaseShown : &restPhase, sizeof (restPhase));
        stateregions::between (region, &restPhase + 1, &grRing);
        grRing.visitState (region);
        stateregions::between (region, &grRing + 1, this + 1);
        for (const auto& c : ch)
        {
            stateregions::buffer (region, c.in);
            stateregions::buffer (region, c.key);
            stateregions::buffer (region, c.out);
        }
    }

private:
    struct Channel
    {
        // Lines in time order, each its filter's history followed by the chunk: the main and key
        // inputs at the base rate and the cell output at the internal rate.
        AlignedVector<double> in, key, out;
        BiquadState inHp, outHp, keyHp;
        FetOnePoleState hfHp;
        FetKeyPath keyPath; // one per channel, so single channels can be copied

        void clear() noexcept;
        double stateSum() const noexcept;
    };

    // A block runs in chunks, each in passes: input and upsampling, the control-voltage
    // recursion alone, the gain cell over the whole chunk, then decimation and output.
    static constexpr int chunkLength = FetChunkScratch::chunkLength;
    static constexpr int maxInternal = FetChunkScratch::maxInternal;

    void applySettings (const FetCoreSettings& s) noexcept;
    int outputHistory() const noexcept { return fir.decimationSpan() - fir.factor(); }
    int inputHistory() const noexcept { return fir.interpolationSpan() - 1; }
    double currentGrDb() const noexcept { return grDbAt (cv.g); }
    double grDbAt (double g) const noexcept;
    void processChunk (float* const* io, int channels, int count, KeyInput key, FetChunkScratch& k,
                       double* gainOut) noexcept;
    static bool silentSegment (float* const* io, int channels, int count, KeyInput key) noexcept;
    static int leadingSilence (float* const* io, int channels, int count, KeyInput key) noexcept;
    void restSegment (float* const* io, int channels, int count, double* gainOut) noexcept;
    void advanceRestClock (int samples) noexcept;
    void endOfRestTick() noexcept;
    bool fastStatesAtRest() const noexcept;
    void enterRest() noexcept;
    void leaveRest() noexcept;
    void upsampleChunk (float* const* io, int channels, int count, KeyInput key, FetChunkScratch& k) noexcept;
    void detectorChunk (int channels, int count, bool keyUsed, FetChunkScratch& k) noexcept;
    void advanceCvChunk (int channels, int internalCount, FetChunkScratch& k) noexcept;
    void gainCellChunk (int channels, int internalCount, FetChunkScratch& k) noexcept;
    void outputChunk (float* const* io, int channels, int count, FetChunkScratch& k, double* gainOut) noexcept;

    // Constant after construction and prepare
    const FetModelData* data = &FetModelData::shared();
    FetOversampler fir;
    Biquad inputHp, outputHp;
    FetOnePole hfHighPass;
    double fs = defaultSampleRate, fsi = 4.0 * defaultSampleRate;
    int rampLength = 2400;
    double smootherStep = 1.0 / 2400.0;

    // State
    FetCoreSettings coreSettings {};
    FetKeySettings keySettings {};
    FetCoefficients co {};
    GainRamp inputGain, outputGain;
    FetCvState cv {};
    int restPhase = 0; // base samples into the present rest tick; listed with cv (visitState)
    std::array<Channel, maxChannels> ch {};
    MirroredRing grRing;
    double hfAmount = 0.0, hfTarget = 0.0;
    bool isRunning = false;

    // Settling to rest; a rest tick is four chunks, counted on the model's own samples (long
    // enough that advancing the resting control voltage costs little, short enough for its
    // second-order step to stay far below the bound).
    static constexpr int restTickLength = 4 * chunkLength;
    rest::SilenceCount silence;
    FetRestingCv restingCv;
    double gainAfterDb = rest::worstGainAfterDb;
    bool restAllowed = true;
    bool atRest = false;

    // Silence for the rare tick at which skipSilence() finds the model waking.
    std::array<std::array<float, chunkLength>, maxChannels> silentChunk {};
};

} // namespace korvel
