/*
 * Plays the host between audio blocks: it changes parameters, loads presets and states, resets,
 * and picks the next block's size and key connection. Each kind of action has its own due time in
 * samples; beforeBlock() performs what has come due, then ends a bypass or resets in a gap if
 * their time has come, and finally advances the running parameter moves. One seeded generator
 * makes the choices here, so adding, removing or reordering a draw changes the rest of the run for
 * a given seed.
 */
#include "soak/HostSchedule.h"

#include "core/parameters/ParameterTable.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetLoading.h"

#include <algorithm>

namespace korvel::soak
{

namespace
{
// Mean seconds between actions of each kind, in the order of HostSchedule::Action.
constexpr std::array<double, 12> meanSeconds { 0.25, 20.0, 15.0, 45.0, 20.0, 30.0, 10.0, 3.0, 45.0, 60.0, 30.0, 0.25 };
// Limit on moves running at once; a start that comes due beyond it is dropped.
constexpr size_t maxMoves = 12;
// Block sizes hosts like; the rest of the time any size up to the prepared maximum.
constexpr std::array<int, 9> usualBlockSizes { 32, 64, 128, 256, 441, 480, 512, 1000, 1024 };

bool isMonitoringId (const juce::String& id)
{
    for (int i = 0; i < numEngineParams; ++i)
        if (isMonitoringParam (i) && id == engineParamSpecs[(size_t) i].id)
            return true;
    return false;
}
} // namespace

void deliverPendingMessages()
{
    // A marker posted last: once it has run, so has everything posted before it.
    bool reached = false;
    // If the marker could not be posted, the loop below would never end. Capturing a local by
    // reference works because the function does not return until the marker has run.
    if (! juce::MessageManager::callAsync ([&reached] { reached = true; }))
        return;
    auto* messages = juce::MessageManager::getInstance();
    while (! reached)
        messages->runDispatchLoopUntil (0);
}

HostSchedule::HostSchedule (KorvelProcessor& p, MusicSource& s, uint64_t seed, double sampleRate, int maxBlockSize,
                            std::vector<juce::File> userPresets, juce::MemoryBlock fullChainState)
    : processor (p)
    , source (s)
    , random (seed)
    , fs (sampleRate)
    , maxBlock (maxBlockSize)
    , userPresetFiles (std::move (userPresets))
    , fullChain (std::move (fullChainState))
{
    // Catches a missing or extra entry, but not entries in the wrong order.
    static_assert (meanSeconds.size() == actionCount);
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto id = ranged->getParameterID();
            // Bypass and routing have actions of their own.
            if (id == engineParamSpecs[ep::bypass].id || id == engineParamSpecs[ep::mode].id)
                continue;
            // The two lists grow together, so an index into one is valid for the other.
            automatable.push_back (ranged);
            monitoring.push_back (isMonitoringId (id));
        }
    for (size_t a = 0; a < dueAt.size(); ++a)
        dueAt[a] = seconds (random.wait (meanSeconds[a]));
    blockSize = std::min (512, maxBlock);
}

BlockPlan HostSchedule::beforeBlock (int64_t position)
{
    // Actions due in the same block run in enum order, not by due time. The inner loop catches up
    // when a block was long enough for one kind to come due more than once.
    for (size_t a = 0; a < dueAt.size(); ++a)
        while (dueAt[a] <= position)
        {
            // Gaps stay mostly undisturbed, so that the processor gets to idle in them.
            const auto action = (Action) a;
            if (! source.isSilent() || action == deliverMessages || random.chance (0.25))
                perform (action, position);
            // Counts on from the due time and not from the block's start, so the average rate does
            // not depend on block size. The minimum of one sample guarantees that the loop ends.
            dueAt[a] += std::max<int64_t> (1, seconds (random.wait (meanSeconds[a])));
        }
    if (bypassOffAt >= 0 && position >= bypassOffAt)
    {
        setSwitch ("bypass", false);
        bypassOffAt = -1;
    }
    // Calls perform() directly, past the silence test above, because this reset is meant to land
    // in the gap.
    if (gapResetAt >= 0 && position >= gapResetAt)
    {
        perform (hostReset, position);
        gapResetAt = -1;
    }
    // Comes last so that a move begun just now takes effect in this very block, and running moves
    // reassert their values over a preset or state loaded above.
    advanceMoves (position);
    return { blockSize, keyConnected };
}

void HostSchedule::perform (Action action, int64_t position)
{
    switch (action)
    {
        case startMove:
            if (moves.size() < maxMoves && ! source.isSilent())
                beginMove (position);
            break;
        case changeRouting:
        {
            const auto* mode = processor.getState().getParameter (engineParamSpecs[ep::mode].id);
            const int now = (int) std::lround (mode->convertFrom0to1 (mode->getValue()));
            // Always a different mode: from 2 the sum is 3 or 4, which wraps to 0 or 1.
            setChoice (engineParamSpecs[ep::mode].id, (now + 1 + random.below (2)) % 3);
            ++done.routing;
            break;
        }
        case loadPreset:
            // Without user presets it is always a factory one; otherwise that happens 55 % of the
            // time.
            if (userPresetFiles.empty() || random.chance (0.55))
            {
                loadFactoryPreset (processor, (size_t) random.below ((int) factoryPresets().size()));
                ++done.factoryPresets;
            }
            else
            {
                loadPresetFile (processor, userPresetFiles[(size_t) random.below ((int) userPresetFiles.size())]);
                ++done.userPresets;
            }
            break;
        case loadState:
            // A host saving and restoring its project, or going back to the full chain.
            if (random.chance (0.5))
            {
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                processor.setStateInformation (saved.getData(), (int) saved.getSize());
            }
            else
            {
                processor.setStateInformation (fullChain.getData(), (int) fullChain.getSize());
            }
            ++done.stateLoads;
            break;
        case switchSlot:
            if (random.chance (0.25))
                processor.copyToOtherSlot();
            processor.selectSlot (1 - processor.getSlotIndex());
            ++done.slotChanges;
            break;
        case bypass:
            // A bypass that comes due during another is ignored, so the pending end is not moved.
            if (bypassOffAt < 0)
            {
                setSwitch ("bypass", true);
                bypassOffAt = position + seconds (random.logUniform (0.3, 6.0));
                ++done.bypasses;
            }
            break;
        case toggleKey:
            // Only noted here; the caller learns of it through the returned BlockPlan.
            keyConnected = ! keyConnected;
            ++done.keyChanges;
            break;
        case changeBlockSize:
            // Usual sizes are cut to the prepared maximum: with 256, six of the nine entries give
            // 256. The other branch gives 1 to maxBlock.
            blockSize = random.chance (0.7) ? std::min (maxBlock, usualBlockSizes[(size_t) random.below ((int) usualBlockSizes.size())])
                                            : 1 + random.below (maxBlock);
            ++done.blockSizes;
            break;
        case silentGap:
            if (! source.isSilent())
            {
                source.silenceFor (seconds (random.uniform (3.0, 8.0)));
                ++done.gaps;
                // Half the time the host stops its transport, and resets, early in the gap: after
                // music the slowest tails take far longer than a gap to die away exactly, so a
                // reset is what lets the processor idle in it.
                if (random.chance (0.5))
                    gapResetAt = position + seconds (random.uniform (0.2, 1.5));
            }
            break;
        case hostReset:
            processor.reset();
            ++done.resets;
            break;
        case undoOrRedo:
            if (random.chance (0.5))
                processor.undo();
            else
                processor.redo();
            ++done.undoRedo;
            break;
        case deliverMessages:
            deliverPendingMessages();
            break;
        case actionCount:
            break;
    }
}

void HostSchedule::beginMove (int64_t position)
{
    const auto index = (size_t) random.below ((int) automatable.size());
    auto* parameter = automatable[index];
    // One move per parameter, so two never pull at the same value. The start is dropped and not
    // counted.
    for (const auto& move : moves)
        if (move.parameter == parameter)
            return;

    Move move;
    move.parameter = parameter;
    move.from = parameter->getValue();
    const int steps = parameter->getNumSteps();
    // Aims at a real step: three steps give 0, 0.5 or 1. JUCE reports a huge step count for
    // parameters without real steps, and those take any value.
    if (parameter->isDiscrete() && steps > 1 && steps < 1000)
        move.to = (float) random.below (steps) / (float) (steps - 1);
    else
        move.to = (float) random.uniform();
    move.start = position;
    // Half the moves are jumps, with the ramp ending where it starts.
    move.rampEnd = position + (random.chance (0.5) ? seconds (random.logUniform (0.02, 4.0)) : 0);
    move.holdEnd = move.rampEnd + seconds (random.logUniform (0.05, 8.0));
    move.gesture = random.chance (0.6);
    move.restore = monitoring[index];
    if (move.gesture)
    {
        parameter->beginChangeGesture();
        ++done.gestures;
    }
    moves.push_back (move);
    ++done.moves;
}

void HostSchedule::advanceMoves (int64_t position)
{
    for (const auto& move : moves)
    {
        float value = move.to;
        // A jump never gets in here, which also keeps the division from a zero length. A ramp from
        // 0.2 to 0.8 over samples 1000 to 3000 stands at 0.35 at 1500.
        if (position < move.rampEnd)
            value = move.from + (move.to - move.from) * (float) (position - move.start) / (float) (move.rampEnd - move.start);
        // Skips needless notifications, yet sets the value again if something else changed it
        // during the hold.
        if (move.parameter->getValue() != value)
            move.parameter->setValueNotifyingHost (value);
    }
    const auto finished = [position] (const Move& move) { return position >= move.holdEnd; };
    // Finished moves are closed before they are erased, using the same test, so an open gesture is
    // not lost with its entry.
    for (const auto& move : moves)
        if (finished (move))
            endMove (move);
    moves.erase (std::remove_if (moves.begin(), moves.end(), finished), moves.end());
}

void HostSchedule::endMove (const Move& move)
{
    // The return to the default belongs to the gesture, so it comes before the gesture's end.
    if (move.restore)
        move.parameter->setValueNotifyingHost (move.parameter->getDefaultValue());
    if (move.gesture)
        move.parameter->endChangeGesture();
}

// Ordinary parameters stay where their moves left them; monitoring ones go back to their defaults,
// whether or not a move was running on them. Due times are kept, so another beforeBlock() would
// take up the schedule again.
void HostSchedule::stopMoves()
{
    for (const auto& move : moves)
        if (move.gesture)
            move.parameter->endChangeGesture();
    moves.clear();
    for (size_t i = 0; i < automatable.size(); ++i)
        if (monitoring[i] && automatable[i]->getValue() != automatable[i]->getDefaultValue())
            automatable[i]->setValueNotifyingHost (automatable[i]->getDefaultValue());
    setSwitch ("bypass", false);
    bypassOffAt = -1;
}

// Takes the index in the parameter's own units and wraps the change in a gesture, as a click on
// the panel would. The id must name an existing parameter.
void HostSchedule::setChoice (const char* id, int index)
{
    auto* parameter = processor.getState().getParameter (id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    parameter->endChangeGesture();
}

void HostSchedule::setSwitch (const char* id, bool on)
{
    setChoice (id, on ? 1 : 0);
}

} // namespace korvel::soak
