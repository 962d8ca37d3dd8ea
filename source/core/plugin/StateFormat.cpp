/*
 * Turns saved plugin state into XML elements and back, and repairs values on the way. decode()
 * checks the binary header and the text before the framework parses them, and its result is what
 * the repair and read functions can then work on. Numbers read from "value" or "normalised" pass
 * through clampExponent() before conversion. The stored A/B slot is written in parameter-list
 * order but read back by "id", so the order of saved children does not matter. The functions share
 * no mutable state.
 */
#include "core/plugin/StateFormat.h"
#include "core/plugin/ReadableXml.h"

#include <cmath>
#include <cstring>
#include <set>

namespace korvel::stateformat
{
namespace
{
constexpr uint32_t xmlMagic = 0x21324356;

uint32_t readLittleEndian (const uint8_t* p) noexcept
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

// Well-formed XML never repeats an attribute. The element reads the first, the state tree takes the
// last, so a repeated "id" would tie a parameter to one element and its saved value to another.
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    std::set<juce::String> names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.insert (element.getAttributeName (i)).second)
            return true;
    for (auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;
    return false;
}

} // namespace

juce::XmlElement* findChildWithId (const juce::XmlElement& element, const juce::String& id)
{
    // A child without the attribute reads as an empty string, so an empty id would match the first
    // child that has none.
    for (auto* child : element.getChildIterator())
        if (child->getStringAttribute (idAttribute) == id)
            return child;
    return nullptr;
}

float defaultRealValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue()));
}

std::unique_ptr<juce::XmlElement> decode (const void* data, int sizeInBytes)
{
    // The header is 8 bytes: the magic, then the text length. Rejecting 8 or fewer, negative sizes
    // included, also keeps the unsigned subtraction below from wrapping.
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*> (data);
    const uint32_t length = readLittleEndian (bytes + 4);
    // The declared length must fit in what follows the header: a 108-byte block may declare at
    // most 100. A smaller length passes, and bytes after the text are not checked.
    if (readLittleEndian (bytes) != xmlMagic || length == 0 || (length & 0x80000000u) != 0
        || length > (uint32_t) sizeInBytes - 8)
        return nullptr;
    if (! isReadableXmlText (bytes + 8, length))
        return nullptr;
    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml != nullptr && repeatsAnAttribute (*xml))
        return nullptr;
    return xml;
}

juce::String clampExponent (const juce::String& text)
{
    // Where the reader looks for an exponent: after blanks, a sign, and the digits and point.
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '+' || *p == '-')
        ++p;
    while (p.isDigit() || *p == '.')
        ++p;
    if (*p != 'e' && *p != 'E')
        return text;
    ++p;
    if (*p == '+' || *p == '-')
        ++p;
    // Leading zeros do not count towards the limit, so "1e00005" has one significant digit and
    // comes back unchanged.
    while (*p == '0')
        ++p;
    const auto digitsStart = p;
    int digits = 0;
    while (p.isDigit())
    {
        ++p;
        ++digits;
    }
    if (digits <= 4)
        return text;
    // The head keeps the mantissa, sign and leading zeros: "1e-0012345" becomes "1e-009999". A
    // second pass finds four digits and changes nothing.
    const auto head = juce::String (text.getCharPointer(), digitsStart);
    return head + "9999" + juce::String (p);
}

double readValue (const juce::XmlElement& element)
{
    if (! element.hasAttribute (valueAttribute))
        return 0.0;
    return clampExponent (element.getStringAttribute (valueAttribute)).getDoubleValue();
}

void repairNonFiniteValues (juce::XmlElement& root, const juce::AudioProcessorValueTreeState& parameters)
{
    // Every child carrying an "id" is checked, as the parameter state reads them whatever their tag.
    for (auto* child : root.getChildIterator())
    {
        const auto text = child->getStringAttribute (valueAttribute);
        const auto clamped = clampExponent (text);
        // A missing "value" reads as empty text, which is unchanged here and counts as 0 below, so
        // no attribute is added to such a child.
        if (clamped != text)
            child->setAttribute (valueAttribute, clamped);
        if (std::isfinite (readValue (*child)))
            continue;
        if (auto* p = parameters.getParameter (child->getStringAttribute (idAttribute)))
            child->setAttribute (valueAttribute, (double) defaultRealValue (*p));
    }
}

void addMissingHighShelfSwitches (juce::XmlElement& element)
{
    for (const char* prefix : { "l_", "r_" })
    {
        // With "l_in_shelf" present and "l_in_high" absent, a new "l_in_high" copies the shelf's
        // text. An existing switch is kept, so repeated calls add nothing more.
        const auto highId = juce::String (prefix) + "in_high";
        if (findChildWithId (element, highId) != nullptr)
            continue;
        if (auto* shelf = findChildWithId (element, juce::String (prefix) + "in_shelf"))
        {
            auto* high = element.createNewChildElement (paramTag.toString());
            high->setAttribute (idAttribute, highId);
            high->setAttribute (valueAttribute, shelf->getStringAttribute (valueAttribute));
        }
    }
}

void writeNormalised (juce::XmlElement& element, const juce::RangedAudioParameter& parameter, float normalised)
{
    // The round trip is compared exactly. With steps at 0 and 1, a normalised 0.3 snaps to 0 and
    // returns as 0, so 0.3 is recorded; 1.0 survives and needs no record.
    if (parameter.isDiscrete() && parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised)) != normalised)
        element.setAttribute (normalisedAttribute, (double) normalised);
    else
        element.removeAttribute (normalisedAttribute);
}

float readNormalised (const juce::XmlElement* element, const juce::RangedAudioParameter& parameter)
{
    const double value = element != nullptr ? readValue (*element) : 0.0;
    if (element == nullptr || ! std::isfinite (value))
        return juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue());
    const float fromValue = parameter.convertTo0to1 ((float) value);
    if (! element->hasAttribute (normalisedAttribute))
        return fromValue;
    const double recorded = clampExponent (element->getStringAttribute (normalisedAttribute)).getDoubleValue();
    // Both sides go through the same snapping. With steps at 0 and 1, a record of 0.3 holds while
    // "value" is 0; if "value" becomes 1, the record is ignored and 1 is returned. A NaN record
    // fails the range test.
    const bool usable = recorded >= 0.0 && recorded <= 1.0
        && parameter.convertFrom0to1 ((float) recorded) == parameter.convertFrom0to1 (fromValue);
    return usable ? (float) recorded : fromValue;
}

std::unique_ptr<juce::XmlElement> writeOtherSlot (const SlotValues& slot, int32_t slotIndex,
                                                  const ParameterList& snapshotParams)
{
    auto element = std::make_unique<juce::XmlElement> (otherSlotTag);
    element->setAttribute (slotAttribute, (int) slotIndex);
    element->setAttribute (presetAttribute, slot.preset);
    // The shorter list sets the count. A parameter left without an element reads back as its
    // default.
    for (size_t i = 0; i < slot.values.size() && i < snapshotParams.size(); ++i)
    {
        auto* param = element->createNewChildElement (paramTag.toString());
        param->setAttribute (idAttribute, snapshotParams[i]->getParameterID());
        param->setAttribute (valueAttribute, (double) snapshotParams[i]->convertFrom0to1 (slot.values[i]));
        writeNormalised (*param, *snapshotParams[i], slot.values[i]);
    }
    return element;
}

SlotValues readOtherSlot (const juce::XmlElement& element, const ParameterList& snapshotParams)
{
    SlotValues slot;
    slot.preset = element.getStringAttribute (presetAttribute);
    slot.values.reserve (snapshotParams.size());
    // Yields one value per parameter, in list order, so the result always matches the list's
    // length whatever the element holds.
    for (auto* p : snapshotParams)
        slot.values.push_back (readNormalised (findChildWithId (element, p->getParameterID()), *p));
    return slot;
}

int32_t readSlotIndex (const juce::XmlElement& element)
{
    return element.getIntAttribute (slotAttribute, 0) == 1 ? 1 : 0;
}

} // namespace korvel::stateformat
