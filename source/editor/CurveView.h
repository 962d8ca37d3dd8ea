#pragma once

#include "core/engine/SoloBand.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

namespace korvel
{

class AnalyzerView;

// What the curve view shows in one paint; everything is read from the editor at paint time.
struct CurveViewFrame
{
    const std::array<std::vector<float>, 2>* responses = nullptr; // 322 dB values per set, or empty
    const std::vector<float>* keyCurve = nullptr;
    int mode = 0; // 0 Stereo, 1 Dual, 2 Mid/Side
    int selectedChannel = 0;
    int keyEditChannel = -1; // -1 outside KEY mode
    double dbRange = 24.0;
    bool dotsView = false;
    bool bypass = false;
    int solo = 0;                                    // choice index of "solo"
    SoloBandRange soloBand;                          // for the selected set
    const AnalyzerView* analyzer = nullptr;          // null while "ANALYZER" is off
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
juce::String keyPillText (int mode, int keyEditChannel);

extern const char* const dotsHelpText;
extern const char* const keyHelpText;
} // namespace curveview

} // namespace korvel
