/*
 * Keeps one flat copy of the state and refreshes it piece by piece, writing a piece only when its
 * bytes differ, so comparing and storing share one pass.
 */
#include "dsp/idle/StateSnapshot.h"

#include <algorithm>
#include <cstring>

namespace korvel
{

void StateSnapshot::allocate (std::size_t bytes)
{
    stored.assign (bytes, 0);
    forget();
}

std::size_t StateSnapshot::storeRegion (std::size_t at, const unsigned char* data, std::size_t bytes) noexcept
{
    std::size_t first = noPiece;
    // Goes on past the first difference, so the whole region ends up stored.
    for (std::size_t offset = 0; offset < bytes; offset += pieceBytes)
        if (storePiece (at, data, bytes, offset) && first == noPiece)
            first = offset;
    return first;
}

bool StateSnapshot::storePiece (std::size_t at, const unsigned char* data, std::size_t bytes, std::size_t offset) noexcept
{
    // A region now too short to reach the watched offset counts as moved.
    if (offset >= bytes)
        return true;
    // The last piece may be short: 10000 bytes split into 4096, 4096 and 1808.
    const std::size_t n = std::min (pieceBytes, bytes - offset);
    unsigned char* target = stored.data() + at + offset;
    if (std::memcmp (target, data + offset, n) == 0)
        return false;
    std::memcpy (target, data + offset, n);
    return true;
}

} // namespace korvel
