#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace korvel
{

// Knob art rescaled once per pixel width. Bounded: past 24 sizes a new one clears the lot, so
// dragging between monitors or resizing cannot grow it without end.
class KnobImageCache
{
public:
    enum Kind
    {
        smallKnob = 0,
        bigKnob = 1,
        shadow = 2
    };

    static constexpr size_t maxImages = 24;

    const juce::Image& get (Kind kind, int pixelWidth);

    size_t size() const noexcept { return images.size(); }

private:
    // Decoded once per process (the framework's image cache), rescaled here per editor.
    static juce::Image load (Kind kind);

    std::map<int, juce::Image> images;
};

} // namespace korvel
