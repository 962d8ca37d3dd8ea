/*
 * Moves presets between files, the menu and a live processor, and checks that values, preset name,
 * undo history and host notifications come out right. Each test starts with a new processor and an
 * empty temporary folder from the fixture. Files are written or saved there first, then a
 * PresetMenu is built from the folder and a preset is loaded by its item id. Expected values are
 * in the parameters' own units, while whole-state comparisons use the normalised values.
 */
#include "PresetTestSupport.h"

#include "core/plugin/StateFormat.h"
#include "presets/PresetFile.h"
#include "presets/PresetLoading.h"
#include "presets/PresetSaving.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace korvel;
using namespace korvel::testing;

namespace
{
// Counts the gestures and notified changes the host would see, per parameter index.
struct HostView : juce::AudioProcessorListener
{
    // Indexing a map adds a zero entry for an unknown key, so an event that never came reads as 0.
    // The size of begins is therefore the number of distinct parameters that opened a gesture.
    std::map<int, int> begins, ends, changes;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }
};

// GoogleTest builds a new fixture for each test, so no parameter value, undo step or file carries
// over from one test to the next.
struct Presets : ::testing::Test
{
    TempFolder temp;
    KorvelProcessor p;

    // Writes the name straight into the state without loading anything, so a test can tell whether
    // a later load, save or undo changed it.
    void setName (const juce::String& name) { p.setStateProperty (stateformat::presetAttribute, name); }

    // Normalised values in snapshot order, compared exactly before and after an action. The
    // monitoring parameters are not among them, so they need their own check.
    std::vector<float> values() const
    {
        std::vector<float> v;
        for (auto* q : p.getSnapshotParams())
            v.push_back (q->getValue());
        return v;
    }

    // The user file becomes the only user entry of a fresh menu, item 1000.
    bool loadFile (const juce::String& name, const std::string& bytes)
    {
        temp.write (name, bytes);
        const auto menu = PresetMenu::build (temp.folder);
        // The item text is the file name without its extension: "Odd.xml" is looked up as "Odd".
        // Do not pass the name of a factory preset, because the lookup returns the first match and
        // that would be the factory item.
        return loadPreset (p, menu, menu.findItemId (juce::File::createFileWithoutCheckingPath (name).getFileNameWithoutExtension()));
    }

    // Non-zero values, so that a load which resets these parameters, or takes the zeros one test
    // puts in its file, is noticed. They must stay equal to the ones in expectMonitoringKept.
    void setMonitoring()
    {
        setReal (p, "bypass", 1.0f);
        setReal (p, "match", 1.0f);
        setReal (p, "delta", 1.0f);
        setReal (p, "listen", 2.0f);
        setReal (p, "solo", 4.0f);
    }

    void expectMonitoringKept()
    {
        EXPECT_EQ (real (p, "bypass"), 1.0f);
        EXPECT_EQ (real (p, "match"), 1.0f);
        EXPECT_EQ (real (p, "delta"), 1.0f);
        EXPECT_EQ (real (p, "listen"), 2.0f);
        EXPECT_EQ (real (p, "solo"), 4.0f);
    }
};
} // namespace

TEST_F (Presets, FileNamingOneParameterResetsTheRestButNotTheMonitoring)
{
    moveEverythingOffDefault (p);
    // Guards the setup: the default of mode is 0, below the middle of its range, so the helper has
    // to send it to the top end, 2.
    ASSERT_EQ (real (p, "mode"), 2.0f);
    setMonitoring();

    ASSERT_TRUE (loadFile ("Ratio Only.xml", presetDocument ("<PARAM id=\"l_fet_ratio\" value=\"3\"/>")));
    EXPECT_EQ (real (p, "l_fet_ratio"), 3.0f);
    // A parameter the file does not name goes to its default instead of keeping the value it had
    // before the load.
    for (auto* q : p.getSnapshotParams())
        if (q->getParameterID() != "l_fet_ratio")
        {
            EXPECT_TRUE (isAtDefault (*q)) << q->getParameterID();
        }
    EXPECT_EQ (real (p, "mode"), 0.0f);
    expectMonitoringKept();
    EXPECT_EQ (currentPresetName (p), "Ratio Only");
}

TEST_F (Presets, FileValuesThatCannotApplyAreSkipped)
{
    // Starts away from the default of 0, so the check below can tell "reset to default" from "left
    // as it was".
    setReal (p, "out_db", 5.0f);
    setMonitoring();
    const std::string children =
        "<PARAM id=\"l_lf_boost\" value=\"3\"/><PARAM id=\"l_lf_boost\" value=\"nan\"/>" // NaN skipped: 3 stays
        "<PARAM id=\"out_db\" value=\"inf\"/>"                                           // skipped: default
        "<PARAM id=\"r_dip\" value=\"5\"/><PARAM id=\"r_dip\"/>"                         // missing value reads 0
        "<PARAM value=\"7\"/><PARAM id=\"no_such_id\" value=\"1\"/>"                     // ignored
        "<PARAM id=\"bypass\" value=\"0\"/><PARAM id=\"solo\" value=\"0\"/>"             // not preset-controlled
        "<PARAM id=\"l_dip\" value=\"50\"/>"                                             // clamped into range
        "<PARAM id=\"l_in_shelf\" value=\"0\"/>";                                        // old file: in_high follows
    // The root element has another name on purpose: the load must succeed whatever the root is
    // called.
    ASSERT_TRUE (loadFile ("Odd.xml", presetDocument (children, "ANOTHER_ROOT")));

    EXPECT_EQ (real (p, "l_lf_boost"), 3.0f);
    EXPECT_EQ (real (p, "out_db"), 0.0f);
    // The later of two entries for one id wins, so the 5 is replaced by the 0 read from the entry
    // without a value.
    EXPECT_EQ (real (p, "r_dip"), 0.0f);
    EXPECT_EQ (real (p, "l_dip"), 10.0f);
    EXPECT_EQ (real (p, "l_in_shelf"), 0.0f);
    // The file gives only l_in_shelf, and l_in_high takes its 0. The right side is not mentioned,
    // so r_in_high stays at its default of 1.
    EXPECT_EQ (real (p, "l_in_high"), 0.0f);
    EXPECT_EQ (real (p, "r_in_high"), 1.0f);
    expectMonitoringKept();
}

TEST_F (Presets, UnreadableFilesAndIdsWithoutPresetChangeNothing)
{
    // Setting a parameter or the name directly adds no undo step, so the canUndo check at the end
    // can only be upset by one of the failed loads.
    setReal (p, "l_dip", 6.0f);
    setName ("Before");
    const auto before = values();

    // All three contain a complete PARAM entry that would change l_dip, so a loader that applied
    // values before it had accepted the whole file would be caught. The first never closes its
    // root, the second ends after two bytes of a four-byte character, and the third holds a byte
    // that UTF-8 never uses.
    const std::vector<std::pair<const char*, std::string>> files {
        { "invalid XML", "<KORVELEQ_PRESET><PARAM id=\"l_dip\" value=\"1\"/>" },
        { "cut-off UTF-8", presetDocument ("<PARAM id=\"l_dip\" value=\"1\"/>") + "\xF0\x9F" },
        { "invalid UTF-8 inside", presetDocument ("<PARAM id=\"l_dip\" value=\"1\"/><!-- \xFE -->") },
    };
    for (const auto& [what, bytes] : files)
    {
        // A folder for each case keeps Bad.xml the only user file, which is what makes its id
        // 1000.
        TempFolder folder;
        folder.write ("Bad.xml", bytes);
        EXPECT_FALSE (loadPreset (p, PresetMenu::build (folder.folder), 1000)) << what;
    }

    temp.write ("Gone.xml", presetDocument ("<PARAM id=\"l_dip\" value=\"1\"/>"));
    const auto menu = PresetMenu::build (temp.folder);
    ASSERT_TRUE (temp.folder.getChildFile ("Gone.xml").deleteFile());
    // 1000 is in the menu but its file is gone, 1001 is past the last user item, 32 and 999 lie
    // between the factory and user ranges, and 0 and -1 are not items at all.
    for (int id : { 1000, 1001, 999, 32, 0, -1 })
        EXPECT_FALSE (loadPreset (p, menu, id)) << id;

    EXPECT_EQ (values(), before);
    EXPECT_EQ (currentPresetName (p), "Before");
    EXPECT_FALSE (p.canUndo());
}

TEST_F (Presets, LoadIsOneUndoStep)
{
    // Both values differ from what the preset leaves behind, so undo has real values to bring back
    // as well as the name.
    setReal (p, "l_lf_boost", 4.0f);
    setReal (p, "mode", 1.0f);
    setName ("Old");
    const auto before = values();

    const auto menu = PresetMenu::build (temp.folder);
    ASSERT_TRUE (loadPreset (p, menu, menu.findItemId ("Vocal Warm")));
    EXPECT_EQ (currentPresetName (p), "Vocal Warm");
    EXPECT_EQ (real (p, "l_lf_boost"), 2.0f);
    EXPECT_TRUE (p.canUndo());

    // One undo must restore the values and the name together; canUndo being false afterwards shows
    // that the load left a single step.
    p.undo();
    EXPECT_EQ (values(), before);
    EXPECT_EQ (currentPresetName (p), "Old");
    EXPECT_FALSE (p.canUndo());

    p.redo();
    EXPECT_EQ (currentPresetName (p), "Vocal Warm");
    EXPECT_EQ (real (p, "r_hf_bw"), 8.0f);
    EXPECT_FALSE (p.canRedo());
}

TEST_F (Presets, RenamingWithoutValueChangesIsStillOneUndoStep)
{
    setName ("Old");
    // The processor is still at its defaults and the list is empty, so only the name changes. The
    // load must still open a step, or undo could not bring "Old" back.
    applyPreset (p, "Default", {});
    EXPECT_EQ (currentPresetName (p), "Default");
    p.undo();
    EXPECT_EQ (currentPresetName (p), "Old");
    EXPECT_FALSE (p.canUndo());
}

TEST_F (Presets, HostSeesOneGesturePerChangedParameter)
{
    HostView host;
    p.addListener (&host);
    const auto menu = PresetMenu::build (temp.folder);
    ASSERT_TRUE (loadPreset (p, menu, menu.findItemId ("Vocal Warm")));

    // Eight keys for both sets, each differing from its default.
    EXPECT_EQ (host.begins.size(), 16u);
    for (const auto& [index, count] : host.begins)
    {
        // A gesture without its end would leave ends at 0 and fail here. Change notifications may
        // come more than once within a gesture, so only a minimum is asked for.
        EXPECT_EQ (count, 1) << index;
        EXPECT_EQ (host.ends[index], 1) << index;
        EXPECT_GE (host.changes[index], 1) << index;
    }
    EXPECT_EQ (host.begins.count (param (p, "l_lf_boost").getParameterIndex()), 1u);

    // The values already match the preset on the second load, and a gesture may be opened only for
    // a parameter whose value will change.
    host.begins.clear();
    ASSERT_TRUE (loadPreset (p, menu, menu.findItemId ("Vocal Warm")));
    EXPECT_TRUE (host.begins.empty()); // nothing to change the second time
    p.removeListener (&host);
}

TEST_F (Presets, SaveThenLoadRestoresEveryPresetParameter)
{
    const auto& params = p.getSnapshotParams();
    // Gives a repeatable spread over the range: the first parameter gets 0.137, the seventh 0.959,
    // and the eighth wraps from 1.096 to 0.096.
    for (size_t i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (std::fmod (0.137f * (float) (i + 1), 1.0f));
    // Read back after setting, because choices and switches settle on their nearest step. The file
    // stores values in the parameter's own units, so those are kept here.
    std::vector<float> saved;
    for (auto* q : params)
        saved.push_back (q->convertFrom0to1 (q->getValue()));

    // The target has no extension, and saving adds ".xml". A successful save also makes the file's
    // name the current preset name.
    ASSERT_TRUE (savePresetFile (p, temp.folder.getChildFile ("Vocals 2")));
    EXPECT_TRUE (temp.folder.getChildFile ("Vocals 2.xml").existsAsFile());
    EXPECT_EQ (currentPresetName (p), "Vocals 2");

    const auto menu = PresetMenu::build (temp.folder);
    const int id = menu.findItemId ("Vocals 2");
    EXPECT_EQ (id, PresetMenu::firstUserItemId);
    EXPECT_EQ (menu.getEntries()[menu.getEntries().size() - 2].text, "User");

    // The file holds the exact floats; the parameters take them back.
    const auto fromFile = presetfile::read (*menu.findUserFile (id));
    ASSERT_TRUE (fromFile.has_value());
    // The file has one entry per snapshot parameter in the same order, which lets the loop below
    // compare by index.
    ASSERT_EQ (fromFile->size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ ((*fromFile)[i].value, saved[i]) << params[i]->getParameterID();

    // Clears every value first, so a load that did nothing could not pass.
    applyPreset (p, "Default", {});
    ASSERT_TRUE (loadPreset (p, menu, id));
    // A number parameter holds what its range makes of the normalised value (log ranges may
    // move it by an ulp); choices and switches come back exactly.
    for (size_t i = 0; i < saved.size(); ++i)
    {
        auto* q = params[i];
        if (auto* number = dynamic_cast<juce::AudioParameterFloat*> (q))
        {
            EXPECT_EQ (number->get(), q->convertFrom0to1 (q->convertTo0to1 (saved[i]))) << q->getParameterID();
            // The tolerance is relative above 1 and absolute below it: 0.08 for a value of 8000,
            // but 0.00001 for 0.5.
            EXPECT_NEAR (number->get(), saved[i], 1.0e-5f * std::max (1.0f, std::abs (saved[i])));
        }
        else
        {
            EXPECT_EQ (q->convertFrom0to1 (q->getValue()), saved[i]) << q->getParameterID();
        }
    }
    EXPECT_EQ (currentPresetName (p), "Vocals 2");
}

TEST_F (Presets, SaveReplacesAnExistingFileAndKeepsAnXmlExtension)
{
    // Not a preset at all, so the load at the end can only work if saving replaced the content.
    const auto file = temp.write ("Mine.xml", std::string (5000, 'x'));
    setReal (p, "l_dip", 2.0f);
    ASSERT_TRUE (savePresetFile (p, file));
    setReal (p, "l_dip", 7.0f);
    // Another extension is exchanged for ".xml", so this save lands on Mine.xml again. The menu
    // then has one user file, holding 7 and not the earlier 2.
    ASSERT_TRUE (savePresetFile (p, temp.folder.getChildFile ("Mine.txt")));
    EXPECT_FALSE (temp.folder.getChildFile ("Mine.txt").exists());

    applyPreset (p, "Default", {});
    const auto menu = PresetMenu::build (temp.folder);
    ASSERT_EQ (menu.getUserFiles().size(), 1u);
    ASSERT_TRUE (loadPreset (p, menu, 1000));
    EXPECT_EQ (real (p, "l_dip"), 7.0f);
    EXPECT_EQ (currentPresetName (p), "Mine");
}

TEST_F (Presets, FailedSaveChangesNothing)
{
    // Write permissions do not stop root, so the targets are places no file can be written.
    const auto blocker = temp.write ("blocker", "not a folder");
    // The helper creates missing parent folders, so this makes Taken.xml a folder, and one that is
    // not empty.
    temp.write ("Taken.xml/keeps the folder from being removed", "x");
    setName ("Current");
    const auto before = values();

    // The first target has a plain file as its parent, the second is itself a folder, and the
    // third lies in a folder that does not exist and that saving must not create.
    for (const auto& target : { blocker.getChildFile ("Inside.xml"), temp.folder.getChildFile ("Taken.xml"),
                                temp.folder.getChildFile ("missing").getChildFile ("Deeper.xml") })
    {
        EXPECT_FALSE (savePresetFile (p, target)) << target.getFullPathName();
        // The name may change only once the file has been written.
        EXPECT_EQ (currentPresetName (p), "Current");
    }
    EXPECT_EQ (values(), before);
    EXPECT_TRUE (blocker.existsAsFile());
    EXPECT_TRUE (temp.folder.getChildFile ("Taken.xml").isDirectory());
}
