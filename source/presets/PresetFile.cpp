#include "presets/PresetFile.h"

#include "core/plugin/ReadableXml.h"
#include "core/plugin/StateFormat.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace korvel::presetfile
{
namespace
{
// How the reader turns the attribute text into a float.
float readValue (const juce::String& text)
{
    return static_cast<float> (stateformat::clampExponent (text).getDoubleValue());
}

// Values beyond float's range read as infinities (and are then skipped), not as undefined casts.
float toFloat (double value)
{
    if (std::isfinite (value) && std::abs (value) > (double) FLT_MAX)
        return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float> (value);
}
} // namespace

juce::String valueText (float value)
{
    char buffer[64] {};
    // The shortest form reads back exactly as a float; the reader parses as double first, so
    // check, and fall back to nine significant digits, which always survive that path.
    auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, value);
    juce::String text (buffer, (size_t) (result.ptr - buffer));
    if (readValue (text) == value || ! std::isfinite (value))
        return text;
    result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, value, std::chars_format::general, 9);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

std::unique_ptr<juce::XmlElement> createXml (const ParameterList& parameters)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    for (auto* p : parameters)
    {
        auto* param = root->createNewChildElement (stateformat::paramTag.toString());
        param->setAttribute (stateformat::idAttribute, p->getParameterID());
        param->setAttribute (stateformat::valueAttribute, valueText (p->convertFrom0to1 (p->getValue())));
    }
    return root;
}

bool write (const juce::File& file, const ParameterList& parameters)
{
    return createXml (parameters)->writeTo (file);
}

std::optional<std::vector<PresetValue>> parse (const void* data, size_t size)
{
    if (data == nullptr || size > (size_t) maxFileBytes || ! isReadableXmlText (data, size))
        return std::nullopt;
    auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
    if (xml == nullptr)
        return std::nullopt;

    stateformat::addMissingHighShelfSwitches (*xml);
    std::vector<PresetValue> values;
    for (auto* child : xml->getChildWithTagNameIterator (stateformat::paramTag.toString()))
        values.push_back ({ child->getStringAttribute (stateformat::idAttribute).toStdString(),
                            toFloat (stateformat::readValue (*child)) });
    return values;
}

std::optional<std::vector<PresetValue>> read (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxFileBytes)
        return std::nullopt;
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return std::nullopt;
    return parse (data.getData(), data.getSize());
}

} // namespace korvel::presetfile
