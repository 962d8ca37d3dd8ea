/*
 * Converts between frequency or level and design-unit points, places the dots and finds the one
 * under the pointer. Each dot's x comes from its frequency, and its y usually from the curve at
 * that x. Both are clamped, so a dot stays within reach even when its curve runs off the scale.
 */
#include "editor/dots/DotGeometry.h"

#include "core/engine/curve/ResponseCurve.h"
#include "core/parameters/SteppedFrequencies.h"
#include "editor/display/CurveGeometry.h"
#include "editor/dots/DotTables.h"

#include <cmath>

namespace korvel::dots
{

double choiceFrequency (int channelParam, int index) noexcept
{
    // Positions without a stepped frequency use a fixed off frequency, so their dot still has a
    // place; every parameter other than lowCut gets highCutOffHz.
    return steppedFrequencyHz (channelParam, index).value_or (channelParam == cp::lowCut ? lowCutOffHz : highCutOffHz);
}

double frequencyAtX (double x) noexcept
{
    // No limit is applied to x here; the drag code snaps or clamps the result.
    return axis::frequency ((x - curve::plotLeft) / curve::plotWidth);
}

float dotX (double hz) noexcept
{
    return juce::jlimit (minX, maxX, curve::xForFrequency (hz));
}

float dotY (double db, double range) noexcept
{
    return juce::jlimit (minY, maxY, curve::yForDb (db, range));
}

namespace
{
constexpr size_t curvePoints = (size_t) curvePointCount;
}

float curveValueAt (const std::vector<float>& values, float x) noexcept
{
    constexpr int lastPoint = (int) curvePoints - 1;
    if (values.size() != curvePoints)
        return 0.0f;
    // Picks the nearest of the 322 points without interpolating: a quarter of the way across is
    // 0.25 * 321 = 80.25, so index 80.
    const int index = juce::jlimit (0, lastPoint, (int) std::lround ((x - curve::plotLeft) / curve::plotWidth * (float) lastPoint));
    return values[(size_t) index];
}

std::array<juce::Point<float>, 8> eqDotPositions (const std::array<double, 8>& hz, const std::vector<float>& response,
                                                  double range)
{
    constexpr int maxSteps = 4;
    std::array<juce::Point<float>, 8> placed;
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const float x = dotX (hz[i]);
        auto& p = placed[i];
        p = { x, dotY (curveValueAt (response, x), range) };
        const float direction = eqDots[i].hasOnlyAtten() ? 1.0f : -1.0f;
        // Earlier rows stay put and later ones move away, downwards if they only attenuate. The
        // step limit is needed because a dot held at minY or maxY can no longer gain distance.
        for (size_t j = 0; j < i; ++j)
            for (int step = 0; step < maxSteps && p.getDistanceFrom (placed[j]) < overlapStep; ++step)
                p.y = juce::jlimit (minY, maxY, p.y + direction * overlapStep);
    }
    return placed;
}

std::array<juce::Point<float>, 5> keyDotPositions (const std::array<KeyBand, 5>& bands, const std::vector<float>& keyCurve,
                                                   double range)
{
    std::array<juce::Point<float>, 5> placed;
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const auto& band = bands[i];
        const float x = dotX (band.hz);
        // A band that is off sits at its own gain, as does one whose curve is not ready. The size
        // is tested here because curveValueAt would return 0 dB instead.
        const bool onTheCurve = band.on && keyCurve.size() == curvePoints;
        const double level = onTheCurve ? (double) curveValueAt (keyCurve, x) : band.gainDb.value_or (0.0);
        placed[i] = { x, dotY (level, range) };
    }
    return placed;
}

int hitTest (const juce::Point<float>* positions, int count, juce::Point<float> p) noexcept
{
    if (! hitRegion.contains (p))
        return -1;
    int best = -1;
    float bestDistance = hitRadius * hitRadius;
    for (int i = 0; i < count; ++i)
    {
        const float d = positions[i].getDistanceSquaredFrom (p);
        // With `<=`, the later row wins when two dots are equally near.
        if (d < hitRadius * hitRadius && (best < 0 || d <= bestDistance))
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}
} // namespace korvel::dots
