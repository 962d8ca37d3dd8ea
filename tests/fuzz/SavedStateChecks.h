#pragma once

// Checks of a saved state as a host receives it from the plug-in. They need only the framework's
// core, so the targets that load the built plug-in as a host does, seeing only what it hands out,
// use them as well.
#include "FuzzCheck.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace korvel::fuzz
{

// The XML inside the framework's binary wrapper (magic, text length, text), or nullptr.
inline std::unique_ptr<juce::XmlElement> savedStateXml (const void* data, size_t size)
{
    constexpr uint32_t magic = 0x21324356;
    if (size < 8)
        return nullptr;
    uint32_t header[2];
    std::memcpy (header, data, sizeof (header));
    if (header[0] != magic || header[1] == 0 || header[1] > size - 8)
        return nullptr;
    const auto* text = static_cast<const char*> (data) + 8;
    return juce::XmlDocument::parse (juce::String::fromUTF8 (text, (int) strnlen (text, header[1])));
}

// The parameters a state lists: the IDs of its root's children.
inline std::set<juce::String> savedParameterIds (const void* data, size_t size)
{
    std::set<juce::String> ids;
    if (const auto xml = savedStateXml (data, size))
        for (auto* child : xml->getChildIterator())
            if (child->hasAttribute ("id"))
                ids.insert (child->getStringAttribute ("id"));
    return ids;
}

inline void checkFiniteNumber (const juce::XmlElement& element, const char* attribute)
{
    const auto text = element.getStringAttribute (attribute).toStdString();
    char* end = nullptr;
    const double v = std::strtod (text.c_str(), &end);
    check (! text.empty() && end == text.c_str() + text.size() && std::isfinite (v), "saved state gives a parameter no finite number");
}

// The values of the parameters a list gives, finite numbers written in full; "normalised" too
// where there is one.
inline void checkValues (const juce::XmlElement& list, const std::set<juce::String>& parameterIds)
{
    for (auto* child : list.getChildIterator())
        if (parameterIds.count (child->getStringAttribute ("id")) != 0)
        {
            checkFiniteNumber (*child, "value");
            if (child->hasAttribute ("normalised"))
                checkFiniteNumber (*child, "normalised");
        }
}

// A state the plug-in saved: its own binary XML, listing every parameter (those a fresh instance
// saves) with a finite value, and the stored slot's values finite. Elements it does not know it
// keeps as they came.
inline void checkSavedState (const void* data, size_t size, const std::set<juce::String>& parameterIds)
{
    const auto xml = savedStateXml (data, size);
    check (xml != nullptr && xml->hasTagName ("KorvelEQ"), "saved state is not the plug-in's XML");
    checkValues (*xml, parameterIds);
    std::set<juce::String> listed;
    for (auto* child : xml->getChildIterator())
        if (parameterIds.count (child->getStringAttribute ("id")) != 0)
            listed.insert (child->getStringAttribute ("id"));
    check (listed == parameterIds, "saved state leaves out a parameter");
    if (auto* slot = xml->getChildByName ("ABOTHER"))
        checkValues (*slot, parameterIds);
}

// Whether two elements are alike: the same tags, attributes and children in the same order, the
// attributes' text the same or numbers that differ by no more than float rounding. A parameter's
// value moves by a rounding step when it goes through its normalised form and back.
inline bool sameElements (const juce::XmlElement& a, const juce::XmlElement& b)
{
    if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes() || a.getNumChildElements() != b.getNumChildElements())
        return false;
    for (int i = 0; i < a.getNumAttributes(); ++i)
    {
        const auto x = a.getAttributeValue (i), y = b.getAttributeValue (i);
        if (a.getAttributeName (i) != b.getAttributeName (i))
            return false;
        if (x == y)
            continue;
        const double u = x.getDoubleValue(), v = y.getDoubleValue();
        if (! (std::abs (u - v) <= 1.0e-6 * std::max ({ 1.0, std::abs (u), std::abs (v) })))
            return false;
    }
    for (int i = 0; i < a.getNumChildElements(); ++i)
        if (! sameElements (*a.getChildElement (i), *b.getChildElement (i)))
            return false;
    return true;
}

// Whether two saved states hold the same settings.
inline bool sameSavedSettings (const void* a, size_t aSize, const void* b, size_t bSize)
{
    const auto x = savedStateXml (a, aSize), y = savedStateXml (b, bSize);
    return x != nullptr && y != nullptr && sameElements (*x, *y);
}

} // namespace korvel::fuzz
