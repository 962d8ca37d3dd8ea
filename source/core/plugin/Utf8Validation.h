#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel
{

// True when the bytes are well-formed UTF-8: no truncated or overlong sequences, no surrogates,
// nothing above U+10FFFF. The framework's XML reader can read past the end of text that ends in
// a cut-off sequence, so state and preset text is checked before it is parsed.
inline bool isValidUtf8 (const void* data, size_t size) noexcept
{
    const auto* p = static_cast<const uint8_t*> (data);
    size_t i = 0;
    while (i < size)
    {
        const uint8_t lead = p[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        uint32_t minimum = 0;
        uint32_t codePoint = 0;
        if ((lead & 0xE0) == 0xC0)
        {
            length = 2;
            minimum = 0x80;
            codePoint = lead & 0x1Fu;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            length = 3;
            minimum = 0x800;
            codePoint = lead & 0x0Fu;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            length = 4;
            minimum = 0x10000;
            codePoint = lead & 0x07u;
        }
        else
            return false;

        if (size - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const uint8_t next = p[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace korvel
