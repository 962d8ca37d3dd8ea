#pragma once

namespace korvel::render
{

// The rates the renderer runs the processor at, the input's own or --rate's.
inline constexpr double lowestRate = 8000.0;
inline constexpr double highestRate = 768000.0;

} // namespace korvel::render
