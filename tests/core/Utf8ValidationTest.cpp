/*
 * Runs isValidUtf8 over a table of byte strings with known verdicts, then checks that it judges no
 * byte beyond the size it is given.
 */
#include "core/plugin/Utf8Validation.h"

#include <gtest/gtest.h>

#include <string>

using korvel::isValidUtf8;

namespace
{
struct Case
{
    // Printed when the row fails, since raw bytes would be hard to read in the log.
    const char* name;
    // A std::string, so that a NUL can be part of the text. Such a row has to pass its length, as
    // the "a", NUL, DEL row does with 3; a bare literal would end at the NUL.
    std::string bytes;
    bool valid;
};

bool check (const std::string& bytes) { return isValidUtf8 (bytes.data(), bytes.size()); }
} // namespace

// The rows sit on both sides of a limit. E0 A0 80 is U+0800, the lowest code point that needs
// three bytes; E0 9F BF would give U+07FF, which fits in two, so it is overlong.
TEST (Utf8Validation, AcceptsWellFormedTextAndRejectsEveryIllFormedSequence)
{
    // clang-format off
    const Case cases[] {
        { "empty", "", true },
        { "ASCII with NUL and DEL", std::string ("a\0\x7f", 3), true },
        { "two bytes, lowest and highest", "\xc2\x80\xdf\xbf", true },
        { "three bytes, lowest", "\xe0\xa0\x80", true },
        { "three bytes, either side of the surrogates", "\xed\x9f\xbf\xee\x80\x80", true },
        { "three bytes, U+FFFF", "\xef\xbf\xbf", true },
        { "four bytes, U+10000 and U+10FFFF", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true },
        { "mixed text", "W\xc3\xa4rme \xe2\x99\xaa \xf0\x9f\x8e\x9a!", true },

        { "lone continuation byte", "\x80", false },
        { "two-byte lead at the end", "ab\xc3", false },
        { "three-byte lead cut after two", "ab\xe2\x99", false },
        { "four-byte lead cut after two", "ab\xf0\x9f", false },
        { "four-byte lead cut after three", "ab\xf0\x9f\x8e", false },
        { "run of ED", "\xed\xed\xed\xed", false },
        { "lead followed by ASCII", "\xc3" "a", false },
        { "overlong NUL", "\xc0\x80", false },
        { "overlong slash, two bytes", "\xc1\xaf", false },
        { "overlong, three bytes", "\xe0\x9f\xbf", false },
        { "overlong, four bytes", "\xf0\x8f\xbf\xbf", false },
        { "high surrogate", "\xed\xa0\x80", false },
        { "low surrogate", "\xed\xbf\xbf", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "five-byte lead", "\xf8\x88\x80\x80\x80", false },
        { "FE and FF", "\xfe\xff", false },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ (check (c.bytes), c.valid) << c.name;
}

TEST (Utf8Validation, LooksOnlyAtTheGivenBytes)
{
    // A sequence completed just past the given size is still cut off.
    const std::string text = "ok\xe2\x99\xaa";
    EXPECT_TRUE (isValidUtf8 (text.data(), text.size()));
    // Four of the five bytes leave E2 99 without its AA, although AA still follows in memory.
    EXPECT_FALSE (isValidUtf8 (text.data(), text.size() - 1));
    EXPECT_TRUE (isValidUtf8 (text.data(), 2));
    // No bytes count as valid text, even without a pointer.
    EXPECT_TRUE (isValidUtf8 (nullptr, 0));
}
