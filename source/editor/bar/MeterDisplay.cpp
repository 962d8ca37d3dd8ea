/*
 * Turns raw peaks and gain reduction into moving bars, hold lines and readouts. Each frame, take
 * collects the readings and advance applies them with an instant rise and a timed fall, then tells
 * whether a repaint is due. paint draws the stored values and changes nothing, so it can run any
 * number of times between frames. Levels are kept in dB, and separate copies of the last painted
 * values decide what counts as movement.
 */
#include "editor/bar/MeterDisplay.h"

#include "core/engine/ProcessorMeters.h"
#include "editor/bar/MeterGeometry.h"
#include "editor/frame/DesignLayout.h"
#include "editor/look/Palette.h"
#include "editor/look/PanelFonts.h"

#include <cmath>

namespace korvel
{
namespace
{
constexpr float silenceDb = -100.0f;
constexpr float floorDb = -54.0f; // the bottom of the scale
constexpr float highBarDb = -18.0f;
// Lies 6 dB below the scale's bottom: movement further down triggers no repaint, and a hold at or
// below it reads as "-inf".
constexpr float repaintFloorDb = -60.0f;
constexpr float gainReductionFullDb = 18.0f;

// Tracks of the level meters, in meter order.
constexpr std::array<size_t, MeterDisplay::numLevels> levelTracks { 0, 1, 4, 5 };

float toDb (float peak) noexcept
{
    // The threshold is exactly -100 dB, so the curve meets silenceDb without a jump and log10
    // never sees 0.
    return peak > 1.0e-5f ? 20.0f * std::log10 (peak) : silenceDb;
}

juce::Colour readoutColour (float holdDb)
{
    return holdDb > MeterDisplay::clipDb ? palette::meterClip : palette::lightText;
}
} // namespace

MeterDisplay::Readings MeterDisplay::take (ProcessorMeters& meters)
{
    Readings r;
    // The order here is the meter order that levelTracks and the readout pairs rely on.
    r.peaks = { meters.inputPeak[0].take(), meters.inputPeak[1].take(), meters.outputPeak[0].take(),
                meters.outputPeak[1].take() };
    r.gainReductionDb = { meters.gainReductionDb[0].load(), meters.gainReductionDb[1].load() };
    return r;
}

bool MeterDisplay::advance (const Readings& readings, double dt)
{
    const float fall = fallDbPerSecond * (float) dt;

    for (size_t i = 0; i < gainReduction.size(); ++i)
    {
        const float g = std::abs (readings.gainReductionDb[i]);
        auto& smoothed = gainReduction[i];
        if (g > smoothed)
            smoothed = g;
        else
            smoothed += (float) (1.0 - std::exp (-dt / gainReductionRelease)) * (g - smoothed);
    }

    for (size_t i = 0; i < levels.size(); ++i)
    {
        const float d = toDb (readings.peaks[i]);
        auto& m = levels[i];
        // Rises at once and falls by 20 dB per second, but not past the new reading: from -10 dB
        // with a -30 dB peak, a 0.1 s frame gives -12 dB.
        m.level = d > m.level ? d : std::max (m.level - fall, d);
        // An equal peak also restarts the hold time, so a steady level keeps its line in place.
        if (d >= m.hold)
        {
            m.hold = d;
            m.holdTime = 0.0;
        }
        else
        {
            m.holdTime += dt;
            if (m.holdTime > holdSeconds)
                m.hold = std::max (m.hold - fall, m.level);
        }
    }

    if (! movedSincePainted())
        return false;
    markPainted();
    return true;
}

bool MeterDisplay::movedSincePainted() const noexcept
{
    // The comparison is with the last painted values, not the last frame, so slow drift adds up
    // until it shows. The painted gain reduction starts at -1, which no absolute reading matches,
    // so the first frame counts as moved.
    for (size_t i = 0; i < gainReduction.size(); ++i)
        if (std::abs (gainReduction[i] - paintedGainReduction[i]) > 0.01f)
            return true;
    for (size_t i = 0; i < levels.size(); ++i)
        if (std::abs (std::max (levels[i].level, repaintFloorDb) - paintedLevels[i]) > 0.05f
            || std::abs (std::max (levels[i].hold, repaintFloorDb) - paintedHolds[i]) > 0.05f)
            return true;
    return false;
}

void MeterDisplay::markPainted() noexcept
{
    paintedGainReduction = gainReduction;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        paintedLevels[i] = std::max (levels[i].level, repaintFloorDb);
        paintedHolds[i] = std::max (levels[i].hold, repaintFloorDb);
    }
}

void MeterDisplay::setLevel (int meter, float level, float hold) noexcept
{
    auto& m = levels[(size_t) meter];
    m.level = level;
    m.hold = hold;
    m.holdTime = 0.0;
}

juce::String MeterDisplay::readout (float holdDb)
{
    return holdDb <= repaintFloorDb ? juce::String ("-inf") : juce::String (holdDb, 1);
}

void MeterDisplay::paint (juce::Graphics& g) const
{
    using namespace meters;

    for (size_t i = 0; i < gainReduction.size(); ++i)
    {
        // The bar grows downwards from the centre line: 9 dB gives 61 units, and 18 dB or more the
        // full 122.
        const float h = gainReductionSpan * std::min (gainReduction[i], gainReductionFullDb) / gainReductionFullDb;
        if (h > 0.2f) // a hair below the centre line reads as none
        {
            g.setColour (palette::meterHigh);
            g.fillRect (trackX[gainReductionTracks[i]], gainReductionCentre, trackWidth, h);
        }
    }

    const float bottom = levelY (floorDb);
    const float highTop = levelY (highBarDb);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const float x = trackX[levelTracks[i]];
        const auto& m = levels[i];
        if (m.level > floorDb)
        {
            const float top = levelY (m.level);
            // y grows downwards, so max keeps the low colour below the -18 dB line. At -6 dB the
            // low part starts at about 189.8 and the high part fills 109.3 to 189.8; at -30 dB
            // there is only a low part, from about 246.6.
            const float lowTop = std::max (highTop, top);
            g.setColour (palette::meterLow);
            g.fillRect (x, lowTop, trackWidth, bottom - lowTop);
            if (m.level > highBarDb)
            {
                g.setColour (palette::meterHigh);
                g.fillRect (x, top, trackWidth, highTop - top);
            }
        }
        if (m.hold > floorDb)
        {
            g.setColour (m.hold > clipDb ? palette::meterClip : palette::meterHold);
            g.fillRect (x, levelY (m.hold) - 1.0f, trackWidth, 2.0f);
        }
    }

    g.setFont (panelfonts::font (14.0f, true));
    const std::array<juce::Rectangle<float>, 2> boxes { layout::meterReadoutBoxes[0].toFloat(),
                                                        layout::meterReadoutBoxes[1].toFloat() };
    for (size_t pair = 0; pair < 2; ++pair)
    {
        // Pair 0 is the two inputs and pair 1 the two outputs; each readout shows the louder
        // channel's hold.
        const float hold = std::max (levels[pair * 2].hold, levels[pair * 2 + 1].hold);
        g.setColour (readoutColour (hold));
        g.drawText (readout (hold), boxes[pair], juce::Justification::centred, false);
    }
}

} // namespace korvel
