/*
 * Checks how the processor saves, loads and refuses its state, and how the A/B slots behave. Most
 * tests save a processor, decode the bytes to XML, edit that, and load it into a second processor
 * through setStateInformation. The result is then read on two sides: real() for the live
 * parameters and storedReal() for the slot that is not live. Slots hold normalised 0..1 values in
 * snapshot order, while the helpers and the XML use real units. stateVersion goes up with an
 * accepted load, so the refusal tests expect it to stay at 0.
 */
#include "core/plugin/KorvelProcessor.h"
#include "core/plugin/StateFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace korvel;

namespace
{
juce::RangedAudioParameter& param (KorvelProcessor& p, const juce::String& id)
{
    auto* found = p.getState().getParameter (id);
    EXPECT_NE (found, nullptr) << id;
    return *found;
}

// Takes real units, such as -6 for "out_db", and notifies as a host's change would, so that the
// processor's listeners run.
void setReal (KorvelProcessor& p, const juce::String& id, float value)
{
    auto& q = param (p, id);
    q.setValueNotifyingHost (q.convertTo0to1 (value));
}

float real (KorvelProcessor& p, const juce::String& id)
{
    auto& q = param (p, id);
    return q.convertFrom0to1 (q.getValue());
}

juce::MemoryBlock save (KorvelProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Gives null when the framework does not recognise the wrapper, which is why callers check the
// result before editing.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Encodes with the framework's own writer, so header and length are right and only the edited XML
// is under test.
void load (KorvelProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Looks at direct children only. Live parameters and the stored slot use the same ids, so the
// parent decides which copy is found: the root for the live one, "ABOTHER" for the stored one.
juce::XmlElement* childWithId (juce::XmlElement& parent, const juce::String& id)
{
    for (auto* c : parent.getChildIterator())
        if (c->getStringAttribute ("id") == id)
            return c;
    return nullptr;
}

void removeId (juce::XmlElement& parent, const juce::String& id)
{
    // Loops because an id may occur more than once; true also deletes the element.
    while (auto* c = childWithId (parent, id))
        parent.removeChildElement (c, true);
}

// Slot values carry no ids. Value i belongs to snapshot parameter i, so the position found by id
// is used as the index into the slot.
float storedReal (KorvelProcessor& p, const juce::String& id)
{
    const auto& list = p.getSnapshotParams();
    const auto slot = p.getOtherSlot();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->getParameterID() == id)
            return list[i]->convertFrom0to1 (slot.values[i]);
    ADD_FAILURE() << id << " is not a snapshot parameter";
    // NAN equals nothing, so the caller's comparison fails as well.
    return NAN;
}

// Gives every parameter a legal value away from its default.
void moveEverything (KorvelProcessor& p, float shift)
{
    for (auto* q : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (q);
        const float def = ranged->getDefaultValue();
        // Adds the shift to the default, not to the current value, and wraps at 1: a default of
        // 0.8 with shift 0.37 gives 0.17. Going to real units and back snaps the result to a step
        // the parameter has.
        float target = ranged->convertTo0to1 (ranged->convertFrom0to1 (std::fmod (def + shift, 1.0f)));
        // Snapping can lead back to the default: a switch at 0 gets 0.37, which snaps to 0. It
        // then goes to the far end, here 1.
        if (std::abs (target - def) < 1e-6f)
            target = def < 0.5f ? 1.0f : 0.0f;
        ranged->setValueNotifyingHost (target);
    }
}
} // namespace

TEST (StateFormat, SavedBytesAreTheBinaryXmlWrapperWithTheStoredSlotLast)
{
    KorvelProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    uint32_t magic = 0, length = 0;
    std::memcpy (&magic, bytes, 4);
    std::memcpy (&length, bytes + 4, 4);
    EXPECT_EQ (magic, 0x21324356u);
    // The length counts the text alone: the total less 4 bytes of magic, 4 of length and the
    // closing zero.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KorvelEQ"));
    const int n = xml->getNumChildElements();
    // 108 parameters and one stored slot.
    ASSERT_EQ (n, 109);
    for (int i = 0; i < 108; ++i)
    {
        const auto* c = xml->getChildElement (i);
        EXPECT_TRUE (c->hasTagName ("PARAM"));
        EXPECT_EQ (c->getStringAttribute ("id"), dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i])->getParameterID());
        EXPECT_TRUE (c->hasAttribute ("value"));
    }
    const auto* other = xml->getChildElement (108);
    EXPECT_TRUE (other->hasTagName ("ABOTHER"));
    // The attribute names the live slot, not the one whose values the element holds; a fresh
    // instance is on A, so it is 0.
    EXPECT_EQ (other->getStringAttribute ("slot"), "0");
    // 103 is the 108 parameters less the five that slots leave out, listed at the end of this
    // test.
    ASSERT_EQ (other->getNumChildElements(), 103);
    EXPECT_EQ (other->getChildElement (0)->getStringAttribute ("id"), "l_in_filter");
    EXPECT_EQ (other->getChildElement (100)->getStringAttribute ("id"), "out_db");
    EXPECT_EQ (other->getChildElement (102)->getStringAttribute ("id"), "r_fet_key_src");
    // Real units: "l_hf_freq" defaults to index 3, "out_db" to 0 dB.
    EXPECT_EQ (childWithId (*const_cast<juce::XmlElement*> (other), "l_hf_freq")->getDoubleAttribute ("value"), 3.0);
    for (const char* excluded : { "bypass", "match", "delta", "listen", "solo" })
        EXPECT_EQ (childWithId (*const_cast<juce::XmlElement*> (other), excluded), nullptr) << excluded;
}

TEST (StateRoundTrip, FreshInstanceGetsParametersSlotsPresetAndEditorSettings)
{
    KorvelProcessor source;
    moveEverything (source, 0.37f);
    // Set before the switch, so that the name travels with slot A into the stored slot.
    source.setStateProperty ("preset", "First");
    source.selectSlot (1); // A (the moved values) becomes the stored slot
    // A different shift from the first, so that the live and the stored values cannot be mistaken
    // for each other.
    moveEverything (source, 0.61f);
    auto& tree = source.getState().state;
    tree.setProperty ("preset", "Second", nullptr);
    tree.setProperty ("uiScale", 1.25, nullptr);
    tree.setProperty ("dbRange", 12, nullptr);
    tree.setProperty ("unlinkMode", 1, nullptr);
    tree.setProperty ("analyzer", "post", nullptr);

    const auto block = save (source);
    KorvelProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());

    int moved = 0;
    for (int i = 0; i < source.getParameters().size(); ++i)
    {
        const float want = source.getParameters()[i]->getValue();
        EXPECT_NEAR (target.getParameters()[i]->getValue(), want, 1e-6f) << i;
        moved += std::abs (want - target.getParameters()[i]->getDefaultValue()) > 1e-6f;
    }
    EXPECT_EQ (moved, 108); // the comparison is not between two sets of defaults
    EXPECT_EQ (target.getSlotIndex(), 1);
    const auto want = source.getOtherSlot(), got = target.getOtherSlot();
    EXPECT_EQ (got.preset, "First");
    ASSERT_EQ (got.values.size(), 103u);
    for (size_t i = 0; i < 103; ++i)
        EXPECT_NEAR (got.values[i], want.values[i], 1e-6f) << i;
    // Guards against a loader that writes the same values to both slots.
    EXPECT_FALSE (slotsMatch (got, target.captureSlotValues()));

    const auto& loaded = target.getState().state;
    EXPECT_EQ (loaded.getProperty ("preset").toString(), "Second");
    EXPECT_EQ ((double) loaded.getProperty ("uiScale"), 1.25);
    EXPECT_EQ ((int) loaded.getProperty ("dbRange"), 12);
    EXPECT_EQ ((int) loaded.getProperty ("unlinkMode"), 1);
    EXPECT_EQ (loaded.getProperty ("analyzer").toString(), "post");
    EXPECT_EQ (target.stateVersion.load(), 1);

    // Saving again writes exactly one stored slot.
    auto again = xmlOf (save (target));
    // The loaded state brought an "ABOTHER" of its own; if it stayed in the tree when a new one is
    // added, two would be counted.
    int others = 0;
    for (auto* c : again->getChildIterator())
        others += c->hasTagName ("ABOTHER");
    EXPECT_EQ (others, 1);
}

// Starts each test with the state of an untouched instance as editable XML. The target is a
// separate processor, so a test can move its parameters first and see what the load does to them.
struct StateEdit : ::testing::Test
{
    KorvelProcessor target;
    std::unique_ptr<juce::XmlElement> doc;

    void SetUp() override
    {
        KorvelProcessor fresh;
        doc = xmlOf (save (fresh));
        ASSERT_NE (doc, nullptr);
    }

    // The element belongs to doc, so the reference ends when a test removes it.
    juce::XmlElement& other() { return *doc->getChildByName ("ABOTHER"); }
};

TEST_F (StateEdit, HighShelfSwitchFollowsTheShelfSwitchOfOlderStates)
{
    // The live parameters and the stored slot are read separately, so both copies get the same
    // edit.
    for (auto* element : { doc.get(), &other() })
    {
        removeId (*element, "l_in_high");
        removeId (*element, "r_in_high");
        // Left is switched off and right keeps its default of on, so the missing high switches
        // must come out different: 0 on the left, 1 on the right.
        childWithId (*element, "l_in_shelf")->setAttribute ("value", 0.0);
    }
    setReal (target, "r_in_high", 0.0f); // must come back on from "r_in_shelf", not stay
    load (target, *doc);
    EXPECT_EQ (real (target, "l_in_high"), 0.0f);
    EXPECT_EQ (real (target, "r_in_high"), 1.0f);
    EXPECT_EQ (storedReal (target, "l_in_high"), 0.0f);
    EXPECT_EQ (storedReal (target, "r_in_high"), 1.0f);
}

// The shelf switch only stands in for a missing high switch. Here "l_in_high" is still in the
// state with its 1, so switching "l_in_shelf" off must not reach it.
TEST_F (StateEdit, PresentHighShelfSwitchIsKept)
{
    childWithId (*doc, "l_in_shelf")->setAttribute ("value", 0.0);
    load (target, *doc);
    EXPECT_EQ (real (target, "l_in_shelf"), 0.0f);
    EXPECT_EQ (real (target, "l_in_high"), 1.0f);
}

TEST_F (StateEdit, NonFiniteValuesLoadAsDefaults)
{
    // The parameter state takes any child with an "id", not only "PARAM" ones.
    auto* stray = doc->createNewChildElement ("SETTING");
    // The regular element for this id keeps its legal value, so a bad value can only come in
    // through the added one.
    stray->setAttribute ("id", "l_fet_mix");
    // The last two overflow the framework's exponent reader unless the loader clamps them first.
    for (const char* text : { "inf", "-inf", "nan", "1e999", "0.199e820023775101", "-2E+00012345678901" })
    {
        SCOPED_TRACE (text);
        childWithId (*doc, "out_db")->setAttribute ("value", text);
        childWithId (*doc, "l_fet_input")->setAttribute ("value", text);
        childWithId (other(), "l_lf_boost")->setAttribute ("value", text);
        stray->setAttribute ("value", text);
        // Moved away from the defaults in every pass, so that the load has to bring them back and
        // an earlier pass cannot do it.
        setReal (target, "out_db", -6.0f);
        setReal (target, "l_fet_input", 0.9f);
        load (target, *doc);
        EXPECT_EQ (real (target, "out_db"), 0.0f);
        // The default, compared as a normalised value.
        EXPECT_NEAR (target.getState().getParameter ("l_fet_input")->getValue(), 0.199982f, 1e-6f);
        EXPECT_EQ (storedReal (target, "l_lf_boost"), 0.0f);
        EXPECT_EQ (real (target, "l_fet_mix"), 100.0f);
        for (auto* q : target.getParameters())
            EXPECT_TRUE (std::isfinite (q->getValue()));
    }
}

// Such numbers are finite but far too small for a float, so zero is their value. The second text
// also starts with a space, which must not stop it from being read.
TEST_F (StateEdit, ValuesWithLongNegativeExponentsLoadAsZero)
{
    childWithId (*doc, "out_db")->setAttribute ("value", "5e-00098765432109");
    childWithId (other(), "l_lf_boost")->setAttribute ("value", " -7.5e-123456789012");
    setReal (target, "out_db", -6.0f);
    load (target, *doc);
    EXPECT_EQ (real (target, "out_db"), 0.0f);
    EXPECT_EQ (storedReal (target, "l_lf_boost"), 0.0f);
}

// Leading zeros do not count towards the size: "2e00009999" stays, while the twelve digits of
// "820023775101" become 9999. Sign, leading space and trailing text survive, as in "
// -1.5E-123456x", which becomes " -1.5E-9999x". Text that does not begin with a number, such as a
// preset name containing "1e123456", is left as it is.
TEST (StateFormat, ClampExponentTouchesOnlyOversizedExponents)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] {
        { "0.25",                "0.25" },
        { "1e999",               "1e999" },
        { "-3.5E-0004",          "-3.5E-0004" },
        { "2e00009999",          "2e00009999" },
        { "0.199e820023775101",  "0.199e9999" },
        { " -1.5E-123456x",      " -1.5E-9999x" },
        { "Vocal 1e123456",      "Vocal 1e123456" },
        { "",                    "" },
    };
    // clang-format on
    for (auto [text, expected] : cases)
        EXPECT_EQ (stateformat::clampExponent (text), juce::String (expected)) << text;
}

TEST_F (StateEdit, StoredSlotIndexIsBOnlyForOne)
{
    const std::pair<const char*, int> cases[] { { "1", 1 }, { "0", 0 }, { "2", 0 }, { "-1", 0 }, { "B", 0 }, { "", 0 } };
    // The target is kept between the cases: the first puts it on B, so the 0 expected next shows a
    // real return to A.
    for (auto [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        other().setAttribute ("slot", text);
        load (target, *doc);
        EXPECT_EQ (target.getSlotIndex(), expected);
    }
}

TEST_F (StateEdit, StoredSlotIgnoresUnknownIdsAndDefaultsMissingOnes)
{
    auto* stray = other().createNewChildElement ("PARAM");
    stray->setAttribute ("id", "l_nothing");
    stray->setAttribute ("value", 5.0);
    childWithId (other(), "l_dip")->setAttribute ("value", 7.5);
    childWithId (other(), "r_hf_freq")->setAttribute ("value", 99.0); // snapped to the last choice
    removeId (other(), "l_lf_boost");
    other().setAttribute ("preset", "Stored");
    load (target, *doc);

    const auto slot = target.getOtherSlot();
    // The count follows the snapshot parameters, not the elements in the file: one unknown id more
    // and one known id less still give 103.
    EXPECT_EQ (slot.values.size(), 103u);
    EXPECT_EQ (slot.preset, "Stored");
    EXPECT_FLOAT_EQ (storedReal (target, "l_dip"), 7.5f);
    // 99 lies beyond the choices and ends at index 6, the last one.
    EXPECT_EQ (storedReal (target, "r_hf_freq"), 6.0f);
    EXPECT_EQ (storedReal (target, "l_lf_boost"), 0.0f);
}

TEST_F (StateEdit, MissingParametersAndStoredSlotFallBackToDefaults)
{
    removeId (*doc, "l_dip");
    removeId (*doc, "mode");
    doc->removeChildElement (&other(), true);
    auto* unknown = doc->createNewChildElement ("PARAM");
    unknown->setAttribute ("id", "x_unknown");
    // No parameter has this id, so the value must be dropped without disturbing the rest of the
    // load.
    unknown->setAttribute ("value", "inf");
    childWithId (*doc, "l_hm_peak")->setAttribute ("value", 4.0);

    setReal (target, "l_dip", 3.0f);
    setReal (target, "mode", 2.0f);
    // The switch moves the 3 and the 2 into stored slot A and makes B's defaults live. The load
    // therefore has to replace the stored values and also return from B to A, which the last two
    // checks show.
    target.selectSlot (1);
    load (target, *doc);
    EXPECT_EQ (real (target, "l_dip"), 0.0f);
    EXPECT_EQ (real (target, "mode"), 0.0f);
    EXPECT_EQ (real (target, "l_hm_peak"), 4.0f);
    // Without a stored slot both slots equal the loaded settings and A is live.
    EXPECT_EQ (target.getSlotIndex(), 0);
    EXPECT_TRUE (slotsMatch (target.getOtherSlot(), target.captureSlotValues()));
}

TEST (StateDecoding, DamagedOrForeignDataChangesNothing)
{
    KorvelProcessor source;
    setReal (source, "l_lf_boost", 9.0f);
    const auto good = save (source);
    const auto* goodBytes = static_cast<const uint8_t*> (good.getData());

    // Each case damages its own copy, so good stays intact for the next.
    auto variant = [&] (auto edit) {
        juce::MemoryBlock b (good);
        edit (b);
        return b;
    };
    // The length sits at byte 4, right after the magic.
    auto setLength = [] (juce::MemoryBlock& b, uint32_t length) { std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4); };
    // The text with its first parameter element edited, the length header following it.
    auto textVariant = [&] (const std::string& insteadOfFirstParam) {
        uint32_t length = 0;
        std::memcpy (&length, goodBytes + 4, 4);
        std::string text (reinterpret_cast<const char*> (goodBytes) + 8, length);
        // The 11 characters of the search text end with the quote that opens the id. A replacement
        // has to end the same way, because the original id value follows it.
        text.replace (text.find ("<PARAM id=\""), 11, insteadOfFirstParam);
        juce::MemoryBlock b (goodBytes, 8);
        b.append (text.data(), text.size());
        // With a matching length, only the text itself can be the reason for a refusal.
        setLength (b, (uint32_t) text.size());
        return b;
    };
    // Well-formed and correctly wrapped; the root tag is all that differs.
    juce::XmlElement foreign (*xmlOf (good));
    foreign.setTagName ("OtherEQ");
    juce::MemoryBlock foreignBlock;
    juce::AudioProcessor::copyXmlToBinary (foreign, foreignBlock);

    // The first six cases break the header or its match with the data. With the top bit set, the
    // length is negative as a signed number; in the truncated block, the header still gives the
    // old length. The remaining four have a fitting header and are refused for their text.
    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "wrong magic", variant ([] (juce::MemoryBlock& b) { static_cast<char*> (b.getData())[0] ^= 1; }) },
        { "top bit of length", variant ([&] (juce::MemoryBlock& b) { setLength (b, (uint32_t) (b.getSize() - 9) | 0x80000000u); }) },
        { "zero length", variant ([&] (juce::MemoryBlock& b) { setLength (b, 0); }) },
        { "truncated", juce::MemoryBlock (goodBytes, good.getSize() - 40) },
        { "truncated to the header", juce::MemoryBlock (goodBytes, 8) },
        { "length beyond the data", variant ([&] (juce::MemoryBlock& b) { setLength (b, (uint32_t) b.getSize()); }) },
        { "not XML", variant ([] (juce::MemoryBlock& b) { std::memset (static_cast<char*> (b.getData()) + 8, '#', b.getSize() - 9); }) },
        { "other root tag", foreignBlock },
        // Elements read the first of a repeated attribute, the state tree the last.
        { "repeated attribute", textVariant ("<PARAM id=\"r_dip\" id=\"") },
        // The framework's reader never returns on it.
        { "processing instruction before text in the root", textVariant ("<?x y?>text<PARAM id=\"") },
    };

    // Both slots, the preset name, the slot index and the undo history are moved off their initial
    // state, so that even a partly applied load would show.
    KorvelProcessor target;
    setReal (target, "l_dip", 2.0f);
    target.setStateProperty ("preset", "Mine");
    target.selectSlot (1);
    setReal (target, "l_dip", 4.0f);
    // Gives the history a step to undo, which a refused load must not clear.
    target.recordSnapshot();
    const auto before = target.captureSlotValues();
    const auto storedBefore = target.getOtherSlot();
    ASSERT_TRUE (target.canUndo());

    // One target takes all the cases in turn, so a change made by any of them stays visible.
    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        target.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_TRUE (slotsMatch (target.captureSlotValues(), before));
        EXPECT_TRUE (slotsMatch (target.getOtherSlot(), storedBefore));
        EXPECT_EQ (target.getSlotIndex(), 1);
        EXPECT_EQ (target.stateVersion.load(), 0);
        EXPECT_TRUE (target.canUndo());
    }
    // No data at all: there is not even a header to read.
    target.setStateInformation (nullptr, 0);
    EXPECT_EQ (target.stateVersion.load(), 0);
}

TEST (StateBeforePlayback, FirstBlockRunsOnTheStandbyEngineWithTheLoadedValues)
{
    KorvelProcessor source;
    setReal (source, "l_hf_boost", 4.0f);
    const auto block = save (source);

    KorvelProcessor p;
    p.prepareToPlay (48000.0, 512);
    // The load comes after prepareToPlay and before any block, the span in which the standby
    // engine can still be prepared anew and take over.
    p.setStateInformation (block.getData(), (int) block.getSize());
    juce::AudioBuffer<float> audio (2, 64);
    // Silence is enough for the handover; only blocks without samples or channels do not count.
    audio.clear();
    juce::MidiBuffer midi;
    p.processBlock (audio, midi);
    EXPECT_EQ (p.getActiveEngineIndex(), 1);
    EXPECT_DOUBLE_EQ (p.getEngine (1).settings.channels[0].shelf.hfBoost, 0.4);
}

TEST (AbSlots, SelectingSwapsLiveAndStoredSettingsWithTheirPresets)
{
    KorvelProcessor p;
    setReal (p, "l_lm_peak", 6.0f);
    p.setStateProperty ("preset", "Bright");
    // Read after the edits, so that the difference below comes from the slot switch alone.
    const int version = p.historyVersion.load();

    p.selectSlot (1);
    EXPECT_EQ (p.getSlotIndex(), 1);
    // Slot B has not been touched yet, so switching to it brings the defaults and no preset name.
    EXPECT_EQ (real (p, "l_lm_peak"), 0.0f);
    EXPECT_EQ (p.getState().state.getProperty ("preset").toString(), "");
    EXPECT_EQ (storedReal (p, "l_lm_peak"), 6.0f);
    EXPECT_EQ (p.getOtherSlot().preset, "Bright");
    EXPECT_EQ (p.historyVersion.load(), version + 1);

    // Same slot again, or one that does not exist: nothing moves, nothing is applied.
    for (int slot : { 1, 2, -1 })
    {
        p.selectSlot (slot);
        EXPECT_EQ (p.getSlotIndex(), 1);
        EXPECT_EQ (real (p, "l_lm_peak"), 0.0f);
        EXPECT_EQ (p.historyVersion.load(), version + 1);
    }

    // Going back swaps again, so A returns with its value and its preset name.
    p.selectSlot (0);
    EXPECT_EQ (real (p, "l_lm_peak"), 6.0f);
    EXPECT_EQ (p.getState().state.getProperty ("preset").toString(), "Bright");
    EXPECT_EQ (p.getSlotIndex(), 0);
}

TEST (AbSlots, CopyToOtherSlotStoresTheLiveSettingsAndCanBeUndone)
{
    KorvelProcessor p;
    setReal (p, "r_dip", 5.0f);
    p.setStateProperty ("preset", "Mids");
    p.copyToOtherSlot();
    EXPECT_TRUE (slotsMatch (p.getOtherSlot(), p.captureSlotValues()));
    EXPECT_EQ (p.getOtherSlot().preset, "Mids");

    // The undone step is the copy alone: the stored slot gets its default and its empty name back,
    // while the live 5.0, set before the copy, stays.
    p.undo();
    EXPECT_EQ (storedReal (p, "r_dip"), 0.0f);
    EXPECT_EQ (p.getOtherSlot().preset, "");
    EXPECT_EQ (real (p, "r_dip"), 5.0f);
    p.redo();
    EXPECT_EQ (storedReal (p, "r_dip"), 5.0f);
}

// The state fuzzer's finds: text cut off inside the element list and ending in an incomplete
// multi-byte sequence, on which the framework's XML reader reads past the end of its string.
// A saved state cut the same way by hand, and text that is well-formed but not ASCII, go with them.
TEST (StateDecoding, TextThatIsNotUtf8IsRejectedBeforeParsing)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> rejected;
    for (const auto& file : juce::File (KORVEL_STATE_REGRESSIONS_DIR).findChildFiles (juce::File::findFiles, false, "*.bin"))
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));
        rejected.emplace_back (file.getFileName(), block);
    }
    // A wrong or empty directory would yield no files and let the loop below pass without testing
    // them, hence the exact count.
    ASSERT_EQ (rejected.size(), 10u);

    KorvelProcessor source;
    setReal (source, "l_lf_boost", 9.0f);
    // The name mixes sequences of two, three and four bytes, so each multi-byte length is covered
    // by the load at the end.
    source.setStateProperty ("preset", juce::String (juce::CharPointer_UTF8 ("W\xc3\xa4rme \xe2\x99\xaa \xf0\x9f\x8e\x9a")));
    const auto good = save (source);
    const auto* goodBytes = static_cast<const uint8_t*> (good.getData());
    // 8 header bytes, the 3000 bytes of text kept below and the closing zero: the state must be
    // longer than that for the cut to fall inside its text.
    ASSERT_GT (good.getSize(), 3009u);
    // F0 opens a four-byte sequence and ED a three-byte one, so the first two endings are
    // incomplete. The third has all its bytes but encodes a surrogate, which UTF-8 forbids.
    const std::pair<const char*, const char*> endings[] {
        { "cut off after F0 9F", "\xf0\x9f" },
        { "lone ED", "\xed" },
        { "surrogate", "\xed\xa0\x80" },
    };
    for (const auto& [name, ending] : endings)
    {
        juce::MemoryBlock cut (goodBytes, 8 + 3000);
        cut.append (ending, std::strlen (ending));
        // The header is made to fit the shortened text, so that the length check passes and the
        // encoding is what gets refused.
        const auto length = (uint32_t) (cut.getSize() - 8);
        std::memcpy (static_cast<char*> (cut.getData()) + 4, &length, 4);
        rejected.emplace_back (name, cut);
    }

    KorvelProcessor target;
    setReal (target, "l_dip", 2.0f);
    const auto before = target.captureSlotValues();
    const auto storedBefore = target.getOtherSlot();
    for (const auto& [name, block] : rejected)
    {
        SCOPED_TRACE (name);
        target.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_TRUE (slotsMatch (target.captureSlotValues(), before));
        EXPECT_TRUE (slotsMatch (target.getOtherSlot(), storedBefore));
        EXPECT_EQ (target.stateVersion.load(), 0);
    }

    // Multi-byte text that is well-formed still loads.
    target.setStateInformation (good.getData(), (int) good.getSize());
    // The first load this target accepts: the version goes from 0 to 1, and the refused ones
    // before it left nothing that blocks loading.
    EXPECT_EQ (target.stateVersion.load(), 1);
    EXPECT_EQ (real (target, "l_lf_boost"), 9.0f);
    EXPECT_EQ (target.getState().state.getProperty ("preset").toString(),
               source.getState().state.getProperty ("preset").toString());
}
