/*
 * Spreads one cold mid-stage design over many short calls. After a start, each step advances a
 * stage machine by a bounded amount of work, from building the model through responses, fit setup,
 * solves and refinement to the output. Before working, a step first looks for a peer's finished
 * outcome with identical inputs and takes that instead.
 */
#include "eq/mid/MidBackgroundDesign.h"

#include <array>
#include <cstring>

namespace korvel
{

void MidBackgroundDesign::setSampleRate (double fs)
{
    designerObject.setSampleRate (fs);
    // Outcomes belong to one sample rate, so the finished one is withdrawn from the peer too.
    stage = Stage::idle;
    hasFinished = false;
}

void MidBackgroundDesign::start (const MidNetworkValues& finalValues) noexcept
{
    settings = finalValues;
    // A run still under way is abandoned; the last finished outcome stays on offer to the peer.
    stage = Stage::model;
    steps = 0;
}

bool MidBackgroundDesign::adoptPeerOutcome() noexcept
{
    // Settings are compared byte for byte, so 0.0 and -0.0 count as different and merely cost a
    // design of its own.
    if (peer == nullptr || ! peer->hasFinished
        || peer->designerObject.sampleRate() != designerObject.sampleRate()
        || std::memcmp (&peer->finishedSettings, &settings, sizeof settings) != 0)
        return false;
    if (peer->finishedOk)
    {
        design = peer->design;
        // The target phasors come along with the design, so later warm designs can start from
        // them.
        designerObject.seedTargets (peer->designerObject.targetPhasors(), peer->designerObject.previousGridSize());
    }
    // A peer's failure is adopted as well, with nothing copied.
    markFinished (peer->finishedOk);
    return true;
}

void MidBackgroundDesign::markFinished (bool ok) noexcept
{
    stage = ok ? Stage::done : Stage::failed;
    hasFinished = true;
    finishedOk = ok;
    finishedSettings = settings;
}

void MidBackgroundDesign::step() noexcept
{
    if (! running())
        return;
    ++steps;
    if (adoptPeerOutcome())
        return;
    bool ok = true;
    switch (stage)
    {
        case Stage::model:
        {
            ContinuousModel<6> model;
            std::array<double, MidNetwork::extraPoints> extra {};
            ok = MidNetwork::buildModel (settings, model);
            if (ok)
            {
                MidNetwork::extraFrequencies (settings, extra);
                ok = designerObject.begin (model, extra.data(), MidNetwork::extraPoints, false);
            }
            stage = Stage::responses;
            break;
        }
        case Stage::responses:
            ok = designerObject.computeResponses (responsesPerStep);
            if (designerObject.responsesDone())
                stage = Stage::fitSetup;
            break;
        case Stage::fitSetup:
            ok = designerObject.prepareFit();
            stage = Stage::solves;
            break;
        case Stage::solves:
            ok = designerObject.runSolves (solvesPerStep);
            if (designerObject.solvesLeft() == 0)
                stage = Stage::refinement;
            break;
        case Stage::refinement:
            ok = designerObject.runRefinement (iterationsPerStep);
            if (designerObject.iterationsLeft() == 0)
                stage = Stage::output;
            break;
        case Stage::output:
            ok = designerObject.finish (design);
            if (ok)
                markFinished (true);
            break;
        default:
            break;
    }
    // Overrides the stage chosen above, so a failed step ends the run.
    if (! ok)
        markFinished (false);
}

void MidBackgroundDesign::complete() noexcept
{
    while (running())
        step();
}

} // namespace korvel
