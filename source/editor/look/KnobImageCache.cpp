/*
 * Supplies knob images at a requested pixel width, rescaling the source on the first request and
 * answering later ones from a map. The returned reference points into that map, so it must be used
 * before another get, which may clear it.
 */
#include "editor/look/KnobImageCache.h"

#include "KorvelResources.h"

namespace korvel
{

const juce::Image& KnobImageCache::get (Kind kind, int pixelWidth)
{
    pixelWidth = juce::jmax (1, pixelWidth);
    // Kinds lie 100000 apart, so smaller widths cannot collide: bigKnob at 96 pixels becomes
    // 100096.
    const int key = (int) kind * 100000 + pixelWidth;
    // Checked before inserting, so the new image survives the clearing, and a width already held
    // never triggers it.
    if (images.size() > maxImages && images.find (key) == images.end())
        images.clear();

    auto found = images.find (key);
    if (found != images.end())
        return found->second;

    auto source = load (kind);
    juce::Image scaled;
    if (source.isValid())
    {
        const int height = juce::jmax (1, juce::roundToInt ((double) source.getHeight() * pixelWidth / source.getWidth()));
        scaled = source.rescaled (pixelWidth, height, juce::Graphics::highResamplingQuality);
    }
    // A source that failed to load is stored as a null image, so callers have to test isValid.
    return images.emplace (key, scaled).first->second;
}

juce::Image KnobImageCache::load (Kind kind)
{
    switch (kind)
    {
        case smallKnob:
            return juce::ImageCache::getFromMemory (KorvelResources::knob_small_png, KorvelResources::knob_small_pngSize);
        case bigKnob:
            return juce::ImageCache::getFromMemory (KorvelResources::knob_big_png, KorvelResources::knob_big_pngSize);
        case shadow:
            return juce::ImageCache::getFromMemory (KorvelResources::knob_shadow_png, KorvelResources::knob_shadow_pngSize);
    }
    return {};
}

} // namespace korvel
