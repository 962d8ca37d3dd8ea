/*
 * Spreads one filter design over many short calls. start() stores the settings, and each step()
 * does one bounded piece of work and picks the stage for the next call, from model through
 * responses, fit setup, solves and refinement to output. The designer object holds the partial
 * results between calls, so the stages must run in this order.
 */
#include "eq/MidBackgroundDesign.h"

#include <array>

namespace korvel
{

// Drops a design in progress, since its partial results belong to the old rate.
void MidBackgroundDesign::setSampleRate (double fs)
{
    designerObject.setSampleRate (fs);
    stage = Stage::idle;
}

// Calling this during a design abandons it: the next step() begins again from the model.
void MidBackgroundDesign::start (const MidNetworkValues& finalValues) noexcept
{
    settings = finalValues;
    stage = Stage::model;
    steps = 0;
}

void MidBackgroundDesign::step() noexcept
{
    if (! running())
        return;
    ++steps;
    bool ok = true;
    switch (stage)
    {
        case Stage::model:
        {
            ContinuousModel<6> model;
            std::array<double, MidNetwork::kExtraPoints> extra {};
            ok = MidNetwork::buildModel (settings, model);
            if (ok)
            {
                MidNetwork::extraFrequencies (settings, extra);
                ok = designerObject.begin (model, extra.data(), MidNetwork::kExtraPoints, false);
            }
            // Set even when the model failed; the check after the switch then overrides it.
            stage = Stage::responses;
            break;
        }
        case Stage::responses:
            ok = designerObject.computeResponses (kResponsesPerStep);
            // The stage repeats over as many calls as the responses need, as do solves and
            // refinement below.
            if (designerObject.responsesDone())
                stage = Stage::fitSetup;
            break;
        case Stage::fitSetup:
            ok = designerObject.prepareFit();
            stage = Stage::solves;
            break;
        case Stage::solves:
            ok = designerObject.runSolves (kSolvesPerStep);
            if (designerObject.solvesLeft() == 0)
                stage = Stage::refinement;
            break;
        case Stage::refinement:
            ok = designerObject.runRefinement (kIterationsPerStep);
            if (designerObject.iterationsLeft() == 0)
                stage = Stage::output;
            break;
        case Stage::output:
            // The result is written to design only in this last stage.
            ok = designerObject.finish (design);
            stage = Stage::done;
            break;
        default:
            break;
    }
    if (! ok)
        stage = Stage::failed;
}

// Does the remaining work in one go, so the call can take as long as a whole design.
void MidBackgroundDesign::complete() noexcept
{
    while (running())
        step();
}

} // namespace korvel
