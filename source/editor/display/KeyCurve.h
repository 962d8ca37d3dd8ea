#pragma once

#include "fet/FetSettings.h"

#include <vector>

namespace korvel
{

// The key equaliser's response in dB at the curve view's 322 frequencies. Cheap enough for the
// message thread; rates below 8 kHz are drawn as 8 kHz so the upper bands stay below Nyquist.
std::vector<float> computeKeyCurve (const FetKeySettings& settings, double sampleRate);

} // namespace korvel
