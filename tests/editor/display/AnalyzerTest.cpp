#include "EditorFixture.h"

#include "editor/display/AnalyzerView.h"
#include "editor/look/PlotShape.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

// The spectrum analyzer: what it reads from the processor's ring, the spectrum it shows, and how
// it draws over the plot.
namespace korvel::testing
{
namespace
{
constexpr double framePeriod = 1.0 / 75.0;

// Display point k sits at 20 x 1000^(k / 321) Hz.
double pointFrequency (int k)
{
    return 20.0 * std::pow (1000.0, k / 321.0);
}

int nearestPoint (double hz)
{
    return juce::roundToInt (321.0 * std::log (hz / 20.0) / std::log (1000.0));
}

struct AnalyzerFixture : EditorFixture
{
    AnalyzerView analyzer;
    long long sampleIndex = 0; // running time of the generated signal
    juce::Random random { 1234 };

    AnalyzerRing& ring() { return processor->getMeters().analyzerRing; }
    double rate() { return processor->getCurrentSampleRate(); }

    void feed (int count, const std::function<float (long long)>& signal)
    {
        ring().write (count, [&] (int32_t i) { return signal (sampleIndex + i); });
        sampleIndex += count;
    }

    std::function<float (long long)> sine (double hz, float amplitude)
    {
        const double r = rate();
        return [=] (long long n) { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) n / r); };
    }

    std::function<float (long long)> noise (float amplitude)
    {
        return [this, amplitude] (long long) { return amplitude * (2.0f * random.nextFloat() - 1.0f); };
    }

    static float silence (long long) { return 0.0f; }

    // Display frames as the editor runs them: a frame's worth of samples, then an update.
    bool run (int frames, const std::function<float (long long)>& signal)
    {
        bool changed = false;
        for (int f = 0; f < frames; ++f)
        {
            feed (juce::roundToInt (rate() * framePeriod), signal);
            changed = analyzer.update (*processor, framePeriod);
        }
        return changed;
    }

    bool anyChange (int frames, const std::function<float (long long)>& signal)
    {
        bool changed = false;
        for (int f = 0; f < frames; ++f)
            changed = run (1, signal) || changed;
        return changed;
    }

    // A frequency on a bin of the transform at the current rate, near hz.
    double binCentred (double hz)
    {
        const double binWidth = rate() / AnalyzerView::fftSizeFor (rate());
        return std::round (hz / binWidth) * binWidth;
    }

    float loudestShown()
    {
        float m = -1000.0f;
        for (float v : analyzer.displayed())
            m = std::max (m, v);
        return m;
    }
};

using Analyzer = AnalyzerFixture;

TEST_F (Analyzer, TransformSizeFollowsTheSampleRateAndARateChangeStartsAfresh)
{
    struct Case
    {
        double rate;
        int size;
    };
    // clang-format off
    const Case cases[] { { 44100.0, 8192 }, { 50000.0, 8192 }, { 96000.0, 16384 }, { 100000.0, 16384 },
                         { 176400.0, 32768 }, { 192000.0, 32768 } };
    // clang-format on
    for (const auto& c : cases)
    {
        processor->prepareToPlay (c.rate, 512);
        EXPECT_TRUE (analyzer.update (*processor, framePeriod)) << c.rate;
        EXPECT_EQ (analyzer.fftSize(), c.size) << c.rate;
        EXPECT_EQ (analyzer.builtForRate(), c.rate);
        ASSERT_EQ (analyzer.displayed().size(), 322u);
        // What the previous rate showed is gone.
        EXPECT_EQ (loudestShown(), -96.0f) << c.rate;
        run (20, sine (1000.0, 0.5f));
        EXPECT_GT (loudestShown(), -10.0f) << c.rate;
    }
}

TEST_F (Analyzer, SineOnABinReadsItsLevelAtItsDisplayPoint)
{
    struct Case
    {
        double rate;
        float amplitude;
        float db;
    };
    // clang-format off
    const Case cases[] { { 44100.0, 1.0f, 0.0f }, { 96000.0, 1.0f, 0.0f }, { 192000.0, 0.1f, -20.0f },
                         { 48000.0, 0.5f, -6.0206f } };
    // clang-format on
    for (const auto& c : cases)
    {
        processor->prepareToPlay (c.rate, 512);
        const double hz = binCentred (1000.0);
        run (40, sine (hz, c.amplitude));
        const auto& shown = analyzer.displayed();
        EXPECT_NEAR (shown[(size_t) nearestPoint (hz)], c.db, 0.05f) << c.rate;
        // A decade away the window leaks nothing visible (the display may still be falling
        // from the sine's onset; the spectrum itself is clean).
        for (double away : { 100.0, 10000.0 })
            EXPECT_LE (analyzer.target()[(size_t) nearestPoint (away)], std::max (c.db - 80.0f, -96.0f)) << c.rate;
    }
}

// Bands narrower than a bin read between the two bins around their centre. A sine on bin 5 gives
// bin 4 exactly half its magnitude (the Hann window's neighbour), so a point at bin position
// 4 + w reads 20 log10 ((1 + w) / 2) dB, a different value for every point rather than steps.
TEST_F (Analyzer, LowestPointsAreInterpolatedBetweenBins)
{
    const double binWidth = rate() / AnalyzerView::fftSizeFor (rate());
    run (40, sine (5.0 * binWidth, 1.0f));

    int checked = 0;
    float previous = -1000.0f;
    for (int k = 0; k < 60; ++k)
    {
        const double position = pointFrequency (k) / binWidth;
        if (position <= 4.1 || position >= 4.9)
            continue;
        const float db = analyzer.target()[(size_t) k];
        EXPECT_NEAR (db, 20.0 * std::log10 ((1.0 + position - 4.0) / 2.0), 0.02) << k;
        EXPECT_GT (db, previous + 0.1f) << k;
        previous = db;
        ++checked;
    }
    EXPECT_GE (checked, 5);
}

TEST_F (Analyzer, EveryWaitingSampleIsReadAndOnlyTheNewestAreAnalysed)
{
    const int n = AnalyzerView::fftSizeFor (rate());
    const int waiting = AnalyzerRing::capacity - 1; // a full ring
    const double hz = binCentred (1000.0);

    struct Case
    {
        bool loudLast;
        float expectedPeak;
    };
    for (const auto& c : { Case { false, -96.0f }, Case { true, 0.0f } })
    {
        const auto loud = sine (hz, 1.0f);
        feed (waiting, [&] (long long i) {
            const bool inNewest = i - sampleIndex >= waiting - n;
            return inNewest == c.loudLast ? loud (i) : 0.0f;
        });
        ASSERT_EQ (ring().available(), waiting);
        analyzer.update (*processor, framePeriod);
        EXPECT_EQ (ring().available(), 0);
        EXPECT_NEAR (analyzer.target()[(size_t) nearestPoint (hz)], c.expectedPeak, 0.05f) << c.loudLast;
    }
}

TEST_F (Analyzer, ReadsTheFeedOfARunningProcessor)
{
    processor->prepareToPlay (48000.0, 512);
    processor->getMeters().analyzerEnabled = true;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const auto signal = sine (1000.0, 0.5f);
    for (int b = 0; b < 24; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                block.setSample (ch, i, signal (sampleIndex + i));
        sampleIndex += 512;
        processor->processBlock (block, midi);
    }
    ASSERT_EQ (ring().available(), 24 * 512);

    analyzer.update (*processor, framePeriod);
    EXPECT_EQ (ring().available(), 0);
    // -6 dB of input and the default settings' small gain, within the window's scalloping.
    EXPECT_NEAR (analyzer.target()[(size_t) nearestPoint (1000.0)], -6.0f + 1.1f, 1.5f);
}

TEST_F (Analyzer, WithoutNewSamplesTheDisplayHoldsThenFallsToTheFloor)
{
    const double hz = binCentred (1000.0);
    const auto point = (size_t) nearestPoint (hz);
    run (40, sine (hz, 1.0f));
    ASSERT_NEAR (analyzer.displayed()[point], 0.0f, 0.05f);

    // A trickle under 256 samples is no new spectrum either.
    feed (100, sine (hz, 1.0f));
    analyzer.update (*processor, 0.1);
    EXPECT_NEAR (analyzer.target()[point], 0.0f, 0.05f);
    EXPECT_NEAR (analyzer.displayed()[point], 0.0f, 0.05f);

    feed (100, sine (hz, 1.0f));
    EXPECT_TRUE (analyzer.update (*processor, 0.1)); // 0.2 s: past the hold
    EXPECT_EQ (analyzer.target()[point], -96.0f);
    EXPECT_NEAR (analyzer.displayed()[point], -96.0f * (1.0f - std::exp (-0.4f)), 0.1f);

    for (int f = 0; f < 20; ++f)
        analyzer.update (*processor, 0.1);
    for (float v : analyzer.displayed())
        ASSERT_EQ (v, -96.0f);
    EXPECT_FALSE (analyzer.update (*processor, 0.1));
}

TEST_F (Analyzer, ReportsAChangeOnlyWhileAPointMoves)
{
    EXPECT_TRUE (analyzer.update (*processor, framePeriod));  // built
    EXPECT_FALSE (analyzer.update (*processor, framePeriod)); // nothing to show, nothing moves

    const double hz = binCentred (1000.0);
    EXPECT_TRUE (run (1, sine (hz, 0.5f)));
    // The onset's splatter falls at 4 per second; two seconds settle it.
    run (150, sine (hz, 0.5f));
    EXPECT_FALSE (anyChange (20, sine (hz, 0.5f)));

    // 6 dB quieter: reported while the new samples fill the window, then quiet again.
    EXPECT_TRUE (anyChange (5, sine (hz, 0.25f)));
    run (150, sine (hz, 0.25f));
    EXPECT_FALSE (anyChange (20, sine (hz, 0.25f)));
}

// The panel before and after the analyzer was drawn over it.
struct ImagePair
{
    juce::Image before, after;

    bool same (int x, int y) const { return before.getPixelAt (x, y) == after.getPixelAt (x, y); }

    // The pixels that differ, counted inside and outside a device rectangle.
    std::pair<int, int> changedInsideAndOutside (juce::Rectangle<int> area) const
    {
        const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);
        int inside = 0, outside = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                    (area.contains (x, y) ? inside : outside) += 1;
        return { inside, outside };
    }
};

struct AnalyzerDrawing : AnalyzerFixture
{
    float scale = 0.0f;

    // The editor's own panel as the background, with the analyzer drawn over it as the editor does.
    ImagePair drawOverPanel()
    {
        auto& e = openEditor();
        scale = (float) e.getWidth() / 1880.0f;
        ImagePair pair { render(), {} };
        pair.after = pair.before.createCopy();
        juce::Graphics g (pair.after);
        g.addTransform (juce::AffineTransform::scale (scale));
        analyzer.paint (g);
        return pair;
    }

    juce::Point<int> pixel (float x, float y) const
    {
        return { (int) std::floor (x * scale), (int) std::floor (y * scale) };
    }
};

TEST_F (AnalyzerDrawing, RegionLightensTheRoundedPlotUnderTheSpectrumAlone)
{
    run (60, noise (0.3f)); // a flat spectrum near -40 dB
    ASSERT_LT (loudestShown(), -20.0f);
    ASSERT_GT (*std::min_element (analyzer.displayed().begin(), analyzer.displayed().end()), -60.0f);

    const auto pair = drawOverPanel();
    const auto plot = plotshape::pixelBounds (scale).toNearestInt();
    const auto [inside, outside] = pair.changedInsideAndOutside (plot);
    EXPECT_GT (inside, 0);
    EXPECT_EQ (outside, 0);

    // Under the spectrum: the panel blended 26/255 of the way towards light text.
    const auto under = pixel (900.0f, 320.0f);
    const auto was = pair.before.getPixelAt (under.x, under.y);
    const auto now = pair.after.getPixelAt (under.x, under.y);
    const auto light = juce::Colour (0xffe4e8ee);
    EXPECT_NEAR (now.getRed(), was.getRed() + (light.getRed() - was.getRed()) * 26.0f / 255.0f, 1.5f);
    EXPECT_NEAR (now.getGreen(), was.getGreen() + (light.getGreen() - was.getGreen()) * 26.0f / 255.0f, 1.5f);
    EXPECT_NEAR (now.getBlue(), was.getBlue() + (light.getBlue() - was.getBlue()) * 26.0f / 255.0f, 1.5f);

    // Above it the plot is untouched.
    const auto above = pixel (900.0f, 60.0f);
    EXPECT_TRUE (pair.same (above.x, above.y));

    // The line: somewhere in a column, a pixel much brighter than the region's light tint.
    const int column = pixel (1000.0f, 0.0f).x;
    int brightest = 0;
    for (int y = plot.getY(); y < plot.getBottom(); ++y)
        brightest = std::max (brightest, pair.after.getPixelAt (column, y).getRed() - pair.before.getPixelAt (column, y).getRed());
    EXPECT_GT (brightest, 30);

    // The bottom corners keep the plot's rounded shape: the corner pixel outside the arc is the
    // panel's, a pixel inside the arc is lightened.
    for (const bool right : { false, true })
    {
        const int outerX = right ? plot.getRight() - 1 : plot.getX();
        const int innerX = right ? plot.getRight() - 3 : plot.getX() + 2;
        EXPECT_TRUE (pair.same (outerX, plot.getBottom() - 1)) << right;
        EXPECT_FALSE (pair.same (innerX, plot.getBottom() - 3)) << right;
    }
}

TEST_F (AnalyzerDrawing, SilenceAndAnUnbuiltAnalyzerDrawNothing)
{
    // Never updated: no spectrum yet.
    auto pair = drawOverPanel();
    EXPECT_EQ (pair.changedInsideAndOutside ({}).second, 0);

    run (30, noise (0.3f));
    run (150, silence);
    for (float v : analyzer.displayed())
        ASSERT_EQ (v, -96.0f);
    // No region and no line along the bottom edge.
    pair = drawOverPanel();
    EXPECT_EQ (pair.changedInsideAndOutside ({}).second, 0);
}

TEST_F (Analyzer, ButtonSwitchesTheFeedAndIsRemembered)
{
    auto findAnalyzerButton = [this]() -> juce::Button& {
        for (auto* child : access().getContent().getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "ANALYZER")
                return *b;
        throw std::runtime_error ("no ANALYZER button");
    };

    openEditor();
    auto& meters = processor->getMeters();
    EXPECT_TRUE (meters.analyzerEnabled.load());
    findAnalyzerButton().triggerClick();
    pump();
    EXPECT_FALSE (meters.analyzerEnabled.load());
    EXPECT_FALSE (uisettings::readAnalyzer (state()));

    openEditor();
    EXPECT_FALSE (findAnalyzerButton().getToggleState());
    EXPECT_FALSE (meters.analyzerEnabled.load());
    findAnalyzerButton().triggerClick();
    pump();
    EXPECT_TRUE (meters.analyzerEnabled.load());
    EXPECT_TRUE (uisettings::readAnalyzer (state()));
}

} // namespace
} // namespace korvel::testing
