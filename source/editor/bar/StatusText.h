#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvel
{

// The two lines at the bar's right end: the version and latency, and the loudness match while MATCH
// is on.
class StatusText
{
public:
    struct Inputs
    {
        int latencySamples = 0;
        bool matchOn = false;
        float matchDb = 0.0f;
        bool matchValid = false;
    };

    // Both lines joined by a line break; the second is empty with MATCH off.
    static juce::String compose (const Inputs&);

    // Keeps the text; true when it differs from the one shown (the caller repaints the area).
    bool update (const juce::String& text);

    const juce::String& getText() const noexcept { return text; }

    // "v" and the product's version, drawn beside the latency line.
    static juce::String versionText();

    // Design units.
    void paint (juce::Graphics&) const;

private:
    juce::String text;
};

} // namespace korvel
