#pragma once

#include "core/engine/curve/ResponseCurve.h"
#include "core/plugin/KorvelProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <complex>
#include <vector>

namespace korvel
{

// The spectrum behind the response curves. The audio thread only fills the processor's ring;
// here, once a display frame on the message thread, the new samples are windowed, transformed,
// mapped onto the curves' 322 display frequencies and smoothed.
class AnalyzerView
{
public:
    static constexpr int numPoints = curvePointCount;
    static constexpr float floorDb = -96.0f;
    // Below this the line is not drawn and a falling point snaps to the floor.
    static constexpr float silentDb = -95.5f;
    // Fewer new samples than this wait for the next frame instead of a transform.
    static constexpr int minNewSamples = 256;
    // Without new samples for this long the spectrum falls to the floor.
    static constexpr double holdSeconds = 0.15;

    AnalyzerView();

    // Reads what the ring holds and moves the display by the frame step dt (seconds). Returns
    // whether any displayed point moved by more than 0.05 dB, or the analyzer was rebuilt.
    bool update (KorvelProcessor&, double dt);

    // The lightened region under the spectrum and its line, in design units under the editor's
    // scale transform, inside the plot.
    void paint (juce::Graphics&) const;

    static int fftSizeFor (double sampleRate) noexcept;

    int fftSize() const noexcept { return size; }
    double builtForRate() const noexcept { return rate; }
    const std::vector<float>& displayed() const noexcept { return shownDb; }
    const std::vector<float>& target() const noexcept { return targetDb; }

private:
    // Which bins a display point reads: the loudest of first .. last, or, for a band narrower
    // than a bin, the magnitudes of bins lower and lower + 1 mixed by weight.
    struct Band
    {
        int first = 0;
        int last = 0;
        bool interpolated = false;
        int lower = 0;
        float weight = 0.0f;
    };

    void rebuild (int n, double sampleRate);
    int takeNewSamples (AnalyzerRing&);
    void transform();
    void mapBands();
    bool smooth (double dt);

    int size = 0;
    double rate = 0.0;
    std::vector<float> incoming; // one ring's worth, read in one go
    std::vector<float> history;  // the last N samples, oldest at historyPos
    int historyPos = 0;
    int received = 0; // samples since the last transform
    double sinceTransform = 0.0;
    std::vector<float> window;
    std::vector<std::complex<float>> bins;
    std::vector<std::complex<float>> twiddles;
    std::vector<float> power;
    std::vector<Band> bands;
    std::vector<float> targetDb;
    std::vector<float> shownDb;
};

} // namespace korvel
