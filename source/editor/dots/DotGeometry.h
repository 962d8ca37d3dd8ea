#pragma once

// Where the band dots sit on the curve plot and which one a point touches, in design units.

#include "editor/display/CurveGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

namespace korvel::dots
{
// Dots keep this far inside the plot.
inline constexpr float plotInset = 14.0f;
inline constexpr float minX = curve::plotLeft + plotInset, maxX = curve::plotLeft + curve::plotWidth - plotInset;
inline constexpr float minY = (float) layout::plotBox.y + plotInset;
inline constexpr float maxY = (float) (layout::plotBox.y + layout::plotBox.h) - plotInset;
inline constexpr float overlapStep = 30.0f;
inline constexpr float hitRadius = 18.0f;
// Only points inside this region, the plot grown by 4, can touch a dot.
inline const juce::Rectangle<float> hitRegion = layout::plotBox.toFloat().expanded (4.0f);

// Where a cut filter's "Off" sits: just past the edge the filter opens towards.
inline constexpr double lowCutOffHz = 21.0, highCutOffHz = 19500.0;

// The frequency at which a stepped switch's position is drawn: its table's frequency, or for
// "Off" the edge above.
double choiceFrequency (int channelParam, int index) noexcept;

// The frequency at a plot x (the inverse of the curve view's frequency axis).
double frequencyAtX (double x) noexcept;

// A dot's x for its frequency and y for its level, kept inside the plot.
float dotX (double hz) noexcept;
float dotY (double db, double range) noexcept;

// A 322-point curve's value at a plot x; 0 while the curve has not arrived.
float curveValueAt (const std::vector<float>& curve, float x) noexcept;

// The equaliser dots for their frequencies on the selected set's response. A dot that would cover
// one placed before it steps away: down for the atten-only bands, up for the rest.
std::array<juce::Point<float>, 8> eqDotPositions (const std::array<double, 8>& hz, const std::vector<float>& response,
                                                  double range);

struct KeyBand
{
    double hz = 1000.0;
    std::optional<double> gainDb; // only the shelves and the bell have one
    bool on = false;
};

// The key dots ride on the key curve where their band is on, else at their own gain.
std::array<juce::Point<float>, 5> keyDotPositions (const std::array<KeyBand, 5>& bands, const std::vector<float>& keyCurve,
                                                   double range);

// The row of the dot nearest to p within the hit radius (the later row on a tie), or -1.
int hitTest (const juce::Point<float>* positions, int count, juce::Point<float> p) noexcept;

template <std::size_t N>
int hitTest (const std::array<juce::Point<float>, N>& positions, juce::Point<float> p) noexcept
{
    return hitTest (positions.data(), (int) N, p);
}
} // namespace korvel::dots
