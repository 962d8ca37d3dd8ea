/*
 * Runs a table of short texts through isReadableXmlText() and compares each verdict with the
 * expected one, naming the failing case.
 */
#include "core/plugin/ReadableXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    const char* name;
    std::string text;
    bool readable;
};
} // namespace

// Whitespace may precede the declaration, but an element may not, and an empty text counts as
// readable. The text is passed with its length rather than relying on a terminator. The last case
// stops after two bytes of a three-byte UTF-8 sequence.
TEST (ReadableXml, TakesADeclarationOnlyAtTheStartAndNoOtherProcessingInstruction)
{
    // clang-format off
    const Case cases[] {
        { "document with declaration", "<?xml version=\"1.0\"?>\r\n<A><B v=\"1\"/></A>", true },
        { "declaration after blank lines", "\r\n  <?xml version=\"1.0\"?><A/>", true },
        { "no declaration", "<A>text</A>", true },
        { "empty", "", true },

        { "instruction before text in an element", "<A><?x?>t</A>", false },
        { "instruction after the declaration", "<?xml version=\"1.0\"?><A><?x?></A>", false },
        { "second declaration", "<?xml version=\"1.0\"?><A/><?xml version=\"1.0\"?>", false },
        { "declaration never closed", "<?xml version=\"1.0\"<A/>", false },
        { "declaration after text", "<A/><?xml version=\"1.0\"?>", false },
        { "cut-off UTF-8 sequence", "<A>\xe2\x82", false },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ (korvel::isReadableXmlText (c.text.data(), c.text.size()), c.readable) << c.name;
}
