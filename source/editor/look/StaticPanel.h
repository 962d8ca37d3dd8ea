#pragma once

#include "core/parameters/EngineSettings.h"
#include "editor/controls/ChannelStrip.h"
#include "editor/display/CurveGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace korvel
{

// Everything on the panel that does not move, rendered once into one image at device
// resolution: faceplate, logo, plot background and grid, titles, choice labels, meter scales.
class StaticPanel
{
public:
    struct Inputs
    {
        int pixelWidth = 0;
        int pixelHeight = 0;
        double dbRange = curve::defaultDbRange;
        bool dotsView = false;
        RoutingMode mode = RoutingMode::stereo;

        bool operator== (const Inputs& o) const noexcept
        {
            return pixelWidth == o.pixelWidth && pixelHeight == o.pixelHeight && dbRange == o.dbRange
                && dotsView == o.dotsView && mode == o.mode;
        }
    };

    // The cached image, re-rendered only when the inputs changed or it was invalidated.
    const juce::Image& get (const Inputs&, std::array<ChannelStrip, 2>& strips);
    void invalidate() noexcept { valid = false; }
    int getRenderCount() const noexcept { return renderCount; }

    // The strip and FET titles a mode gives: { strip 0, strip 1 }.
    static std::array<juce::String, 2> stripTitles (RoutingMode mode);
    static std::array<juce::Colour, 2> stripTitleColours (RoutingMode mode);
    static juce::String fetTitle (RoutingMode mode, int strip);

private:
    void render (const Inputs&, std::array<ChannelStrip, 2>& strips);
    void drawFaceplate (juce::Graphics&, const Inputs&);
    static void drawPlot (juce::Graphics&, float unitsToPixels, double dbRange);
    static void drawTitles (juce::Graphics&, RoutingMode mode);
    static void drawChoiceLabels (juce::Graphics&, std::array<ChannelStrip, 2>& strips);
    static void drawMeterPanel (juce::Graphics&);

    juce::Image cache;
    juce::Image faceplate; // the panel art at the current pixel size
    juce::Image logo;
    Inputs made;
    bool valid = false;
    int renderCount = 0;
};

} // namespace korvel
