#pragma once

// The band dots as one paint shows them. DotEditing reads the parameters into a scene; painting
// it reads nothing else, so the look can change without touching the editing.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace korvel
{

struct DotScene
{
    struct Mark
    {
        juce::Point<float> at; // centre, design units
        const char* name = "";
        bool active = false; // switched in and playing; inactive dots are grey
        bool filter = false; // cut filters and key filters are squares
        bool lifted = false; // hovered or dragged
    };

    std::vector<Mark> marks;
    int channel = 0;           // the set whose colour the equaliser dots take
    juce::String pillText;     // the dragged (else hovered) dot's reading, empty for none
    juce::Point<float> pillAt; // that dot's centre
};

void paintDotScene (juce::Graphics&, const DotScene&);

} // namespace korvel
