#include "editor/bar/MeterDisplay.h"
#include "editor/bar/MeterGeometry.h"
#include "editor/bar/StatusText.h"
#include "editor/look/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

// The meters' ballistics, their repaint rule and their painting, and the MATCH/LATENCY lines.
namespace korvel
{
namespace
{
MeterDisplay::Readings peaks (float inputLeft, float gainReduction = 0.0f)
{
    MeterDisplay::Readings r;
    r.peaks = { inputLeft, 0.0f, 0.0f, 0.0f };
    r.gainReductionDb = { gainReduction, 0.0f };
    return r;
}

// The meter area painted alone on black, in design units.
struct MeterPicture
{
    juce::Image image { juce::Image::RGB, 1880, 400, true };

    explicit MeterPicture (const MeterDisplay& meters)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        meters.paint (g);
    }

    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

    bool blankColumn (int x, int top, int bottom) const
    {
        for (int y = top; y < bottom; ++y)
            if (at (x, y) != juce::Colours::black)
                return false;
        return true;
    }

    int countNear (juce::Rectangle<int> box, juce::Colour c) const
    {
        int n = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto p = at (x, y);
                n += std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen())
                            + std::abs (p.getBlue() - c.getBlue())
                        < 60
                    ? 1
                    : 0;
            }
        return n;
    }
};

const juce::Colour red = palette::meterClip;
const juce::Colour orange = palette::meterLow;
const juce::Colour yellow = palette::meterHigh;
const juce::Colour holdPale = palette::meterHold;
constexpr int inputLeftX = 1615 + 8;
constexpr int gainReductionLeftX = 1661 + 8;
} // namespace

TEST (MeterDisplay, LevelFallsAt20DbPerSecondAndHoldWaitsOneAndAHalfSeconds)
{
    MeterDisplay m;
    EXPECT_EQ (m.getLevel (0), -90.0f);
    EXPECT_EQ (m.getHold (0), -90.0f);

    m.advance (peaks (1.0f), 0.125);
    EXPECT_FLOAT_EQ (m.getLevel (0), 0.0f);
    EXPECT_FLOAT_EQ (m.getHold (0), 0.0f);

    // 12 frames of 0.125 s: exactly 1.5 s of silence, the hold still waits.
    for (int frame = 1; frame <= 12; ++frame)
    {
        m.advance (peaks (0.0f), 0.125);
        EXPECT_NEAR (m.getLevel (0), -2.5f * (float) frame, 1e-4f) << frame;
        EXPECT_FLOAT_EQ (m.getHold (0), 0.0f) << frame;
    }
    m.advance (peaks (0.0f), 0.125);
    EXPECT_NEAR (m.getHold (0), -2.5f, 1e-4f);

    // A peak above the level lifts it at once; below the falling hold it leaves the hold falling.
    m.advance (peaks (0.5f), 0.125);
    EXPECT_NEAR (m.getLevel (0), 20.0f * std::log10 (0.5f), 1e-4f);
    EXPECT_NEAR (m.getHold (0), -5.0f, 1e-4f);
    m.advance (peaks (0.0f), 0.125);
    EXPECT_NEAR (m.getHold (0), -7.5f, 1e-4f);
    m.advance (peaks (0.9f), 0.125);
    EXPECT_NEAR (m.getHold (0), 20.0f * std::log10 (0.9f), 1e-4f);
    m.advance (peaks (0.0f), 0.125);
    EXPECT_NEAR (m.getHold (0), 20.0f * std::log10 (0.9f), 1e-4f); // waiting again

    // A peak of 1e-5 counts as silence (-100 dB).
    MeterDisplay quiet;
    for (int i = 0; i < 100; ++i)
        quiet.advance (peaks (1.0e-5f), 0.2);
    EXPECT_FLOAT_EQ (quiet.getLevel (0), -100.0f);
    // The hold falls no further than the level.
    EXPECT_FLOAT_EQ (quiet.getHold (0), -100.0f);
}

TEST (MeterDisplay, GainReductionAttacksAtOnceAndReleasesWithAThirdOfASecond)
{
    MeterDisplay m;
    m.advance (peaks (0.0f, -6.0f), 0.016); // the sign does not matter
    EXPECT_FLOAT_EQ (m.getGainReduction (0), 6.0f);
    m.advance (peaks (0.0f, 0.0f), 0.3);
    EXPECT_NEAR (m.getGainReduction (0), 6.0f * std::exp (-1.0f), 1e-4f);
    m.advance (peaks (0.0f, 9.0f), 0.016);
    EXPECT_FLOAT_EQ (m.getGainReduction (0), 9.0f);
}

TEST (MeterDisplay, RepaintsOnlyWhatMovedSinceTheLastPaint)
{
    MeterDisplay m;
    EXPECT_TRUE (m.advance (peaks (0.0f), 0.016)); // nothing painted yet
    // Levels below -60 dB all look the same.
    EXPECT_FALSE (m.advance (peaks (0.0f), 0.016));

    EXPECT_TRUE (m.advance (peaks (std::pow (10.0f, -10.0f / 20.0f)), 0.016));
    // Falling 0.02 dB a frame: the second frame is still within 0.05 dB of the painted -10 dB,
    // the third is not (the distance counts from the last paint, not the last frame).
    EXPECT_FALSE (m.advance (peaks (0.0f), 0.001));
    EXPECT_FALSE (m.advance (peaks (0.0f), 0.001));
    EXPECT_TRUE (m.advance (peaks (0.0f), 0.001));

    MeterDisplay gr;
    gr.advance (peaks (0.0f, 1.0f), 0.016);
    EXPECT_FALSE (gr.advance (peaks (0.0f, 1.005f), 0.016));
    EXPECT_TRUE (gr.advance (peaks (0.0f, 1.02f), 0.016));
}

TEST (MeterDisplay, LevelBarsAreOrangeBelowMinus18AndYellowAbove)
{
    struct Case
    {
        float level;
        bool drawn;
    };
    for (auto c : { Case { -54.0f, false }, Case { -60.0f, false }, Case { -53.0f, true } })
    {
        MeterDisplay m;
        m.setLevel (0, c.level, -90.0f);
        MeterPicture picture (m);
        EXPECT_EQ (! picture.blankColumn (inputLeftX, 60, 320), c.drawn) << c.level;
        if (c.drawn)
        {
            EXPECT_EQ (picture.at (inputLeftX, 312), orange);
        }
    }

    MeterDisplay m;
    m.setLevel (0, -6.0f, -90.0f); // top at y 109.26; -18 dB at 189.78
    MeterPicture picture (m);
    EXPECT_EQ (picture.at (inputLeftX, 100), juce::Colours::black);
    EXPECT_EQ (picture.at (inputLeftX, 150), yellow);
    EXPECT_EQ (picture.at (inputLeftX, 250), orange);
    EXPECT_EQ (picture.at (inputLeftX, 320), juce::Colours::black);
    EXPECT_EQ (picture.at (1615 - 1, 150), juce::Colours::black);
    EXPECT_EQ (picture.at (1615 + 16, 150), juce::Colours::black);
    // The other meters stay empty.
    for (int x : { 1633, 1731, 1749 })
        EXPECT_TRUE (picture.blankColumn (x + 8, 60, 320)) << x;
}

TEST (MeterDisplay, HoldLineTurnsRedAboveMinusOneTenthOfADecibel)
{
    struct Case
    {
        float hold;
        juce::Colour line;
        int readoutReds; // red pixels in the input readout
    };
    for (auto c : { Case { -0.05f, red, 1 }, Case { -0.2f, holdPale, 0 } })
    {
        MeterDisplay m;
        m.setLevel (0, -90.0f, c.hold);
        MeterPicture picture (m);
        const int row = (int) meters::levelY (c.hold); // inside the 2-unit line around it
        EXPECT_EQ (picture.at (inputLeftX, row), c.line) << c.hold;
        EXPECT_EQ (picture.at (inputLeftX, 75), juce::Colours::black) << c.hold;
        const int reds = picture.countNear ({ 1603, 45, 58, 18 }, red);
        EXPECT_EQ (reds > 0, c.readoutReds > 0) << c.hold;
    }

    // A hold at the bottom of the scale draws no line.
    MeterDisplay floor;
    floor.setLevel (0, -90.0f, -54.0f);
    EXPECT_TRUE (MeterPicture (floor).blankColumn (inputLeftX, 60, 320));
}

TEST (MeterDisplay, ReadoutShowsTheLouderHoldOfThePair)
{
    struct Case
    {
        float hold;
        const char* text;
    };
    for (auto c : { Case { -12.34f, "-12.3" }, Case { 0.0f, "0.0" }, Case { -59.96f, "-60.0" }, Case { -60.0f, "-inf" },
                    Case { -90.0f, "-inf" } })
        EXPECT_EQ (MeterDisplay::readout (c.hold), c.text) << c.hold;

    // The output readout takes the louder of output L/M and R/S; the input pair stays at "-inf".
    MeterDisplay m;
    m.setLevel (2, -90.0f, -20.0f);
    m.setLevel (3, -90.0f, -0.01f);
    MeterPicture picture (m);
    EXPECT_GT (picture.countNear ({ 1719, 45, 58, 18 }, red), 0);
    EXPECT_EQ (picture.countNear ({ 1603, 45, 58, 18 }, red), 0);
    EXPECT_GT (picture.countNear ({ 1603, 45, 58, 18 }, juce::Colour (0xffe4e8ee)), 0);
}

TEST (MeterDisplay, GainReductionHangsFromTheCentreUpTo18Decibels)
{
    struct Case
    {
        float db;
        int yellowAt, blackAt;
    };
    // 9 dB reaches y 252; 30 dB is drawn as 18 (to 313); 0.01 dB is below a fifth of a unit.
    for (auto c : { Case { 9.0f, 250, 254 }, Case { 30.0f, 312, 190 }, Case { 0.01f, -1, 191 } })
    {
        MeterDisplay m;
        m.setGainReduction (0, c.db);
        MeterPicture picture (m);
        if (c.yellowAt >= 0)
        {
            EXPECT_EQ (picture.at (gainReductionLeftX, c.yellowAt), yellow) << c.db;
        }
        EXPECT_EQ (picture.at (gainReductionLeftX, c.blackAt), juce::Colours::black) << c.db;
        EXPECT_TRUE (picture.blankColumn (1703 + 8, 60, 320)) << c.db;
    }
}

TEST (StatusText, ComposesTheLatencyAndTheMatchLine)
{
    struct Case
    {
        StatusText::Inputs in;
        const char* text;
    };
    for (const auto& c : { Case { { 121, false, 3.0f, true }, "LATENCY 121 smp\n" },
                           Case { { 121, true, 1.26f, true }, "LATENCY 121 smp\nMATCH +1.3 dB on bypass" },
                           Case { { 0, true, 0.0f, true }, "LATENCY 0 smp\nMATCH +0.0 dB on bypass" },
                           Case { { 64, true, -2.04f, true }, "LATENCY 64 smp\nMATCH -2.0 dB on bypass" },
                           Case { { 121, true, 1.0f, false }, "LATENCY 121 smp\nMATCH learning..." } })
        EXPECT_EQ (StatusText::compose (c.in), c.text);

    StatusText status;
    EXPECT_TRUE (status.update ("LATENCY 1 smp\n"));
    EXPECT_FALSE (status.update ("LATENCY 1 smp\n"));
    EXPECT_TRUE (status.update ("LATENCY 2 smp\n"));
    EXPECT_EQ (status.getText(), "LATENCY 2 smp\n");
}

// The project's version is drawn in grey just left of the latency line, and moves with its length.
TEST (StatusText, DrawsTheVersionBesideTheLatency)
{
    EXPECT_EQ (StatusText::versionText(), juce::String ("v") + KORVEL_PROJECT_VERSION);

    const auto leftmostGrey = [] (const juce::String& latencyLine) {
        StatusText status;
        status.update (latencyLine + "\n");
        juce::Image image (juce::Image::RGB, 1880, 1040, true);
        juce::Graphics g (image);
        status.paint (g);
        for (int x = 1430; x < 1802; ++x)
            for (int y = 1001; y < 1014; ++y)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getRed() > 60 && std::abs (c.getRed() - palette::greyText.getRed()) < 40
                    && c.getBlue() - c.getRed() > 10)
                    return x;
            }
        return -1;
    };
    const int shortLine = leftmostGrey ("LATENCY 0 smp");
    const int longLine = leftmostGrey ("LATENCY 12345 smp");
    ASSERT_GT (shortLine, 1430);
    EXPECT_GT (shortLine, 1650); // close to the latency text at the right end, not at the box's left
    EXPECT_LT (longLine, shortLine);
}

} // namespace korvel
