#pragma once

#include "editor/display/DisplayRecord.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

namespace korvel
{

class AnalyzerView;

// What the curve view shows in one paint: the display's record and what it points at.
struct CurveViewFrame : DisplayRecord
{
    const std::array<std::vector<float>, 2>* responses = nullptr; // 322 dB values per set, or empty
    const std::vector<float>* keyCurve = nullptr;
    const AnalyzerView* analyzerView = nullptr;      // drawn when `analyzer` is on
    std::function<void (juce::Graphics&)> paintDots; // EQ dots, or key dots in KEY mode
};

// The display at the top of the panel: analyzer, response curves, labels, off-scale markers,
// banners and the KEY overlay, painted in design units.
namespace curveview
{
void paint (juce::Graphics& g, const CurveViewFrame& frame);

// "+14.2 dB", "-13.0 dB".
juce::String levelText (double db);
// "250 Hz", "2.5 kHz", "12 kHz".
juce::String soloFrequencyText (double hz);
// "S: LISTENING 250 Hz - 2.5 kHz", "S: LISTENING below 120 Hz", "S: LISTENING above 8.0 kHz".
juce::String soloBannerText (const SoloBandRange& band);
// "KEY   FET STEREO   -   the EQ is locked (KEY again: back)" and its Dual / Mid/Side forms.
juce::String keyPillText (RoutingMode mode, int keyEditChannel);
// "EXTERNAL KEY", or the fallback when none arrives; empty for the internal key.
juce::String keySourceText (KeyFeed feed);

extern const char* const dotsHelpText;
extern const char* const keyHelpText;
} // namespace curveview

} // namespace korvel
