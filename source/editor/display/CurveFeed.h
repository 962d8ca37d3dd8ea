#pragma once

#include "core/engine/curve/ResponseCurve.h"
#include "editor/display/CurveThread.h"
#include "fet/FetSettings.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvel
{

// The curves the curve view draws: the response curves, asked of the worker whenever the values
// that shape them change, and the key equaliser's curve, computed here when its inputs change.
// Message thread.
class CurveFeed
{
public:
    // Posts a request when the curves' inputs changed since the last; true when new curves arrived.
    bool update (const EngineSettings& settings, double sampleRate);
    // Computes the key curve again when its inputs changed; true when it did.
    bool updateKeyCurve (const FetKeySettings& inputs, double sampleRate);
    // Drops the key curve (KEY mode left or moved to the other set), so the next update computes it.
    void forgetKeyCurve();

    const CurvePair& responses() const noexcept { return responseCurves; }
    const std::vector<float>& keyCurve() const noexcept { return key; }

private:
    CurvePair responseCurves;
    std::optional<CurveRequestKey> lastRequestKey;
    int32_t seenGeneration = 0;

    std::vector<float> key;
    FetKeySettings keyInputs;
    double keyRate = 0.0;
    bool keyInputsValid = false;

    CurveThread worker; // last, so it stops before anything it could be handed goes away
};

} // namespace korvel
