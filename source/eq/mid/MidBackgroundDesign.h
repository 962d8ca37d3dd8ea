#pragma once

// The accurate (cold) design of the mid network's final setting, cut into small steps so that
// the audio thread can make it a little at a time while a glide runs: model and discretisation,
// grid responses 8 frequencies at a time, fit set-up, 4 phase solves at a time, 2 refinement
// iterations at a time, output. Allocates nothing.

#include "eq/design/StateSpaceDesign.h"
#include "eq/design/StateSpaceDesigner.h"
#include "eq/mid/MidNetwork.h"

namespace korvel
{

class MidBackgroundDesign
{
public:
    void setSampleRate (double sampleRate);

    void start (const MidNetworkValues& finalValues) noexcept;
    void cancel() noexcept { stage = Stage::idle; }

    // The other channel's job: when it has finished a design of the same final setting, a step of
    // this job takes that outcome instead of working on (null: work alone).
    void followDesignsOf (const MidBackgroundDesign* leader) noexcept { peer = leader; }

    // One step; does nothing unless running.
    void step() noexcept;
    // Every remaining step at once.
    void complete() noexcept;

    bool running() const noexcept { return stage != Stage::idle && stage != Stage::done && stage != Stage::failed; }
    bool finished() const noexcept { return stage == Stage::done || stage == Stage::failed; }
    bool succeeded() const noexcept { return stage == Stage::done; }
    int stepsTaken() const noexcept { return steps; }

    const StateSpaceDesign<6>& result() const noexcept { return design; }
    const MidDesigner& designer() const noexcept { return designerObject; }

private:
    // clang-format off
    enum class Stage { idle, model, responses, fitSetup, solves, refinement, output, done, failed };
    // clang-format on

    static constexpr int responsesPerStep = 8;
    static constexpr int solvesPerStep = 4;
    static constexpr int iterationsPerStep = 2;

    MidDesigner designerObject { DesignProfiles::mids };
    MidNetworkValues settings;
    StateSpaceDesign<6> design;
    Stage stage = Stage::idle;
    int steps = 0;

    // The setting of the last job that ran to its end, and whether it succeeded.
    bool hasFinished = false;
    bool finishedOk = false;
    MidNetworkValues finishedSettings;
    const MidBackgroundDesign* peer = nullptr;

    bool adoptPeerOutcome() noexcept;
    void markFinished (bool ok) noexcept;
};

} // namespace korvel
