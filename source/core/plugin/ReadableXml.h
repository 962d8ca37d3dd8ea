#pragma once

#include "core/plugin/Utf8Validation.h"

#include <cstddef>
#include <string_view>

namespace korvel
{

// True when the framework's XML reader can safely be given the text: well-formed UTF-8, with no
// processing instruction but a leading declaration. The reader reads past the end of text that
// ends in a cut-off multi-byte sequence, and loops for ever on a processing instruction followed
// by text inside an element. Neither a saved state nor a preset file has one.
inline bool isReadableXmlText (const void* data, size_t size) noexcept
{
    if (! isValidUtf8 (data, size))
        return false;
    std::string_view text (static_cast<const char*> (data), size);
    const auto start = text.find_first_not_of (" \t\r\n");
    if (start != std::string_view::npos && text.substr (start, 2) == "<?")
    {
        const auto end = text.find ("?>", start);
        if (end == std::string_view::npos)
            return false;
        text.remove_prefix (end + 2);
    }
    return text.find ("<?") == std::string_view::npos;
}

} // namespace korvel
