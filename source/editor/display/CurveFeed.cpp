/*
 * Compares the inputs with those of the last call to decide when curves are computed again, on the
 * worker or here.
 */
#include "editor/display/CurveFeed.h"

#include "editor/display/KeyCurve.h"

namespace korvel
{

bool CurveFeed::update (const EngineSettings& settings, double sampleRate)
{
    const auto request = makeCurveRequest (settings, sampleRate);
    const auto requestKey = curveRequestKey (request);
    // Empty before the first request, so the first call posts.
    if (requestKey != lastRequestKey)
    {
        lastRequestKey = requestKey;
        worker.post (request);
    }
    // Asked on each call, since a result arrives some time after its request.
    return worker.collect (seenGeneration, responseCurves);
}

bool CurveFeed::updateKeyCurve (const FetKeySettings& inputs, double sampleRate)
{
    if (keyInputsValid && inputs == keyInputs && sampleRate == keyRate && key.size() == (size_t) curvePointCount)
        return false;
    keyInputs = inputs;
    keyRate = sampleRate;
    keyInputsValid = true;
    key = computeKeyCurve (inputs, sampleRate);
    return true;
}

void CurveFeed::forgetKeyCurve()
{
    keyInputsValid = false;
    key.clear();
}

} // namespace korvel
