#pragma once

// What the fuzz targets that drive the processor in-process check after every load: a load that
// failed changed nothing at all, one that took left a consistent state that saves and loads again.
#include "SavedStateChecks.h"
#include "core/plugin/KorvelProcessor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvel::fuzz
{

// Everything a load may change, floats as their bits so that a changed zero sign or NaN counts.
struct ProcessorSnapshot
{
    std::vector<uint32_t> values, rawValues, storedSlot;
    juce::String storedPreset, properties;
    int slotIndex = 0;

    explicit ProcessorSnapshot (KorvelProcessor& p)
    {
        for (auto* param : p.getParameters())
        {
            values.push_back (std::bit_cast<uint32_t> (param->getValue()));
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                rawValues.push_back (std::bit_cast<uint32_t> (p.getState().getRawParameterValue (ranged->getParameterID())->load()));
        }
        const auto other = p.getOtherSlot();
        for (float v : other.values)
            storedSlot.push_back (std::bit_cast<uint32_t> (v));
        storedPreset = other.preset;
        // The root's properties: the preset name and the editor's settings.
        properties = p.copyStateProperties().toXmlString();
        slotIndex = p.getSlotIndex();
    }

    bool operator== (const ProcessorSnapshot&) const = default;

    // The same settings, values allowed the rounding of a trip through their normalised form.
    bool sameSettings (const ProcessorSnapshot& other) const
    {
        return storedPreset == other.storedPreset && properties == other.properties && slotIndex == other.slotIndex
            && close (values, other.values) && close (rawValues, other.rawValues) && close (storedSlot, other.storedSlot);
    }

private:
    static bool close (const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
        {
            const float x = std::bit_cast<float> (a[i]), y = std::bit_cast<float> (b[i]);
            if (! (std::abs (x - y) <= 1.0e-6f * std::max ({ 1.0f, std::abs (x), std::abs (y) })))
                return false;
        }
        return true;
    }
};

// Every value finite and inside its range, the stored slot normalised, the slot index 0 or 1.
inline void checkConsistent (KorvelProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        const float v = param->getValue();
        check (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "normalised parameter value outside 0..1");
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            const float raw = p.getState().getRawParameterValue (ranged->getParameterID())->load();
            const auto& range = ranged->getNormalisableRange();
            check (std::isfinite (raw) && raw >= range.start && raw <= range.end, "parameter value outside its range");
        }
    }
    for (float v : p.getOtherSlot().values)
        check (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "stored slot value outside 0..1");
    const int slot = p.getSlotIndex();
    check (slot == 0 || slot == 1, "slot index outside 0..1");
}

// The state saved now is the processor's own, every value a finite number, and it loads into a
// second processor and gives it the same settings.
inline void checkSavedStateLoads (KorvelProcessor& p, KorvelProcessor& reloaded)
{
    static const auto parameterIds = [] {
        juce::MemoryBlock fresh;
        std::make_unique<KorvelProcessor>()->getStateInformation (fresh);
        return savedParameterIds (fresh.getData(), fresh.getSize());
    }();
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    checkSavedState (saved.getData(), saved.getSize(), parameterIds);
    const int before = reloaded.stateVersion.load();
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    check (reloaded.stateVersion.load() == before + 1, "saved state does not load again");
    checkConsistent (reloaded);
    check (ProcessorSnapshot (reloaded).sameSettings (ProcessorSnapshot (p)), "saved state loads as other settings");
}

} // namespace korvel::fuzz
