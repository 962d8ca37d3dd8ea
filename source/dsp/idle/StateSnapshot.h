#pragma once

#include <cstddef>
#include <vector>

namespace korvel
{

// A byte copy of an object's state regions (see dsp/StateRegions.h), compared with the regions
// after the next block: equal bytes mean that block left the state where it found it. The regions
// are compared in pieces; the first piece that differed is remembered, so that while a slow state
// keeps moving a watch on that one piece tells so without a full comparison.
class StateSnapshot
{
public:
    // The bytes a visit lists.
    template <class Visit>
    static std::size_t measure (Visit&& visit)
    {
        std::size_t total = 0;
        auto count = [&total] (const void*, std::size_t bytes) { total += bytes; };
        visit (count);
        return total;
    }

    // Allocates: call off the audio thread.
    void allocate (std::size_t bytes);
    void forget() noexcept
    {
        valid = false;
        hint = {};
    }

    // Stores every listed region and tells whether each byte equals the stored copy. False when
    // no complete copy was stored before or the listing changed in size.
    template <class Visit>
    bool storeAndCompare (Visit&& visit) noexcept
    {
        std::size_t at = 0, index = 0;
        bool same = valid, fits = true;
        Hint firstDifference;
        auto region = [&] (const void* data, std::size_t bytes) {
            if (! fits || bytes > stored.size() - at)
            {
                fits = false;
                return;
            }
            const std::size_t piece = storeRegion (at, static_cast<const unsigned char*> (data), bytes);
            if (piece != noPiece)
            {
                if (! firstDifference.known)
                    firstDifference = Hint { true, index, piece };
                same = false;
            }
            at += bytes;
            ++index;
        };
        visit (region);
        valid = fits && at == stored.size();
        if (firstDifference.known)
            hint = firstDifference;
        return same && valid;
    }

    // Stores the piece that differed last and tells whether it differs from its stored copy now
    // (false when no piece is known). Leaves the rest of the copy stale: a full comparison has to
    // start from storeAndCompare() again.
    template <class Visit>
    bool watchedPieceMoved (Visit&& visit) noexcept
    {
        valid = false;
        if (! hint.known)
            return false;
        std::size_t at = 0, index = 0;
        bool moved = false;
        auto region = [&] (const void* data, std::size_t bytes) {
            if (index++ == hint.region && bytes <= stored.size() - at)
                moved = storePiece (at, static_cast<const unsigned char*> (data), bytes, hint.offset);
            at += bytes;
        };
        visit (region);
        return moved;
    }

private:
    static constexpr std::size_t pieceBytes = 4096;
    static constexpr std::size_t noPiece = ~std::size_t {};

    struct Hint
    {
        bool known = false;
        std::size_t region = 0;
        std::size_t offset = 0; // byte offset of the piece in its region
    };

    // Copies the pieces that differ; returns the offset of the first of them, or noPiece.
    std::size_t storeRegion (std::size_t at, const unsigned char* data, std::size_t bytes) noexcept;
    // One piece; true when it differed.
    bool storePiece (std::size_t at, const unsigned char* data, std::size_t bytes, std::size_t offset) noexcept;

    std::vector<unsigned char> stored;
    bool valid = false;
    Hint hint;
};

} // namespace korvel
