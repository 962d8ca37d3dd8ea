#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvel
{

// Keeps one control painted into an image at device resolution: the scaled panel then repaints a
// control by blitting it, pixel for pixel, and redraws it only when it changes or the pixel scale
// moves (a window dragged to another monitor).
class ChildPic : public juce::CachedComponentImage
{
public:
    explicit ChildPic (juce::Component& owner)
        : component (owner)
    {}

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    bool isValid() const noexcept { return valid; }
    const juce::Image& getImage() const noexcept { return image; }
    juce::Rectangle<int> getPixelArea() const noexcept { return pixelArea; }
    float getPixelScale() const noexcept { return pixelScale; }

private:
    juce::Component& component;
    juce::Image image;
    juce::Rectangle<int> pixelArea;
    float pixelScale = 0.0f;
    bool valid = false;
};

} // namespace korvel
