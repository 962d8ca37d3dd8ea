#pragma once

// The host's side of the soak: seeded random moves and calls made between blocks, as a host's
// automation, a user at the panel and a session's transport make them. Everything runs on the
// calling thread, which is the message thread and the audio thread at once, so that a seed
// gives the same run every time.

#include "core/plugin/KorvelProcessor.h"
#include "soak/MusicSource.h"
#include "soak/SoakRandom.h"

#include <array>
#include <cstdint>
#include <vector>

namespace korvel::soak
{

// How often each kind of host action happened.
struct ActionCounts
{
    int64_t moves = 0, gestures = 0, routing = 0, factoryPresets = 0, userPresets = 0, stateLoads = 0,
            slotChanges = 0, bypasses = 0, keyChanges = 0, blockSizes = 0, gaps = 0, resets = 0, undoRedo = 0;
};

// What the next block looks like.
struct BlockPlan
{
    int size = 0;
    bool keyConnected = false;
};

class HostSchedule
{
public:
    HostSchedule (KorvelProcessor& processor, MusicSource& source, uint64_t seed, double sampleRate,
                  int maxBlockSize, std::vector<juce::File> userPresets, juce::MemoryBlock fullChainState);

    // Makes the moves and calls due before the block that starts `position` samples into the run.
    BlockPlan beforeBlock (int64_t position);

    // Ends every move and open gesture and switches bypass off, for the probe passage.
    void stopMoves();

    const ActionCounts& counts() const noexcept { return done; }

private:
    enum Action
    {
        startMove,
        changeRouting,
        loadPreset,
        loadState,
        switchSlot,
        bypass,
        toggleKey,
        changeBlockSize,
        silentGap,
        hostReset,
        undoOrRedo,
        deliverMessages,
        actionCount
    };

    // One parameter's automation: a jump or a ramp to a target, held for a while, then left there
    // or, for a monitoring control, put back to its default.
    struct Move
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float from = 0.0f, to = 0.0f; // normalised
        int64_t start = 0, rampEnd = 0, holdEnd = 0;
        bool gesture = false;
        bool restore = false;
    };

    int64_t seconds (double s) const noexcept { return (int64_t) (s * fs); }
    void perform (Action action, int64_t position);
    void beginMove (int64_t position);
    void advanceMoves (int64_t position);
    void endMove (const Move& move);
    void setChoice (const char* id, int index);
    void setSwitch (const char* id, bool on);

    KorvelProcessor& processor;
    MusicSource& source;
    SoakRandom random;
    double fs;
    int maxBlock;
    std::vector<juce::File> userPresetFiles;
    juce::MemoryBlock fullChain;

    std::vector<juce::RangedAudioParameter*> automatable;
    std::vector<bool> monitoring; // by index in `automatable`
    std::vector<Move> moves;
    std::array<int64_t, actionCount> dueAt {};
    int64_t bypassOffAt = -1;
    int64_t gapResetAt = -1;
    int blockSize = 512;
    bool keyConnected = true;
    ActionCounts done;
};

// Runs the messages posted so far on the message thread (the edit history's, a program load).
void deliverPendingMessages();

} // namespace korvel::soak
