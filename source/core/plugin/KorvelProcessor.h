#pragma once

#include "core/engine/DspEngine.h"
#include "core/engine/ProcessorMeters.h"
#include "core/engine/ResetContinuation.h"
#include "core/engine/solo/SoloBandFilter.h"
#include "core/parameters/EngineSettings.h"
#include "core/parameters/ParameterTable.h"
#include "core/plugin/EditHistory.h"
#include "core/plugin/PresetLocation.h"
#include "core/plugin/PresetReference.h"
#include "core/plugin/SlotValues.h"
#include "dsp/idle/IdleGate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace korvel
{

// Lifecycle of the two engines and the flags that guard them:
// - `prepareToPlay` (any host thread) prepares the active engine under `engineLock` and, while no
//   block has run since construction, copies it into the standby engine.
// - Before the first block, a parameter change on the message thread re-prepares the standby
//   engine under `engineLock` and records the values it was prepared with (`standbyRecord`).
// - The audio thread tries `engineLock` once per block and never waits for it. In the first block
//   it makes the standby engine active (the only write of `activeEngine` after construction) when
//   the parameters still equal `standbyRecord`, so a host that sets parameters and then plays gets
//   an engine already settled at them. The first block sets `audioStarted`, which ends the handover
//   for good: afterwards only the active engine runs and nobody touches the standby one.
// - `stateLoading` holds the re-preparation off while a state load sets many parameters at once.
class KorvelProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorListener
{
public:
    // Milliseconds of a steady clock; a host reset right after bypass switched on is ignored.
    using MillisecondClock = double (*)();

    explicit KorvelProcessor (MillisecondClock clock = juce::Time::getMillisecondCounterHiRes);
    ~KorvelProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override { return "KORVEL"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    bool supportsDoublePrecisionProcessing() const override { return false; }
    double getTailLengthSeconds() const override { return 2.5; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParam; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    // The factory presets as the host's programs, in menu order; the presets layer defines these.
    // The current program is the one the shown preset's name names, so a state restored with its
    // program index keeps the state's own values. A program picked off the message thread loads
    // there (where the wrappers tell the host of every change at once) soon after: a state read
    // meanwhile waits for it, a state restored meanwhile drops it.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // juce::AudioProcessorListener (this processor's own parameters)
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    void prepareStandbyEngine();
    void syncEngineParams (DspEngine& engine) const noexcept;
    std::array<float, numCapturedParams> captureEngineParams() const noexcept;
    // The engine's settings from the live parameter values, bypass included (for the editor's
    // displays; both channel sets as stored, whatever the mode).
    EngineSettings snapshotSettings() const noexcept;

    juce::AudioProcessorValueTreeState& getState() noexcept { return parameters; }
    // The state tree's root properties (the editor's settings, the preset name). Hosts save and
    // load from threads of their own while the editor writes these on the message thread, so
    // they are written and copied under the lock that saving and loading take. Never the audio
    // thread's business.
    void setStateProperty (const juce::Identifier& name, const juce::var& value);
    // A tree of the root's type holding a copy of its properties, children left out.
    juce::ValueTree copyStateProperties() const;
    // The "preset" property. Gesture callbacks read it while a parameter holds its listener lock,
    // which a state load takes inside the tree's lock; a copy under a lock of its own (taken last,
    // holding nothing) keeps the two from waiting on each other.
    juce::String getPresetName() const;
    // Told on the message thread after every preset load, with where the preset came from.
    virtual void presetLoaded (const PresetLocation&) {}
    int getActiveEngineIndex() const noexcept { return activeEngine.load(); }
    const DspEngine& getEngine (int index) const noexcept { return engines[(size_t) index]; }
    double getCurrentSampleRate() const noexcept { return currentSampleRate.load(); }
    bool isResetPending() const noexcept { return resetRequested.load(); }
    // Whether the last block was skipped as settled silence (audio thread and tests).
    bool isIdle() const noexcept { return lastBlockSkipped; }
    // For tests that compare idling with processing every block; on by default.
    // Off: every block is processed and no stage settles to rest, as processing without idling.
    void setIdleAllowed (bool allowed) noexcept { idleAllowed.store (allowed); }

    // The name of the optional second input bus, whose signal an external key source listens to.
    static constexpr const char* keyBusName = "Key";
    // Whether the last block came with a key from the host (for the editor's KEY view).
    bool isKeyConnected() const noexcept { return keyConnected.load (std::memory_order_relaxed); }

    // Peaks, gain reduction, match values and the analyzer ring, for the editor.
    ProcessorMeters& getMeters() noexcept { return meters; }

    // A/B slots. Message thread.
    SlotValues captureSlotValues() const;
    void selectSlot (int slot);
    void copyToOtherSlot();
    int getSlotIndex() const noexcept { return slotIndex.load(); }
    SlotValues getOtherSlot() const;
    const std::vector<juce::RangedAudioParameter*>& getSnapshotParams() const noexcept { return snapshotParams; }

    // The shown preset's values: taken when a preset is loaded or saved, and from a loaded state.
    // Whether the settings differ from them now. Message thread.
    void markPresetReference();
    bool settingsDifferFromPreset();
    // Counts every parameter change, from any thread, and every new preset reference: the editor
    // looks again only when one of them or the state version moved.
    std::atomic<uint32_t> parameterChanges { 0 };
    uint32_t presetReferenceChanges = 0;

    // Edit history. Message thread.
    void recordSnapshot();
    void applySnapshot (const HistorySnapshot& snapshot);
    void undo();
    void redo();
    void flushGesture();
    bool canUndo() const;
    bool canRedo() const;

    std::atomic<int32_t> stateVersion { 0 };
    std::atomic<int32_t> historyVersion { 0 };

    // Runs a stored callback on the message thread.
    class Later : public juce::AsyncUpdater
    {
    public:
        std::function<void()> callback;
        void handleAsyncUpdate() override
        {
            if (callback)
                callback();
        }
    };

private:
    static BusesProperties busesFor (WrapperType wrapper);
    struct KeyLines
    {
        const float* first = nullptr;
        const float* second = nullptr; // null for a mono key
    };
    // The key bus's lines in a block's buffer, none when the host gives no key.
    KeyLines keyLines (juce::AudioBuffer<float>& buffer) const noexcept;
    void processAudio (juce::AudioBuffer<float>& buffer, bool bypass) noexcept;
    static void clearUnusedOutputs (juce::AudioBuffer<float>& buffer, const KeyLines& key, int used, int n) noexcept;
    bool skipSettledBlock (DspEngine& engine, float* const* channels, bool paramsUnchanged, bool bypass,
                           bool stereoSource, int c, int n) noexcept;
    void checkSettled (float* const* channels, bool silentInput, bool settledElsewhere, bool bypass, int c, int n) noexcept;
    template <class Region>
    void visitState (Region& region) const;
    RawParamValues readRawValues() const noexcept;
    void acquireEngineLock() noexcept;
    void releaseEngineLock() noexcept { engineLock.store (0, std::memory_order_release); }
    void tryStandbyHandover (const std::array<float, numCapturedParams>& now) noexcept;
    static bool isPlainListening (const RawParamValues& raw) noexcept;
    void publishMeters (const DspEngine& engine, const float* const* output, bool captured, bool stereoSource,
                        int c, int n) noexcept;
    // Gain reduction, match and the analyzer feed: publishMeters() without the output peaks.
    void publishReadouts (const DspEngine& engine, const float* const* output, bool captured, bool stereoSource,
                          int c, int n) noexcept;
    // Loads the program setCurrentProgram() left for the message thread (presets layer).
    void loadPendingProgram();
    // A host that picks a program and then reads the state gets the program's settings.
    void awaitPendingProgram();
    HistorySnapshot currentSnapshot() const;
    void clearHistoryAfterStateLoad();
    bool isHistoryParameter (int parameterIndex) const;

    juce::AudioProcessorValueTreeState parameters;
    // Held while the state tree is copied, replaced or its root properties touched.
    mutable juce::CriticalSection stateTreeLock;
    mutable juce::CriticalSection presetNameLock;
    juce::String presetName; // guarded by presetNameLock

    std::array<std::array<std::atomic<float>*, numChannelParams>, 2> channelParamRaw {};
    std::array<std::array<float, numChannelParams>, 2> channelParamDefaults {};
    std::array<std::atomic<float>*, numEngineParams> engineParamRaw {};
    juce::AudioParameterBool* bypassParam = nullptr;

    std::array<DspEngine, 2> engines;
    std::atomic<int32_t> activeEngine { 0 };
    std::atomic<int32_t> engineLock { 0 };

    std::atomic<bool> engineReady { false };
    std::atomic<bool> audioStarted { false };
    std::atomic<bool> standbyReady { false };
    std::atomic<bool> stateLoading { false };
    std::atomic<bool> resetRequested { false };
    std::atomic<bool> playingSincePrepare { false };
    MillisecondClock millisecondClock;
    std::atomic<double> lastBypassOnMs { -1.0e9 };

    std::array<float, numCapturedParams> standbyRecord {};
    std::array<float, numCapturedParams> previousBlockParams {};

    std::atomic<double> currentSampleRate { 48000.0 };
    int32_t preparedChannels = 2;

    std::array<std::vector<float>, 2> captureBuffers;
    ProcessorMeters meters;
    ResetContinuation resetContinuation;
    SoloBandFilter soloBand;
    IdleGate idleGate;
    std::atomic<bool> idleAllowed { true };
    std::atomic<bool> keyConnected { false };
    bool lastBlockSkipped = false;

    // Every parameter but the monitoring controls, in creation order.
    std::vector<juce::RangedAudioParameter*> snapshotParams;
    PresetReference presetReference;
    juce::CriticalSection abLock;
    SlotValues otherSlot;                 // guarded by abLock
    std::atomic<int32_t> slotIndex { 0 }; // 0 = A live, 1 = B live

    EditHistory editHistory;
    bool gesturePending = false;
    bool suppressHistory = false;
    std::atomic<bool> historyResetPending { false };
    Later later;
    // A program picked off the message thread, -1 for none; a state load drops it.
    std::atomic<int32_t> pendingProgram { -1 };
    Later programLoad;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvelProcessor)
};

} // namespace korvel
