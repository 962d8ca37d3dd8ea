/*
 * Checks the preset file format in both directions: floats to text, a processor's parameters to a
 * CR LF document on disk, and document text back to key and value pairs. The writing test first
 * compares the raw bytes line by line, then passes the same file through presetfile::read. The
 * parsing tests mostly stay in memory and call presetfile::parse, where an empty optional means
 * the text was rejected. Floats are compared for exact equality, with no tolerance.
 */
#include "PresetTestSupport.h"

#include "presets/PresetFile.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

using namespace korvel;
using namespace korvel::testing;

namespace
{
std::optional<std::vector<PresetValue>> parseText (const std::string& text)
{
    return presetfile::parse (text.data(), text.size());
}

// Splits only at the CR LF pair, so a lone CR or LF stays inside its line. Text that ends in CR LF
// yields a final empty string: "a\r\nb\r\n" gives "a", "b" and "".
juce::StringArray crlfLines (const juce::String& text)
{
    juce::StringArray lines;
    int start = 0;
    for (int end; (end = text.indexOf (start, "\r\n")) >= 0; start = end + 2)
        lines.add (text.substring (start, end));
    lines.add (text.substring (start));
    return lines;
}
} // namespace

// Each text goes through an XML attribute and getDoubleAttribute, then narrows to float, so the
// digits written must be enough to survive that path.
TEST (PresetFile, ValueTextReadsBackAsTheSameFloat)
{
    // clang-format off
    std::vector<float> values { 0.0f, 1.0f, -1.0f, 0.1f, 0.35f, 0.199982f, 0.625916f, 1.0f / 3.0f, 16.66666f,
                                 -17.999998f, 19999.998f, 1.0e-30f, FLT_MIN, FLT_MAX, -FLT_MAX,
                                 std::numeric_limits<float>::denorm_min(), std::nextafter (1.0f, 2.0f) };
    // clang-format on
    std::mt19937 random (7);
    std::uniform_real_distribution<float> anyValue (-20000.0f, 20000.0f);
    for (int i = 0; i < 2000; ++i)
        values.push_back (anyValue (random));
    // The wide range above seldom yields a magnitude below 1, so this second batch covers
    // fractions.
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int i = 0; i < 2000; ++i)
        values.push_back (unit (random));

    for (float v : values)
    {
        const auto text = presetfile::valueText (v);
        juce::XmlElement element ("PARAM");
        element.setAttribute ("value", text);
        EXPECT_EQ ((float) element.getDoubleAttribute ("value"), v) << text;
    }
    // Exactness alone would allow needlessly long text. 0.35f widened to double is about
    // 0.34999999404, yet the text must be "0.35", and a whole number carries no decimal point.
    EXPECT_EQ (presetfile::valueText (100.0f), "100");
    EXPECT_EQ (presetfile::valueText (0.35f), "0.35");
}

TEST (PresetFile, WrittenDocumentHasHeaderCrLfAndParametersInOrder)
{
    TempFolder temp;
    KorvelProcessor p;
    setReal (p, "l_fet_mix", 37.0f);
    setReal (p, "r_fet_key_bl_q", 2.7f);
    setReal (p, "out_db", -3.3f);
    const auto file = temp.folder.getChildFile ("Out.xml");
    ASSERT_TRUE (presetfile::write (file, p.getSnapshotParams()));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // With the pairs removed, containsAnyOf looks for either character on its own, so one stray CR
    // or LF fails.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in CR LF";
    EXPECT_TRUE (text.endsWith ("</KORVELEQ_PRESET>\r\n"));

    const auto lines = crlfLines (text);
    const auto& params = p.getSnapshotParams();
    ASSERT_EQ (lines.size(), (int) params.size() + 5); // header, blank, open, PARAMs, close, trailing empty
    EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ (lines[1], "");
    EXPECT_EQ (lines[2], "<KORVELEQ_PRESET>");
    EXPECT_EQ (lines[3], "  <PARAM id=\"l_in_filter\" value=\"1\"/>");
    EXPECT_EQ (lines[lines.size() - 2], "</KORVELEQ_PRESET>");

    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto line = lines[3 + (int) i];
        const auto id = params[i]->getParameterID();
        ASSERT_TRUE (line.startsWith ("  <PARAM id=\"" + id + "\" value=\"")) << line;
        ASSERT_TRUE (line.endsWith ("\"/>")) << line;
        const auto valueText = line.fromFirstOccurrenceOf ("value=\"", false, false).upToLastOccurrenceOf ("\"", false, false);
        // The expected value is read back from the parameter, since setReal passes through the 0
        // to 1 range and may not land exactly on 2.7 or -3.3.
        EXPECT_EQ ((float) valueText.getDoubleValue(), params[i]->convertFrom0to1 (params[i]->getValue())) << id;
    }
    // The parameters added later follow the older ones, which keep their places.
    EXPECT_EQ (params[100]->getParameterID(), "out_db");
    // Inserting a parameter before out_db shifts index 100, and appending one changes the last id,
    // so either fails here.
    EXPECT_EQ (params.back()->getParameterID(), "r_fet_key_src");

    const auto readBack = presetfile::read (file);
    ASSERT_TRUE (readBack.has_value());
    ASSERT_EQ (readBack->size(), params.size());
    for (size_t i = 0; i < params.size(); ++i)
    {
        EXPECT_EQ (juce::String ((*readBack)[i].key), params[i]->getParameterID());
        EXPECT_EQ ((*readBack)[i].value, params[i]->convertFrom0to1 (params[i]->getValue()));
    }
}

// Of the children, the OTHER element and the comment are skipped, which leaves five entries in
// document order. Parsing passes nan and infinity through, so code that uses the values has to
// expect them.
TEST (PresetFile, ReadsEveryParamChildWhateverTheRoot)
{
    const auto values = parseText (presetDocument (
        "<PARAM id=\"l_dip\" value=\"4.5\"/><OTHER id=\"l_lf_boost\" value=\"3\"/><PARAM value=\"2\"/>"
        "<PARAM id=\"r_dip\"/><!-- note --><PARAM id=\"mode\" value=\"nan\"/><PARAM id=\"out_db\" value=\"1e999\"/>",
        "SOMETHING_ELSE"));
    // The assertion ends the test on an empty optional, which must not be dereferenced below.
    ASSERT_TRUE (values.has_value());
    ASSERT_EQ (values->size(), 5u);
    EXPECT_EQ ((*values)[0].key, "l_dip");
    EXPECT_EQ ((*values)[0].value, 4.5f);
    EXPECT_EQ ((*values)[1].key, ""); // missing id: empty text
    EXPECT_EQ ((*values)[1].value, 2.0f);
    EXPECT_EQ ((*values)[2].key, "r_dip");
    EXPECT_EQ ((*values)[2].value, 0.0f); // missing value: 0
    EXPECT_TRUE (std::isnan ((*values)[3].value));
    EXPECT_TRUE (std::isinf ((*values)[4].value)); // beyond float range
}

// Two PARAMs become three: l_in_shelf has no l_in_high beside it, so l_in_high is appended after
// the file's own entries with the shelf's value, 0. The right side has no shelf entry and gains
// nothing.
TEST (PresetFile, OldFilesGainTheHighShelfSwitchFromTheShelfSwitch)
{
    const auto values = parseText (presetDocument ("<PARAM id=\"l_in_shelf\" value=\"0\"/><PARAM id=\"r_in_high\" value=\"1\"/>"));
    ASSERT_TRUE (values.has_value());
    ASSERT_EQ (values->size(), 3u);
    EXPECT_EQ ((*values)[2].key, "l_in_high");
    EXPECT_EQ ((*values)[2].value, 0.0f);
}

TEST (PresetFile, RejectsTextThatIsNotAPresetDocument)
{
    // Shows that the base document parses, so the cases built on it fail for what was added.
    const std::string good = presetDocument ("<PARAM id=\"l_dip\" value=\"4\"/>");
    ASSERT_TRUE (parseText (good).has_value());

    // Keep the oversized case last, as the file check at the end takes it with cases.back(). Its
    // padding is spaces, which XML allows after the root, so only the length rules it out.
    const std::vector<std::pair<const char*, std::string>> cases {
        { "cut-off UTF-8 sequence at the end", good + "\xE2\x82" },
        { "invalid byte inside", presetDocument ("<PARAM id=\"l_dip\" value=\"4\xFF\"/>") },
        { "overlong encoding", presetDocument ("<PARAM id=\"l_\xC0\xAF\" value=\"4\"/>") },
        { "processing instruction before text in the root, on which the reader never returns",
          presetDocument ("<?x y?>text<PARAM id=\"l_dip\" value=\"4\"/>") },
        { "unclosed root", "<?xml version=\"1.0\"?><KORVELEQ_PRESET><PARAM id=\"l_dip\" value=\"4\"/>" },
        { "not XML", "l_dip=4" },
        { "empty", "" },
        { "too large to be a preset", good + std::string ((size_t) presetfile::maxFileBytes, ' ') },
    };
    for (const auto& [what, text] : cases)
        EXPECT_FALSE (parseText (text).has_value()) << what;

    TempFolder temp;
    // Reading a missing file, a folder or an oversized file gives an empty optional, just as
    // rejected text does.
    EXPECT_FALSE (presetfile::read (temp.folder.getChildFile ("missing.xml")).has_value());
    EXPECT_FALSE (presetfile::read (temp.folder).has_value());
    EXPECT_FALSE (presetfile::read (temp.write ("big.xml", cases.back().second)).has_value());
}
