#pragma once

// The product's version, set once by the build from the project's version.
namespace korvel
{
inline constexpr const char* productVersion = JucePlugin_VersionString;
} // namespace korvel
