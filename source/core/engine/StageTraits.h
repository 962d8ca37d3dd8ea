#pragma once

#include "fet/key/KeyInput.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace korvel
{

template <class T, class = void>
struct HasLatency : std::false_type
{};
template <class T>
struct HasLatency<T, std::void_t<decltype (std::declval<const T&>().latency())>> : std::true_type
{};

// Stages without a latency report have none.
template <class Stage>
int stageLatency (const Stage& stage) noexcept
{
    if constexpr (HasLatency<Stage>::value)
        return stage.latency();
    else
        return 0;
}

template <class T, class = void>
struct FollowsDesigns : std::false_type
{};
template <class T>
struct FollowsDesigns<T, std::void_t<decltype (std::declval<T&>().followDesignsOf (std::declval<const T*>())), decltype (std::declval<const T&>().controlBlockSize()), decltype (std::declval<const T&>().samplesToTick())>> : std::true_type
{};

// Stages that design per control tick can take the other channel's designs when they match; those
// run with both channels in step, one control block at a time (0: any length).
template <class Stage>
int followStep (const Stage& stage) noexcept
{
    if constexpr (FollowsDesigns<Stage>::value)
        return stage.controlBlockSize();
    else
        return 0;
}

// The first of those control blocks ends at the stage's next tick, so that every later one is a
// whole tick: cut anywhere else, each block would run as two short runs.
template <class Stage>
int followFirstStep (const Stage& stage) noexcept
{
    if constexpr (FollowsDesigns<Stage>::value)
        return stage.samplesToTick();
    else
        return 0;
}

template <class Stage>
void followDesigns (Stage& stage, const Stage* leader) noexcept
{
    if constexpr (FollowsDesigns<Stage>::value)
        stage.followDesignsOf (leader);
}

template <class T, class = void>
struct ListsState : std::false_type
{};
template <class T>
struct ListsState<T, std::void_t<decltype (std::declval<const T&>().visitState (std::declval<void (&) (const void*, std::size_t)>()))>> : std::true_type
{};

// A stage's state for the settledness check: the stage's own listing (which can leave out scratch
// and add heap buffers), else its bytes.
template <class Stage, class Region>
void visitStageState (const Stage& stage, Region& region)
{
    if constexpr (ListsState<Stage>::value)
        stage.visitState (region);
    else
        region (&stage, sizeof (Stage));
}

template <class T, class = void>
struct Rests : std::false_type
{};
template <class T>
struct Rests<T, std::void_t<decltype (std::declval<T&>().setRestAllowed (true)), decltype (std::declval<T&>().setGainAfterDb (0.0))>> : std::true_type
{};

// Stages that settle to rest after silence take whether they may and the gain that follows them.
template <class Stage>
void applyRestSettings (Stage& stage, bool allowed, double gainAfterDb) noexcept
{
    if constexpr (Rests<Stage>::value)
    {
        stage.setRestAllowed (allowed);
        stage.setGainAfterDb (gainAfterDb);
    }
}

template <class T, class = void>
struct RunsSilenceCheaply : std::false_type
{};
template <class T>
struct RunsSilenceCheaply<T, std::void_t<decltype (std::declval<T&>().processSilence (0, true, std::declval<float*>(), std::declval<float*>()))>> : std::true_type
{};

// A compressor stage on a silent block the caller skips: its own cheap way where it has one,
// else process() on the caller's silent buffers.
template <class Stage>
void runOnSilence (Stage& stage, int count, bool mono, float* first, float* second) noexcept
{
    if constexpr (RunsSilenceCheaply<Stage>::value)
        stage.processSilence (count, mono, first, second);
    else
        stage.process (first, mono ? nullptr : second, count);
}

template <class T, class = void>
struct PairsChannels : std::false_type
{};
template <class T>
struct PairsChannels<T, std::void_t<decltype (T::processPair (std::declval<T&>(), std::declval<T&>(), std::declval<float*>(), std::declval<float*>(), 0))>> : std::true_type
{};

// Both channels' instances of a stage, each switched in and settled: run together where the stage
// can, so that their per-sample recursions overlap; otherwise the first, then the second.
template <class Stage>
void processStagePair (Stage& a, Stage& b, float* first, float* second, int count)
{
    if constexpr (PairsChannels<Stage>::value)
    {
        Stage::processPair (a, b, first, second, count);
    }
    else
    {
        a.process (first, count);
        b.process (second, count);
    }
}

template <class T, class = void>
struct TakesKey : std::false_type
{};
template <class T>
struct TakesKey<T, std::void_t<decltype (std::declval<T&>().process (std::declval<float*>(), std::declval<float*>(), 0, KeyInput {}))>> : std::true_type
{};

// A compressor unit's block with the external key; a unit without a key input runs without it.
template <class Unit>
void processFetUnit (Unit& unit, float* first, float* second, int count, KeyInput key)
{
    if constexpr (TakesKey<Unit>::value)
        unit.process (first, second, count, key);
    else
        unit.process (first, second, count);
}

} // namespace korvel
