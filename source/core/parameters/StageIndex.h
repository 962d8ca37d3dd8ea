#pragma once

#include <array>

namespace korvel::stage
{

// The four stages of a channel, in their normal order; "FET First" moves the compressor to the
// front. The values index per-stage arrays everywhere.
enum Index : int
{
    filters,
    shelves,
    mids,
    fet,
    count
};

// The equaliser stages, the ones the response curves are made of.
inline constexpr int equaliserCount = fet;

// The order a channel runs its stages in, normally and with "FET First".
inline constexpr std::array<int, count> normalOrder { filters, shelves, mids, fet };
inline constexpr std::array<int, count> fetFirstOrder { fet, filters, shelves, mids };
inline constexpr const std::array<int, count>& order (bool fetFirst) noexcept { return fetFirst ? fetFirstOrder : normalOrder; }

} // namespace korvel::stage
