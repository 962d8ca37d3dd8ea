/*
 * Turns the samples waiting in the processor's ring into a smoothed spectrum in dB and draws it.
 * Each update drains the ring into a circular history; once enough new samples have gathered it
 * transforms them and maps the bins onto the display points as targetDb. The shown levels then
 * move a step towards that target on each update, with or without a new transform. All buffers are
 * sized in rebuild, so update has to run before paint has anything to draw.
 */
#include "editor/display/AnalyzerView.h"

#include "core/engine/curve/Fft.h"
#include "dsp/MathConstants.h"
#include "dsp/RateBand.h"
#include "editor/frame/DesignLayout.h"
#include "editor/look/Palette.h"
#include "editor/look/PlotShape.h"

#include <algorithm>
#include <cmath>

namespace korvel
{
namespace
{
constexpr double fallbackRate = 48000.0; // what the processor reports before it is prepared
constexpr double riseSeconds = 0.03;
constexpr double fallPerSecond = 4.0;
constexpr float reportedMoveDb = 0.05f;

// Display frequencies at half-point steps: h = 2k is point k, h = 2k -+ 1 the edges of its band.
double displayFrequency (int h) noexcept
{
    // The outermost points ask for h = -1 and h = 643, half a step beyond the axis ends, so the
    // fraction passed can lie just outside 0 to 1.
    return axis::frequency ((double) h / (2.0 * (AnalyzerView::numPoints - 1)));
}
} // namespace

AnalyzerView::AnalyzerView()
    : incoming ((size_t) AnalyzerRing::capacity, 0.0f)
{
}

int AnalyzerView::fftSizeFor (double sampleRate) noexcept
{
    return perRateBand (sampleRate, 8192, 16384, 32768);
}

bool AnalyzerView::update (KorvelProcessor& processor, double dt)
{
    double sampleRate = processor.getCurrentSampleRate();
    // A zero rate would give bins of no width to divide by, and NaN never equals the stored rate,
    // so each frame would rebuild.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        sampleRate = fallbackRate;
    // With dt at 0 both smoothing factors are 0 and the display stands still; a NaN would stay in
    // shownDb from frame to frame.
    if (! std::isfinite (dt) || dt < 0.0)
        dt = 0.0;

    bool rebuilt = false;
    const int n = fftSizeFor (sampleRate);
    // The rate counts even when the size stays the same, because the bin width and so every band
    // limit depend on it.
    if (n != size || sampleRate != rate || (int) shownDb.size() != numPoints)
    {
        rebuild (n, sampleRate);
        rebuilt = true;
    }

    // The count carries over between frames: three frames of 100 samples wait twice and transform
    // on the third.
    received += takeNewSamples (processor.getMeters().analyzerRing);
    if (received < minNewSamples)
    {
        sinceTransform += dt;
        // Only the target drops here; the shown levels follow through smooth.
        if (sinceTransform > holdSeconds)
            std::fill (targetDb.begin(), targetDb.end(), floorDb);
    }
    else
    {
        received = 0;
        sinceTransform = 0.0;
        transform();
        mapBands();
    }

    const bool moved = smooth (dt);
    return moved || rebuilt;
}

void AnalyzerView::rebuild (int n, double sampleRate)
{
    size = n;
    rate = sampleRate;
    history.assign ((size_t) n, 0.0f);
    historyPos = 0;
    received = 0;
    sinceTransform = 0.0;

    window.resize ((size_t) n);
    // Dividing by n, not n - 1, makes the window periodic: 0 at i = 0 and 1 at n / 2.
    for (int i = 0; i < n; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / n));
    bins.assign ((size_t) n, {});
    twiddles = fft::makeTwiddles (n);
    // Real input mirrors the upper half of the bins, so bins 0 to n / 2 - 1 are kept.
    power.assign ((size_t) (n / 2), 0.0f);

    const int half = n / 2;
    const double binWidth = rate / n;
    bands.resize ((size_t) numPoints);
    for (int k = 0; k < numPoints; ++k)
    {
        auto& band = bands[(size_t) k];
        // Takes the bins whose frequencies lie inside the band, leaving out bin 0. With 8192
        // points at 48000 Hz a bin is 5.86 Hz wide: 989 to 1011 Hz spans 168.8 to 172.5 and reads
        // bins 169 to 172, while 19.8 to 20.2 Hz spans 3.38 to 3.45, gives first 4 and last 3, and
        // is interpolated.
        const double lowest = std::ceil (displayFrequency (2 * k - 1) / binWidth);
        const double highest = std::floor (displayFrequency (2 * k + 1) / binWidth);
        band.first = (int) std::clamp (lowest, 1.0, (double) half);
        band.last = (int) std::min (highest, (double) (half - 1));
        band.interpolated = band.last < band.first;

        // Truncated, then kept where both neighbours exist.
        const double position = displayFrequency (2 * k) / binWidth;
        band.lower = (int) std::clamp (std::trunc (position), 1.0, (double) (half - 2));
        // 20 Hz at that bin width sits at 3.41: lower 3, weight 0.41. A band beyond the last bin
        // also comes out empty and reads that bin, with weight 1.
        band.weight = (float) std::clamp (position - band.lower, 0.0, 1.0);
    }

    targetDb.assign ((size_t) numPoints, floorDb);
    shownDb.assign ((size_t) numPoints, floorDb);
}

int AnalyzerView::takeNewSamples (AnalyzerRing& ring)
{
    // Everything waiting is consumed; only the last N samples can still matter.
    const int count = ring.read (incoming.data(), AnalyzerRing::capacity);
    for (int i = std::max (0, count - size); i < count; ++i)
    {
        history[(size_t) historyPos] = incoming[(size_t) i];
        if (++historyPos == size)
            historyPos = 0;
    }
    return count;
}

void AnalyzerView::transform()
{
    for (int i = 0; i < size; ++i)
    {
        // Reading starts at the oldest sample, so the window's tapered ends meet the ends of the
        // time span and not the buffer's wrap.
        const int from = (historyPos + i) % size;
        bins[(size_t) i] = { history[(size_t) from] * window[(size_t) i], 0.0f };
    }
    fft::fftInPlace (bins, twiddles);
    // std::norm is the squared magnitude; mapBands takes the root.
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = std::norm (bins[k]);
}

void AnalyzerView::mapBands()
{
    // The Hann window halves a sine's peak and the transform scales it by N / 2: a full-scale
    // sine then reads 0 dB.
    const double offsetDb = 20.0 * std::log10 (4.0 / size);
    for (int k = 0; k < numPoints; ++k)
    {
        const auto& band = bands[(size_t) k];
        float magnitude = 0.0f;
        if (band.interpolated)
        {
            const float below = std::sqrt (power[(size_t) band.lower]);
            const float above = std::sqrt (power[(size_t) band.lower + 1]);
            magnitude = below + (above - below) * band.weight;
        }
        else
        {
            // Squaring keeps the order, so the loudest bin is found on power and one root is
            // enough.
            const auto loudest = std::max_element (power.begin() + band.first, power.begin() + band.last + 1);
            magnitude = std::sqrt (*loudest);
        }
        // At size 8192 a full-scale sine on a bin has magnitude 2048, or 66.2 dB, which the offset
        // cancels. The 1.0e-12 keeps the logarithm finite for silence.
        const double db = 20.0 * std::log10 (std::max ((double) magnitude, 1.0e-12)) + offsetDb;
        targetDb[(size_t) k] = (float) std::max (db, (double) floorDb);
    }
}

bool AnalyzerView::smooth (double dt)
{
    // Exponential steps make the speed independent of the frame rate. At 60 frames a second a
    // rising point covers about 43 % of its distance per frame, a falling one about 6 %.
    const float rise = (float) (1.0 - std::exp (-dt / riseSeconds));
    const float fall = (float) (1.0 - std::exp (-fallPerSecond * dt));
    bool moved = false;
    for (int k = 0; k < numPoints; ++k)
    {
        const float before = shownDb[(size_t) k];
        const float goal = targetDb[(size_t) k];
        float after = before + (goal - before) * (goal > before ? rise : fall);
        // An exponential fall never quite arrives, so the last half dB is a jump, large enough to
        // be reported as a move.
        if (after < silentDb)
            after = floorDb;
        moved = moved || std::abs (after - before) > reportedMoveDb;
        shownDb[(size_t) k] = after;
    }
    return moved;
}

void AnalyzerView::paint (juce::Graphics& g) const
{
    if ((int) shownDb.size() != numPoints)
        return;

    const auto plot = layout::plotBox.toFloat();
    juce::Path line;
    bool audible = false;
    for (int i = 0; i < numPoints; ++i)
    {
        const float v = shownDb[(size_t) i];
        audible = audible || v > silentDb;
        const float x = plot.getX() + plot.getWidth() * (float) i / (float) (numPoints - 1);
        // Both values are negative: 0 dB gives the top, -48 the middle, -96 the bottom, and levels
        // above 0 dB stay at the top.
        const float y = plot.getY() + plot.getHeight() * std::clamp (v / floorDb, 0.0f, 1.0f);
        if (i == 0)
            line.startNewSubPath (x, y);
        else
            line.lineTo (x, y);
    }

    // The closing edges go into a copy, so the stroke below follows the spectrum alone.
    juce::Path region (line);
    region.lineTo (plot.getRight(), plot.getBottom());
    region.lineTo (plot.getX(), plot.getBottom());
    region.closeSubPath();

    // Clipped to the plot's own rounded outline, so the corners outside it stay as they were.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (plotshape::outlineInUnits (g.getInternalContext().getPhysicalPixelScaleFactor()));
    g.setColour (palette::faintWhite);
    g.fillPath (region);
    if (audible)
    {
        g.setColour (palette::halfWhite);
        g.strokePath (line, juce::PathStrokeType (1.4f));
    }
}

} // namespace korvel
