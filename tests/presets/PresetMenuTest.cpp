/*
 * Pins down the list a preset menu shows and the numbering behind it. PresetMenu::build joins the
 * fixed factory table with the .xml files of a folder, and the tests that build a menu pass a
 * temporary folder, so presets on the machine cannot change the result. Factory items have ids 1
 * to 31 and user items count up from 1000, while 0 is both the id of a heading and the answer for
 * an unknown name. Adding or moving a factory preset shifts the ids and counts written out here.
 */
#include "PresetTestSupport.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFolder.h"
#include "presets/PresetMenu.h"

using namespace korvel;
using namespace korvel::testing;

namespace
{
// Keeps menu order. Called with firstUserItemId it gives just the user part, since factory ids are
// all lower.
std::vector<juce::String> itemTextsFrom (const PresetMenu& menu, int firstId)
{
    std::vector<juce::String> texts;
    for (const auto& entry : menu.getEntries())
        if (! entry.isHeading && entry.itemId >= firstId)
            texts.push_back (entry.text);
    return texts;
}
} // namespace

TEST (PresetMenu, FactoryPartHasDefaultThenEachCategoryUnderItsHeading)
{
    TempFolder temp;
    const auto menu = PresetMenu::build (temp.folder);

    // Category and number of presets in table order; "Default" comes first with no heading.
    const std::vector<std::pair<juce::String, int>> sections {
        { "Drums", 7 }, { "Bass", 3 }, { "Vocals", 6 }, { "Guitars", 3 }, { "Keys", 2 }, { "Bus & Mix", 6 }, { "FX", 3 }
    };
    const auto& entries = menu.getEntries();
    // "Default", 7 headings and 30 presets make 38 entries.
    ASSERT_EQ (entries.size(), 1u + sections.size() + 30u); // no user files: no "User" heading

    EXPECT_FALSE (entries[0].isHeading);
    EXPECT_EQ (entries[0].text, "Default");
    EXPECT_EQ (entries[0].itemId, 1);

    // The two counters drift apart by one at each heading, because a heading takes an entry but no
    // id: the first Drums preset is entry 2 with id 2, the first Bass preset is entry 10 with id
    // 9.
    size_t at = 1;
    int nextId = 2;
    for (const auto& [heading, count] : sections)
    {
        EXPECT_TRUE (entries[at].isHeading);
        EXPECT_EQ (entries[at].text, heading);
        EXPECT_EQ (entries[at].itemId, 0);
        ++at;
        for (int k = 0; k < count; ++k, ++at, ++nextId)
        {
            EXPECT_FALSE (entries[at].isHeading);
            EXPECT_EQ (entries[at].itemId, nextId);
            EXPECT_EQ (entries[at].text, juce::String (factoryPresets()[(size_t) nextId - 1].name));
        }
    }
    // One past the last factory id, 31.
    EXPECT_EQ (nextId, 32);
    EXPECT_TRUE (menu.getUserFiles().empty());
}

TEST (PresetMenu, UserFilesAreSortedCodePointByCodePointAfterTheUserHeading)
{
    TempFolder temp;
    for (const char* name : { "b.xml", "A.xml", "a.xml", "B.xml" })
        temp.write (name, "<x/>");
    // Neither a file with another extension nor an .xml file in a subfolder may show up; the entry
    // count below would grow by one for each.
    temp.write ("notes.txt", "<x/>");
    temp.folder.getChildFile ("sub").createDirectory();
    temp.write ("sub/c.xml", "<x/>");

    const auto menu = PresetMenu::build (temp.folder);
    const auto& entries = menu.getEntries();
    ASSERT_EQ (entries.size(), 1u + 7u + 30u + 1u + 4u);

    const auto& heading = entries[entries.size() - 5];
    EXPECT_TRUE (heading.isHeading);
    EXPECT_EQ (heading.text, "User");
    // Capitals have lower code points than small letters, so "B" comes before "a".
    EXPECT_EQ (itemTextsFrom (menu, PresetMenu::firstUserItemId), (std::vector<juce::String> { "A", "B", "a", "b" }));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (entries[entries.size() - 4 + (size_t) i].itemId, 1000 + i);
        // Stops the test before the next line dereferences a null pointer.
        ASSERT_NE (menu.findUserFile (1000 + i), nullptr);
        EXPECT_EQ (menu.findUserFile (1000 + i)->getFileName(), entries[entries.size() - 4 + (size_t) i].text + ".xml");
    }
    EXPECT_EQ (menu.findUserFile (1004), nullptr);
    EXPECT_EQ (menu.findUserFile (1), nullptr);
}

TEST (PresetMenu, NameSelectsTheFirstItemWithThatTextOrNone)
{
    TempFolder temp;
    temp.write ("Vocals 2.xml", "<x/>");
    temp.write ("Vocal Warm.xml", "<x/>"); // same text as a factory preset: the factory item wins
    const auto menu = PresetMenu::build (temp.folder);

    EXPECT_EQ (menu.findItemId ("Default"), 1);
    // "Default" is 1, Drums take 2 to 8 and Bass 9 to 11, so Vocals start at 12 and this is the
    // second of them.
    EXPECT_EQ (menu.findItemId ("Vocal Warm"), 13);
    // The user file "Vocal Warm" sorts first and has 1000, because a space comes before "s".
    EXPECT_EQ (menu.findItemId ("Vocals 2"), 1001);
    EXPECT_EQ (menu.findItemId ("A Deleted Preset"), 0);
    EXPECT_EQ (menu.findItemId ("User"), 0); // headings are not items
    EXPECT_EQ (menu.findItemId ("Drums"), 0);
    // The comparison is case-sensitive.
    EXPECT_EQ (menu.findItemId ("vocals 2"), 0);
}

TEST (PresetMenu, FactoryIdsMapToTablePositions)
{
    EXPECT_EQ (factoryItemId (0), 1);
    EXPECT_EQ (factoryTablePosition (1), 0);
    EXPECT_EQ (factoryTablePosition (31), 30);
    // An id outside 1 to 31 gives -1, so callers must check the result before using it as an
    // index.
    for (int id : { -1, 0, 32, 999, 1000 })
        EXPECT_EQ (factoryTablePosition (id), -1) << id;
}

// Presets already saved stay where they are if this path changes, so treat it as fixed.
TEST (PresetMenu, FolderIsUnderTheUserApplicationData)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("BRELLOW AUDIO")
                              .getChildFile ("KorvelEQ")
                              .getChildFile ("Presets");
    EXPECT_EQ (presetFolder(), expected);
}
