#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace korvel
{

// Every control of the panel with its name, what it does and the parameter behind it: the one
// place the hover help, the screen reader, the parameter menu and the keyboard's focus order read.
class ControlDirectory
{
public:
    struct Entry
    {
        juce::Component* component = nullptr;
        juce::String title;       // "Left Mid: Low Peak"
        juce::String description; // what it does, in the panel's terms
        juce::RangedAudioParameter* parameter = nullptr;
    };

    void clear() { entries.clear(); }
    void add (juce::Component&, const juce::String& title, const juce::String& description,
              juce::RangedAudioParameter* parameter = nullptr);

    // The entry of a component or of the nearest of its parents that has one.
    const Entry* find (const juce::Component*) const;

    // "title  -  description  -  value" for the help line; empty for no control.
    juce::String helpLine (const juce::Component*) const;

    // Gives every control its accessible title and description, and Tab a path through them in
    // reading order (rows top to bottom, each left to right), all in `content`'s coordinates.
    void applyToComponents (const juce::Component& content) const;

    const std::vector<Entry>& getEntries() const noexcept { return entries; }

private:
    std::vector<Entry> entries;
};

} // namespace korvel
