// The factory presets in the built bundle, through lilv as LV2 hosts list, load and save presets,
// against the panel's own load of the same preset in a processor of this program.
#include "Lv2Instance.h"

#include "core/plugin/KorvelProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetLoading.h"
#include "presets/PresetMenu.h"

#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <cstring>
#include <set>

using namespace korvel;
using namespace korvel::lv2test;

namespace
{
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
const std::string stateStringUri = KORVEL_LV2_URI ":StateString";

// Normalised values in parameter order, so two processors can be compared element by element.
std::vector<float> allValues (KorvelProcessor& p)
{
    std::vector<float> v;
    for (auto* q : p.getParameters())
        v.push_back (q->getValue());
    return v;
}

struct Lv2Presets : Lv2Host
{
    // The plug-in's own state as its state interface stores it: a base-64 string property.
    juce::MemoryBlock pluginState (LilvInstance* of)
    {
        // The store callback is a plain C function pointer and can capture nothing, so the key to
        // look for and the text found travel through the handle.
        struct Store
        {
            LV2_URID key;
            std::string value;
        } store { urids (stateStringUri.c_str()), {} };
        const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (of, LV2_STATE__interface));
        state->save (
            lilv_instance_get_handle (of),
            [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) {
                auto& s = *static_cast<Store*> (handle);
                // Other properties are skipped but still reported as stored. The length stops at
                // the terminator or at the given size, whichever comes first.
                if (key == s.key)
                    s.value.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
                return LV2_STATE_SUCCESS;
            },
            &store, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
        juce::MemoryBlock block;
        // JUCE's base-64 text is a format of its own, so it has to be read by the counterpart of
        // the toBase64Encoding call used in restorePluginState.
        block.fromBase64Encoding (store.value);
        return block;
    }

    // Hands the instance a state of the plug-in's own, as a host restoring a project does.
    void restorePluginState (LilvInstance* into, const juce::MemoryBlock& block)
    {
        // The callback returns a pointer into this text, so the struct has to live until restore
        // returns. The size it reports includes the terminating null.
        struct Retrieve
        {
            LV2_URID key, stringType;
            std::string text;
        } retrieve { urids (stateStringUri.c_str()), urids (LV2_ATOM__String), block.toBase64Encoding().toStdString() };
        const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (into, LV2_STATE__interface));
        state->restore (
            lilv_instance_get_handle (into),
            [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
                auto& r = *static_cast<Retrieve*> (handle);
                if (key != r.key)
                    return nullptr;
                *size = r.text.size() + 1;
                *type = r.stringType;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return r.text.c_str();
            },
            &retrieve, 0, features.data());
    }

    // The plug-in's state decoded into a processor of this program.
    void decode (LilvInstance* of, KorvelProcessor& into)
    {
        const auto block = pluginState (of);
        into.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Lilv passes each port value in a state to this callback, which drops it. What the tests
    // compare therefore comes through the plug-in's own state interface.
    static void setPort (const char*, void*, const void*, uint32_t, uint32_t) {}

    struct Listed
    {
        // Borrowed from the related collection, so it is valid until TearDown frees that.
        const LilvNode* uri;
        std::string label;
    };

    // Call once per test: related holds a single collection, and TearDown frees just that one.
    std::vector<Listed> listedPresets()
    {
        std::vector<Listed> listed;
        LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        LilvNode* label = lilv_new_uri (world, rdfsLabel);
        related = lilv_plugin_get_related (plugin, presetClass);
        LILV_FOREACH (nodes, i, related)
        {
            const LilvNode* preset = lilv_nodes_get (related, i);
            // The plug-in's data merely points to a preset; its own description must be loaded
            // before the label can be found or a state built from it.
            lilv_world_load_resource (world, preset);
            LilvNode* name = lilv_world_get (world, preset, label, nullptr);
            listed.push_back ({ preset, name != nullptr ? lilv_node_as_string (name) : "" });
            lilv_node_free (name);
        }
        lilv_node_free (label);
        lilv_node_free (presetClass);
        return listed;
    }

    void TearDown() override
    {
        // These nodes belong to the world, so they go before the base class frees it.
        lilv_nodes_free (related);
        Lv2Host::TearDown();
    }

    LilvNodes* related = nullptr;
};
} // namespace

TEST_F (Lv2Presets, EveryFactoryPresetIsListedByItsName)
{
    // Multisets keep duplicates, so a preset listed twice fails the comparison even if every name
    // is present.
    std::multiset<std::string> labels, names;
    for (const auto& preset : listedPresets())
        labels.insert (preset.label);
    for (const auto& preset : factoryPresets())
        names.insert (preset.name);
    // The count is fixed here and in the next test, so adding or removing a factory preset means
    // changing both.
    EXPECT_EQ (names.size(), 31u);
    EXPECT_EQ (labels, names);
}

// Every preset restored as an LV2 host restores one gives exactly what the panel's menu gives, by
// the time the restore returns.
TEST_F (Lv2Presets, LoadingOneGivesThePanelsValues)
{
    const auto menu = PresetMenu::build (juce::File());
    const auto listed = listedPresets();
    // Without this check an empty list would skip the loop and pass.
    ASSERT_EQ (listed.size(), 31u);
    for (const auto& preset : listed)
    {
        SCOPED_TRACE (preset.label);
        LilvState* state = lilv_state_new_from_world (world, &urids.feature, preset.uri);
        ASSERT_NE (state, nullptr);
        // One instance takes all the presets in turn, so a value left over from the previous
        // preset shows up as a difference from the fresh panel processor.
        lilv_state_restore (state, instance, &Lv2Presets::setPort, this, 0, features.data());
        lilv_state_free (state);

        KorvelProcessor fromHost, panel;
        // No message loop runs between the restore and this read, so a load that finished later
        // would be caught.
        decode (instance, fromHost);
        ASSERT_EQ (currentPresetName (fromHost), juce::String::fromUTF8 (preset.label.c_str()));
        const auto position = findFactoryPreset (preset.label);
        ASSERT_TRUE (position.has_value());
        // Goes through the menu's item ID, the label having been turned into a factory position
        // first, so the menu's own route is what is compared.
        ASSERT_TRUE (loadPreset (panel, menu, factoryItemId (*position)));
        EXPECT_EQ (allValues (fromHost), allValues (panel));
    }
}

// A preset the user saves through the host is the plug-in's state in a preset bundle of the
// host's; it reloads exactly, edits and name included.
TEST_F (Lv2Presets, PresetSavedThroughTheHostReloadsExactly)
{
    KorvelProcessor edited;
    ASSERT_TRUE (loadFactoryPreset (edited, *findFactoryPreset ("Kick Weight 60")));
    // These values are normalised, so 0.93 means 93 % of the way through the parameter's range.
    // The edits set the state apart from the factory preset, so reloading that by name would not
    // be enough to pass.
    for (const auto& [id, value] : { std::pair { "l_lf_boost", 0.93f }, std::pair { "r_dip_freq", 0.9f }, std::pair { "mode", 1.0f } })
        edited.getState().getParameter (id)->setValueNotifyingHost (value);
    juce::MemoryBlock saved;
    edited.getStateInformation (saved);
    restorePluginState (instance, saved);

    // Picks an unused name without creating anything; lilv_state_save makes the folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korvel-user-preset", ".lv2", false);
    // The callback that should supply port values returns null, so the saved state holds the
    // plug-in's own properties and no port values.
    LilvState* state = lilv_state_new_from_instance (
        plugin, instance, &urids.feature, nullptr, nullptr, nullptr, nullptr,
        [] (const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; },
        this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    ASSERT_NE (state, nullptr);
    lilv_state_set_label (state, "My Kick");
    // Saving needs the inverse map as well, because the state holds numbers and the file holds
    // URIs.
    ASSERT_EQ (lilv_state_save (world, &urids.feature, &urids.unmapFeature, state, nullptr,
                                folder.getFullPathName().toRawUTF8(), "state.ttl"),
               0);
    lilv_state_free (state);

    LilvState* reloaded = lilv_state_new_from_file (world, &urids.feature, nullptr,
                                                    folder.getChildFile ("state.ttl").getFullPathName().toRawUTF8());
    ASSERT_NE (reloaded, nullptr);
    EXPECT_STREQ (lilv_state_get_label (reloaded), "My Kick");
    // A second instance is needed because the first already holds this state, and a restore that
    // did nothing would pass on it. It is never activated, so it is freed without a deactivate.
    LilvInstance* fresh = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    ASSERT_NE (fresh, nullptr);
    lilv_state_restore (reloaded, fresh, &Lv2Presets::setPort, this, 0, features.data());
    lilv_state_free (reloaded);

    KorvelProcessor fromHost;
    decode (fresh, fromHost);
    EXPECT_EQ (currentPresetName (fromHost), "Kick Weight 60");
    // Compared with the edited processor, not the factory preset, so the three changes must have
    // survived the file.
    EXPECT_EQ (allValues (fromHost), allValues (edited));
    lilv_instance_free (fresh);
    folder.deleteRecursively();
}
