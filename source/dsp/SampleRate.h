#pragma once

namespace korvel
{

// The rate every stage assumes until prepare() gives it the host's.
inline constexpr double defaultSampleRate = 48000.0;

} // namespace korvel
