#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The presets as CLAP's preset discovery lists them: the factory presets inside the plug-in, each
// by a load key, and the user preset folder's files. The factory is what the module's entry hands
// out for the preset-discovery factory ID.
namespace korvel::clappresets
{
inline constexpr const char* fileExtension = "xml";

// A factory preset's load key is its name: it stays valid when the table's order changes.
std::string factoryLoadKey (size_t tablePosition);
std::optional<size_t> factoryPresetForLoadKey (const char* loadKey);
} // namespace korvel::clappresets
