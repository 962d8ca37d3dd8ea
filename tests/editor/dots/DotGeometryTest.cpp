#include "editor/dots/DotGeometry.h"
#include "editor/display/CurveGeometry.h"
#include "editor/dots/DotPill.h"
#include "editor/dots/DotTables.h"

#include <gtest/gtest.h>

#include <cmath>

// Where the dots sit, which one a point touches, and what their pills read.
namespace korvel::testing
{
namespace
{
std::array<double, 8> allAt (double hz)
{
    std::array<double, 8> hzs;
    hzs.fill (hz);
    return hzs;
}
} // namespace

TEST (DotGeometry, ChoicePositionsGiveTheirFrequencies)
{
    struct Case
    {
        int param;
        int index;
        double hz;
    };
    for (const auto& c : { Case { cp::lowCut, 0, 21.0 }, Case { cp::highCut, 10, 19500.0 }, Case { cp::lowCut, 2, 80.0 },
                           Case { cp::highCut, 0, 1500.0 }, Case { cp::hfFreq, 6, 16000.0 } })
        EXPECT_DOUBLE_EQ (dots::choiceFrequency (c.param, c.index), c.hz) << c.param << " " << c.index;

    // Every stepped choice of the table reads as a frequency on the plot, rising with its index
    // ("Off" included, at the edge its filter opens towards).
    for (const auto& dot : dots::eqDots)
    {
        const auto& s = dots::definition (dot.frequency);
        for (int i = 0; i < s.choices.count; ++i)
        {
            const double hz = dots::choiceFrequency (dot.frequency, i);
            EXPECT_GE (hz, 20.0) << s.choices.items[i];
            EXPECT_LE (hz, 20000.0) << s.choices.items[i];
            if (i > 0)
            {
                EXPECT_GT (hz, dots::choiceFrequency (dot.frequency, i - 1)) << s.choices.items[i];
            }
        }
    }
}

TEST (DotGeometry, DotsStayInsideThePlotAndReadTheResponseAtTheirX)
{
    EXPECT_EQ (dots::dotX (21.0), 308.0f);
    EXPECT_EQ (dots::dotX (19500.0), 1541.0f);
    EXPECT_NEAR (dots::dotX (632.455532), 294.0f + 1261.0f * 0.5f, 1e-3f);
    EXPECT_EQ (dots::dotY (100.0, 12.0), 53.0f);
    EXPECT_EQ (dots::dotY (-100.0, 12.0), 323.0f);
    EXPECT_NEAR (dots::dotY (12.0, 24.0), 188.0f - 71.5f, 1e-4f);

    // Point j of the curve holds j dB: the lookup rounds x to the nearest point and clamps.
    std::vector<float> ramp (322);
    for (size_t j = 0; j < ramp.size(); ++j)
        ramp[j] = (float) j;
    EXPECT_EQ (dots::curveValueAt (ramp, 294.0f), 0.0f);
    EXPECT_EQ (dots::curveValueAt (ramp, 294.0f + 1261.0f * 100.4f / 321.0f), 100.0f);
    EXPECT_EQ (dots::curveValueAt (ramp, 294.0f + 1261.0f * 100.6f / 321.0f), 101.0f);
    EXPECT_EQ (dots::curveValueAt (ramp, 1600.0f), 321.0f);
    EXPECT_EQ (dots::curveValueAt ({}, 800.0f), 0.0f);

    const std::vector<float> flat (322, 6.0f);
    const auto placed = dots::eqDotPositions ({ 21, 19500, 30, 8000, 10000, 200, 700, 1500 }, flat, 12.0);
    EXPECT_EQ (placed[0], juce::Point<float> (308.0f, 188.0f - 71.5f));
    EXPECT_EQ (placed[1].x, 1541.0f);
}

TEST (DotGeometry, OverlappingDotsStepAwayFromTheEarlierOnes)
{
    const std::vector<float> none;
    // Two groups: rows 0, 2 and 4 at 1 kHz, the others together at the left edge.
    auto hz = allAt (1000.0);
    hz[1] = hz[3] = hz[5] = hz[6] = hz[7] = 20.0;
    auto placed = dots::eqDotPositions (hz, none, 24.0);
    EXPECT_EQ (placed[0].y, 188.0f);
    EXPECT_EQ (placed[2].y, 158.0f); // up from row 0
    EXPECT_EQ (placed[4].y, 218.0f); // "HA" goes down
    EXPECT_EQ (placed[1].y, 188.0f);
    EXPECT_EQ (placed[3].y, 158.0f);
    EXPECT_EQ (placed[5].y, 128.0f); // past rows 1 and 3
    EXPECT_EQ (placed[6].y, 218.0f); // "DP" goes down, clear of the ones above
    EXPECT_EQ (placed[7].y, 98.0f);  // past rows 1, 3 and 5

    // At the top edge there is no room to step up: the dot stays clamped on the edge.
    const std::vector<float> high (322, 200.0f);
    placed = dots::eqDotPositions (allAt (1000.0), high, 12.0);
    EXPECT_EQ (placed[0].y, 53.0f);
    EXPECT_EQ (placed[2].y, 53.0f);
    EXPECT_EQ (placed[4].y, 83.0f); // one step down clears them all

    // Dots 29 units apart still overlap; 30 apart do not.
    const float x1000 = dots::dotX (1000.0);
    const double hzAt29 = dots::frequencyAtX (x1000 + 29.0);
    const double hzAt30 = dots::frequencyAtX (x1000 + 30.01);
    hz = allAt (20.0);
    hz[0] = 1000.0;
    hz[2] = hzAt29;
    EXPECT_LT (dots::eqDotPositions (hz, none, 24.0)[2].y, 188.0f);
    hz[2] = hzAt30;
    EXPECT_EQ (dots::eqDotPositions (hz, none, 24.0)[2].y, 188.0f);
}

TEST (DotGeometry, KeyDotsRideTheKeyCurveOnlyWhenOn)
{
    std::array<dots::KeyBand, 5> bands;
    for (auto& b : bands)
        b.hz = 1000.0;
    bands[1].gainDb = 12.0; // off: its own gain
    bands[2].gainDb = 12.0;
    bands[2].on = true; // on: the curve's value
    bands[3].on = true; // on without a gain: the curve's value too
    const std::vector<float> curve (322, -6.0f);

    const auto withCurve = dots::keyDotPositions (bands, curve, 24.0);
    EXPECT_EQ (withCurve[0].y, 188.0f);
    EXPECT_NEAR (withCurve[1].y, 188.0f - 71.5f, 1e-4f);
    EXPECT_NEAR (withCurve[2].y, 188.0f + 35.75f, 1e-4f);
    EXPECT_NEAR (withCurve[3].y, 188.0f + 35.75f, 1e-4f);
    // No overlap rule: equal bands share one place.
    EXPECT_EQ (withCurve[2], withCurve[3]);

    const auto noCurve = dots::keyDotPositions (bands, {}, 24.0);
    EXPECT_NEAR (noCurve[2].y, 188.0f - 71.5f, 1e-4f);
    EXPECT_EQ (noCurve[3].y, 188.0f);
}

TEST (DotGeometry, HitTestTakesTheNearestWithinReachLaterRowOnATie)
{
    const std::array<juce::Point<float>, 3> at { { { 600.0f, 188.0f }, { 620.0f, 188.0f }, { 600.0f, 188.0f } } };
    struct Case
    {
        juce::Point<float> p;
        int row;
    };
    for (const auto& c : { Case { { 600.0f, 188.0f }, 2 }, // rows 0 and 2 tie
                                                           // clang-format off
                           Case { { 612.0f, 188.0f }, 1 },
                           Case { { 582.1f, 188.0f }, 2 },       // 17.9 away
                           Case { { 582.0f, 188.0f }, -1 },      // 18 away: outside
                           Case { { 900.0f, 188.0f }, -1 } })
        EXPECT_EQ (dots::hitTest (at, c.p), c.row) << c.p.toString();

    // Only inside 290 <= x < 1559, 35 <= y < 341, even when a dot is near.
    const std::array<juce::Point<float>, 4> edges { { { 300.0f, 188.0f }, { 1550.0f, 188.0f }, { 800.0f, 40.0f },
                                                      { 900.0f, 335.0f } } };
                                                           // clang-format on
    for (const auto& c : { Case { { 290.0f, 188.0f }, 0 }, Case { { 289.9f, 188.0f }, -1 },
                           Case { { 1558.9f, 188.0f }, 1 }, Case { { 1559.0f, 188.0f }, -1 },
                           Case { { 800.0f, 35.0f }, 2 }, Case { { 800.0f, 34.9f }, -1 },
                           Case { { 900.0f, 340.9f }, 3 }, Case { { 900.0f, 341.0f }, -1 } })
        EXPECT_EQ (dots::hitTest (edges, c.p), c.row) << c.p.toString();
}

TEST (DotPill, EqualiserTexts)
{
    struct Case
    {
        int row;
        dots::EqReading reading;
        const char* text;
    };
    for (const auto& c : { Case { 2, { "60 Hz", 4.0f, 2.5f, 7.0f }, "LOW   60 Hz   BOOST 4.0   ATTEN 2.5" },
                           Case { 3, { "8 kHz", 3.26f, 1.0f, 5.0f }, "HIGH BOOST   8 kHz   3.3   BW 5.0" },
                           Case { 4, { "10 kHz", 9.0f, 1.5f, 0.0f }, "HIGH ATTEN   10 kHz   1.5" },
                           Case { 6, { "700 Hz", 0.0f, 0.0f, 0.0f }, "DIP   700 Hz   0.0" },
                           Case { 7, { "1.5 kHz", 10.0f, 3.0f, 0.0f }, "HIGH PEAK   1.5 kHz   10.0" },
                           Case { 0, { "Off", 4.0f, 4.0f, 4.0f }, "LOW CUT   Off" } })
        EXPECT_EQ (dots::eqPillText (dots::eqDots[(size_t) c.row], c.reading), c.text);
}

TEST (DotPill, KeyTexts)
{
    struct Case
    {
        int row;
        dots::KeyReading reading;
        const char* text;
    };
    for (const auto& c : { Case { 0, { 200.0, 0.0f, 2.0f, true }, "SC FILTER   200 Hz   24 dB/oct" },
                           Case { 1, { 95.4, -2.0f, 0.0f, true }, "LOW SHELF   95 Hz   -2.0 dB" },
                           Case { 2, { 1000.0, 3.0f, 1.0f, true }, "BELL   1.00 kHz   +3.0 dB   Q 1.00" },
                           Case { 3, { 9999.0, 0.0f, 0.0f, false }, "HIGH SHELF   10.00 kHz   0.0 dB   (off)" },
                           Case { 4, { 12500.0, 0.0f, 1.0f, false }, "LOW-PASS   12.5 kHz   12 dB/oct   (off)" } })
        EXPECT_EQ (dots::keyPillText (dots::keyDots[(size_t) c.row], c.reading), c.text);

    EXPECT_EQ (dots::keyFrequencyText (999.4), "999 Hz");
    EXPECT_EQ (dots::keyFrequencyText (1234.0), "1.23 kHz");
    EXPECT_EQ (dots::keyFrequencyText (10000.0), "10.0 kHz");
}

TEST (DotPill, SitsAboveItsDotInsideThePlot)
{
    const juce::String text = "LOW   60 Hz   BOOST 4.0   ATTEN 2.5";
    const float w = dots::pillFont().getStringWidthFloat (text) + 16.0f;

    const auto middle = dots::pillBoxFor (text, { 900.0f, 188.0f });
    EXPECT_NEAR (middle.getWidth(), w, 1e-4f);
    EXPECT_EQ (middle.getHeight(), 20.0f);
    EXPECT_NEAR (middle.getCentreX(), 900.0f, 1e-4f);
    EXPECT_EQ (middle.getY(), 146.0f);

    // Near the edges it is pushed inside; with no room above (top not above 43) it goes below.
    EXPECT_EQ (dots::pillBoxFor (text, { 308.0f, 85.0f }).getX(), 298.0f);
    EXPECT_EQ (dots::pillBoxFor (text, { 308.0f, 85.0f }).getY(), 85.0f + 22.0f);
    EXPECT_EQ (dots::pillBoxFor (text, { 308.0f, 85.1f }).getY(), 85.1f - 42.0f);
    EXPECT_NEAR (dots::pillBoxFor (text, { 1541.0f, 200.0f }).getRight(), 1551.0f, 1e-3f);
}

} // namespace korvel::testing
