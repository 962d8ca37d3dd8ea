#include "core/plugin/KorvelProcessor.h"
#include "core/plugin/ParameterLayout.h"
#include "core/plugin/StateFormat.h"
#include "dsp/InputGuard.h"
#include "dsp/idle/SilentBlock.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <thread>

namespace korvel
{
namespace
{
// The standby comparison record and the match-restart check: both sets, then the engine-wide values.
std::array<float, numCapturedParams> flatten (const RawParamValues& raw) noexcept
{
    std::array<float, numCapturedParams> values {};
    // The order matters: processAudio() compares only the first numMatchRelevantParams values to
    // decide on a match restart.
    auto* out = values.data();
    for (const auto& set : raw.channel)
        out = std::copy (set.begin(), set.end(), out);
    std::copy (raw.engine.begin(), raw.engine.end(), out);
    return values;
}

bool isChoice (const RawParamValues& raw, int param, int32_t choice) noexcept
{
    return choiceIndex (raw.engine[(size_t) param], engineParamSpecs[(size_t) param]) == choice;
}

// Neither NaN/Inf nor subnormals leave the plug-in. Every sample is stored, so that the loop
// vectorises; a NaN fails both comparisons.
void sanitiseOutput (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float v = x[i];
        const float size = std::abs (v);
        // For example, 1e-40 lies below FLT_MIN (about 1.18e-38) and is stored as 0.
        x[i] = size >= FLT_MIN && size <= FLT_MAX ? v : 0.0f;
    }
}

// Non-finite and absurdly large input (+80 dBFS and beyond) is silence, on the dry paths too.
constexpr auto hugeSample = (float) inputLimit;

void sanitiseInput (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = std::abs (x[i]) < hugeSample ? x[i] : 0.0f;
}

} // namespace

// The key input is off by default, so that a host that routes no sidechain sees a plain effect.
// The Standalone program has nothing to route to it.
juce::AudioProcessor::BusesProperties KorvelProcessor::busesFor (WrapperType wrapper)
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    if (wrapper != wrapperType_Standalone)
        buses = buses.withInput (keyBusName, juce::AudioChannelSet::stereo(), false);
    return buses;
}

KorvelProcessor::KorvelProcessor (MillisecondClock clock)
    : AudioProcessor (busesFor (juce::PluginHostType::getPluginLoadedAs()))
    , parameters (*this, nullptr, stateformat::rootTag, createParameterLayout())
    , millisecondClock (clock)
{
    activeEngine = 0;

    for (size_t set = 0; set < 2; ++set)
        for (size_t i = 0; i < (size_t) numChannelParams; ++i)
        {
            const auto id = channelParamId ((int) set, (int) i);
            channelParamRaw[set][i] = parameters.getRawParameterValue (id);
            channelParamDefaults[set][i] = stateformat::defaultRealValue (*parameters.getParameter (id));
            jassert (channelParamRaw[set][i] != nullptr);
        }
    for (size_t i = 0; i < (size_t) numEngineParams; ++i)
        engineParamRaw[i] = parameters.getRawParameterValue (engineParamSpecs[i].id);
    bypassParam = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (engineParamSpecs[ep::bypass].id));

    for (auto& engine : engines)
        syncEngineParams (engine);

    juce::StringArray monitoringIds;
    for (int i = 0; i < numEngineParams; ++i)
        if (isMonitoringParam (i))
            monitoringIds.add (engineParamSpecs[(size_t) i].id);
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ! monitoringIds.contains (ranged->getParameterID()))
            snapshotParams.push_back (ranged);
    otherSlot = captureSlotValues();
    markPresetReference();

    later.callback = [this] {
        gesturePending = false;
        recordSnapshot();
    };
    programLoad.callback = [this] { loadPendingProgram(); };
    addListener (this);
}

void KorvelProcessor::markPresetReference()
{
    presetReference.capture (getPresetName(), snapshotParams, stateVersion.load());
    ++presetReferenceChanges;
}

bool KorvelProcessor::settingsDifferFromPreset()
{
    // When the state version has moved on since the capture, the present settings become the
    // reference before they are compared.
    if (presetReference.capturedAtVersion() != stateVersion.load())
        markPresetReference();
    return presetReference.differs (getPresetName(), snapshotParams);
}

KorvelProcessor::~KorvelProcessor()
{
    removeListener (this);
    programLoad.cancelPendingUpdate();
    later.cancelPendingUpdate();
}

bool KorvelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    if (in != out || (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo()))
        return false;
    if (layouts.inputBuses.size() < 2)
        return true;
    // The key: off, mono (which keys both channel sets) or stereo (a mono main hears its mix). A
    // VST3 host proposes the aux bus's last arrangement with any main one, even while it is off.
    const auto key = layouts.getChannelSet (true, 1);
    return key.isDisabled() || key == juce::AudioChannelSet::mono() || key == juce::AudioChannelSet::stereo();
}

KorvelProcessor::KeyLines KorvelProcessor::keyLines (juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto* bus = getBusCount (true) > 1 ? getBus (true, 1) : nullptr;
    if (bus == nullptr || ! bus->isEnabled())
        return {};
    const int count = std::min (bus->getNumberOfChannels(), 2);
    const int first = bus->getChannelIndexInProcessBlockBuffer (0);
    // A host may hand a buffer without the key's channels although the bus is on.
    if (count <= 0 || first < 0 || first + count > buffer.getNumChannels())
        return {};
    return { buffer.getReadPointer (first), count > 1 ? buffer.getReadPointer (first + 1) : nullptr };
}

RawParamValues KorvelProcessor::readRawValues() const noexcept
{
    // Relaxed loads keep each value whole, but the set may mix values from before and after a
    // change of several parameters.
    RawParamValues raw;
    for (size_t set = 0; set < 2; ++set)
        for (size_t i = 0; i < (size_t) numChannelParams; ++i)
            raw.channel[set][i] = channelParamRaw[set][i]->load (std::memory_order_relaxed);
    for (size_t i = 0; i < (size_t) numEngineParams; ++i)
        raw.engine[i] = engineParamRaw[i]->load (std::memory_order_relaxed);
    return raw;
}

void KorvelProcessor::syncEngineParams (DspEngine& engine) const noexcept
{
    syncEngineSettings (readRawValues(), channelParamDefaults, engine.settings);
}

EngineSettings KorvelProcessor::snapshotSettings() const noexcept
{
    const auto raw = readRawValues();
    EngineSettings settings;
    syncEngineSettings (raw, channelParamDefaults, settings);
    // Bypass is set apart from the sync, here from the parameter; processAudio() takes it from its
    // caller instead.
    settings.bypass = raw.engine[ep::bypass] >= 0.5f;
    return settings;
}

std::array<float, numCapturedParams> KorvelProcessor::captureEngineParams() const noexcept
{
    return flatten (readRawValues());
}

void KorvelProcessor::acquireEngineLock() noexcept
{
    // Waits until the lock was free. Not for the audio thread, which makes a single attempt in
    // tryStandbyHandover().
    while (engineLock.exchange (1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

void KorvelProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    playingSincePrepare.store (false);
    resetRequested.store (false);
    preparedChannels = juce::jlimit (1, 2, getMainBusNumInputChannels());

    acquireEngineLock();
    auto& active = engines[(size_t) activeEngine.load()];
    syncEngineParams (active);
    active.settings.bypass = bypassParam->get();
    active.prepare (sampleRate, preparedChannels);
    if (! audioStarted.load())
        engines[(size_t) (1 - activeEngine.load())] = active;
    standbyReady.store (false);
    releaseEngineLock();
    engineReady.store (true);

    soloBand.prepare (sampleRate);
    const int latency = active.getLatency();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
    resetContinuation.configure (latency);
    currentSampleRate.store (sampleRate);

    for (auto& buffer : captureBuffers)
        buffer.assign ((size_t) std::max (maximumBlockSize, 8192), 0.0f);
    idleGate.allocate (StateSnapshot::measure ([this] (auto& region) { visitState (region); }));
    lastBlockSkipped = false;
}

// The state the settledness check compares: the active engine and the solo band filter. The
// reset continuation counts as settled once its crossfade is over (it then does nothing until the
// next reset, which wakes the instance); the meters hold no state of the audio thread's.
template <class Region>
void KorvelProcessor::visitState (Region& region) const
{
    // The stored copy is positional, so the regions have to come in the same order on each visit.
    engines[(size_t) activeEngine.load()].visitState (region);
    region (&soloBand, sizeof (soloBand));
}

void KorvelProcessor::reset()
{
    // During play, a reset within 100 ms of bypass being switched on is ignored: bypass at 5000 ms
    // and reset at 5060 ms gives 60 and returns, while a reset at 5100 ms goes through.
    const double now = millisecondClock();
    if (playingSincePrepare.load() && now - lastBypassOnMs.load() < 100.0)
        return;
    // Only a request: the next processed block carries it out, so the engine is not reset while a
    // block is running through it.
    resetRequested.exchange (true);
}

void KorvelProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    parameterChanges.fetch_add (1, std::memory_order_relaxed);
    // newValue is normalised, so 0.5 and above means bypass on. The time is what reset() compares
    // with.
    if (bypassParam != nullptr && index == bypassParam->getParameterIndex() && newValue >= 0.5f)
        lastBypassOnMs.exchange (millisecondClock());

    // Limited to the message thread, because preparing the standby may wait for the lock and
    // resets a whole engine.
    if (! audioStarted.load() && engineReady.load() && ! stateLoading.load()
        && juce::MessageManager::existsAndIsCurrentThread())
        prepareStandbyEngine();
}

void KorvelProcessor::prepareStandbyEngine()
{
    if (! engineReady.load() || audioStarted.load() || stateLoading.load())
        return;

    acquireEngineLock();
    // Checked again, since the first block may have run while this thread waited for the lock.
    if (! audioStarted.load())
    {
        standbyReady.store (false);
        // Recorded before the sync reads the parameters again. A value that changes in between
        // then fails to match at the handover; the other order could let an engine with older
        // settings pass.
        standbyRecord = captureEngineParams();
        auto& standby = engines[(size_t) (1 - activeEngine.load())];
        syncEngineParams (standby);
        standby.settings.bypass = bypassParam->get();
        standby.reset();
        standbyReady.store (true);
    }
    releaseEngineLock();
}

void KorvelProcessor::tryStandbyHandover (const std::array<float, numCapturedParams>& now) noexcept
{
    if (audioStarted.load() || ! standbyReady.load())
        return;
    // If another thread holds the lock, the block goes on with the current engine instead of
    // waiting.
    if (engineLock.exchange (1, std::memory_order_acquire) != 0)
        return;
    // Read again under the lock, because prepareToPlay() may have withdrawn the standby since the
    // check above.
    if (standbyReady.load())
    {
        bool same = true;
        for (size_t i = 0; i < now.size(); ++i)
            same = same && now[i] == standbyRecord[i]; // NaN never matches
        if (same)
            activeEngine.store (1 - activeEngine.load());
    }
    // Cleared on a mismatch too: each preparation is good for one attempt.
    standbyReady.store (false);
    releaseEngineLock();
}

void KorvelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, bypassParam->get());
}

void KorvelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, true);
}

void KorvelProcessor::processAudio (juce::AudioBuffer<float>& buffer, bool bypass) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const int c = std::min (preparedChannels, buffer.getNumChannels());
    if (n <= 0 || c <= 0)
        return;

    // One read of the parameters serves the whole block.
    const auto raw = readRawValues();
    const auto params = flatten (raw);
    tryStandbyHandover (params);
    auto& engine = engines[(size_t) activeEngine.load()];

    float* channels[2] { buffer.getWritePointer (0), buffer.getWritePointer (c > 1 ? 1 : 0) };
    const bool stereoSource = isChoice (raw, ep::mode, (int32_t) RoutingMode::stereo);
    const auto key = keyLines (buffer);
    keyConnected.store (key.first != nullptr, std::memory_order_relaxed);

    // Bitwise, so that a NaN or a change of a zero's sign counts as a change. Silence needs no
    // sanitising; a key sample wakes the instance as an input sample does.
    const bool paramsUnchanged = std::memcmp (params.data(), previousBlockParams.data(), sizeof (params)) == 0;
    const bool mayIdle = idleAllowed.load (std::memory_order_relaxed);
    const bool silentKey = (key.first == nullptr || isSilentBlock (key.first, n))
        && (key.second == nullptr || isSilentBlock (key.second, n));
    const bool silentInput = mayIdle && isSilentBlock (channels[0], n) && (c < 2 || isSilentBlock (channels[1], n)) && silentKey;
    if (! silentInput)
        for (int ch = 0; ch < c; ++ch)
            sanitiseInput (buffer.getWritePointer (ch), n);
    lastBlockSkipped = silentInput && skipSettledBlock (engine, channels, paramsUnchanged, bypass, stereoSource, c, n);
    if (lastBlockSkipped)
    {
        clearUnusedOutputs (buffer, key, c, n);
        return;
    }

    syncEngineSettings (raw, channelParamDefaults, engine.settings);
    engine.settings.bypass = bypass;
    engine.settings.restAllowed = mayIdle;

    bool continueAfterReset = false;
    if (resetRequested.exchange (false))
    {
        soloBand.reset();
        engine.reset();
        continueAfterReset = playingSincePrepare.load();
    }

    if (! std::equal (params.begin(), params.begin() + numMatchRelevantParams, previousBlockParams.begin()))
        engine.getLoudnessMatch().restartLearning();
    previousBlockParams = params;

    meters.recordInput (channels, c, n);
    if (continueAfterReset)
        resetContinuation.run (engine, channels, c, n, isPlainListening (raw));

    // In silence the compressor-stage input is captured as well, so that the settledness check
    // sees it silent before the analyzer can be fed silence in its place.
    const bool capture = meters.wantsCapture (n, captureBuffers[0].size());
    const bool tap = capture || (silentInput && (size_t) n <= captureBuffers[0].size());
    engine.setCapture (tap ? captureBuffers[0].data() : nullptr, tap && c > 1 ? captureBuffers[1].data() : nullptr);
    engine.getLoudnessMatch().startSilenceCheck();
    engine.setKey (key.first, key.second);
    engine.process (channels, c, n);
    engine.setKey (nullptr, nullptr);
    engine.setCapture (nullptr, nullptr);

    resetContinuation.crossfade (channels, c, n);
    soloBand.process (channels, c, n, raw.engine[ep::solo], raw.engine[ep::mode], engine.settings.channels, bypass);
    for (int ch = 0; ch < c; ++ch)
        sanitiseOutput (buffer.getWritePointer (ch), n);
    if (mayIdle)
        checkSettled (channels, silentInput && tap, paramsUnchanged && ! continueAfterReset, bypass, c, n);
    else
        idleGate.wake();
    publishMeters (engine, channels, capture, stereoSource, c, n);

    clearUnusedOutputs (buffer, key, c, n);

    playingSincePrepare.store (true);
    audioStarted.store (true);
}

// Channels past the processed ones are cleared, but the key's: those are the host's input.
void KorvelProcessor::clearUnusedOutputs (juce::AudioBuffer<float>& buffer, const KeyLines& key, int used, int n) noexcept
{
    for (int ch = used; ch < buffer.getNumChannels(); ++ch)
        if (const float* line = buffer.getReadPointer (ch); line != key.first && line != key.second)
            buffer.clear (ch, 0, n);
}

// A silent block with the settings, shape and state of a settled one: processing it would leave
// everything as it is and output silence, so only what still moves in silence is advanced.
bool KorvelProcessor::skipSettledBlock (DspEngine& engine, float* const* channels, bool paramsUnchanged,
                                        bool bypass, bool stereoSource, int c, int n) noexcept
{
    // A pending reset forces full processing, since only that path carries it out.
    if (! paramsUnchanged || resetRequested.load() || ! idleGate.maySkip (n, c, bypass))
        return false;

    engine.skipSilentBlock (c, n);
    const bool capture = meters.wantsCapture (n, captureBuffers[0].size());
    // process() does not run here to fill the capture, so zeros are written; otherwise the
    // analyzer would be fed samples of an earlier block.
    if (capture)
        for (int ch = 0; ch < c; ++ch)
            std::fill_n (captureBuffers[(size_t) ch].data(), n, 0.0f);
    // The input was silent, so the buffer already holds the silent output; the peaks of silence
    // would raise no meter.
    publishReadouts (engine, channels, capture, stereoSource, c, n);
    playingSincePrepare.store (true);
    audioStarted.store (true);
    return true;
}

// After a processed block: settled when it was silent throughout, from the input through the
// compressor-stage tap and the loudness match to the output, and left the state as the last one did.
void KorvelProcessor::checkSettled (float* const* channels, bool silentInput, bool settledElsewhere, bool bypass,
                                    int c, int n) noexcept
{
    const auto& engine = engines[(size_t) activeEngine.load()];
    // A running reset crossfade still changes the output, so it has to be over before a block can
    // count as settled.
    bool silent = silentInput && settledElsewhere && resetContinuation.remainingSamples() == 0
        && engine.getLoudnessMatch().measuredSilence();
    for (int ch = 0; ch < c && silent; ++ch)
        silent = isSilentBlock (channels[ch], n) && isSilentBlock (captureBuffers[(size_t) ch].data(), n);
    // Called for blocks that were not silent as well, so the gate learns of those too.
    idleGate.afterBlock (silent, n, c, bypass, [this] (auto& region) { visitState (region); });
}

// Without solo, DELTA or LISTEN the output is comparable with the pre-roll's dry tail.
bool KorvelProcessor::isPlainListening (const RawParamValues& raw) noexcept
{
    const float delta = raw.engine[ep::delta];
    // A non-finite DELTA value counts as off.
    const bool deltaOff = ! std::isfinite (delta) || delta < 0.5f;
    return isChoice (raw, ep::solo, soloChoice::off) && deltaOff && isChoice (raw, ep::listen, (int32_t) ListenMode::stereo);
}

void KorvelProcessor::publishMeters (const DspEngine& engine, const float* const* output, bool captured,
                                     bool stereoSource, int c, int n) noexcept
{
    meters.recordOutput (output, c, n);
    publishReadouts (engine, output, captured, stereoSource, c, n);
}

void KorvelProcessor::publishReadouts (const DspEngine& engine, const float* const* output, bool captured,
                                       bool stereoSource, int c, int n) noexcept
{
    const int32_t mode = engine.getAppliedMode();
    const bool perChannelUnits = c == 2 && mode != (int32_t) RoutingMode::stereo;
    for (int ch = 0; ch < 2; ++ch)
    {
        const bool running = engine.getStagePosition (stage::fet, ch) > 0.0;
        const double db = running ? engine.fetGainReductionDb (perChannelUnits ? ch : 2) : 0.0;
        meters.gainReductionDb[(size_t) ch].store ((float) db);
    }
    meters.matchDb.store ((float) engine.getLoudnessMatch().matchDb());
    meters.matchValid.store (engine.getLoudnessMatch().hasLearnedValue());

    const float* capture[2] { captureBuffers[0].data(), captureBuffers[c > 1 ? 1 : 0].data() };
    meters.feedAnalyzer (output, capture, captured, stereoSource, c, n);
}

} // namespace korvel
