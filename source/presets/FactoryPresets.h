#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel
{

// One (key, value) pair of a preset; the value is in the parameter's own units (choice index,
// 0 or 1 for a switch, knob position, Hz, dB, percent).
struct PresetValue
{
    std::string key;
    float value = 0.0f;
};

// A sparse preset: it names only what differs from the defaults.
struct FactoryPreset
{
    std::string category; // empty for the first entry
    std::string name;
    std::vector<PresetValue> values;
};

// The 31 factory presets in menu order, built once on first use.
const std::vector<FactoryPreset>& factoryPresets();

// The table position of the factory preset with this name, if there is one.
std::optional<size_t> findFactoryPreset (std::string_view name);

// Replaces every "x_" key by its "l_" and "r_" pair (in that order) and keeps the others, so
// the result holds parameter IDs only. Order is kept: a later pair for the same ID wins.
std::vector<PresetValue> expandPresetKeys (const std::vector<PresetValue>& values);

} // namespace korvel
