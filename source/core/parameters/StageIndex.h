#pragma once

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

} // namespace korvel::stage
