/*
 * Holds the built-in presets as a literal table and supplies two helpers for code that loads them.
 * The table is built by one function and then shared read-only by reference, so menu code, host
 * programs and loading can refer to a preset by its position alone. A load takes an entry's sparse
 * list, passes it through expandPresetKeys() and hands the result to applyPreset(), which starts
 * from the parameter defaults. The keys stored here are therefore shorthand: they must be expanded
 * before they are matched against parameter IDs.
 */
#include "presets/FactoryPresets.h"

namespace korvel
{
namespace
{
// The position of an entry is its identity elsewhere: the host program number is this index, so
// "Default" is 0, "Kick Weight 60" is 1 and "Bass Body & Bite" is 8. Inserting or reordering
// entries changes which preset a stored program number selects. "Default" has an empty list, so
// loading it returns each preset-controlled parameter to its default. Keys without the "x_"
// prefix, such as "mode" or the "r_" keys of "Mid/Side Wide Air", address one parameter directly.
// A misspelt key is not reported; the load skips it and the parameter stays at its default.
std::vector<FactoryPreset> buildFactoryPresets()
{
    // clang-format off
    return {
        { "", "Default", {} },
        { "Drums", "Kick Weight 60",
          { { "x_lf_freq", 2.0f }, { "x_lf_boost", 6.0f }, { "x_lf_atten", 4.0f },
            { "x_dip_freq", 2.0f }, { "x_dip", 3.0f } } },
        { "Drums", "Snare Crack",
          { { "x_lm_freq", 0.0f }, { "x_lm_peak", 3.0f }, { "x_hm_freq", 4.0f }, { "x_hm_peak", 4.0f },
            { "x_hf_freq", 4.0f }, { "x_hf_boost", 3.0f }, { "x_in_fet", 1.0f },
            { "x_fet_input", 0.35f }, { "x_fet_ratio", 1.0f }, { "x_fet_attack", 0.4f },
            { "x_fet_release", 0.83f } } },
        { "Drums", "Drum Bus Punch",
          { { "x_lf_freq", 2.0f }, { "x_lf_boost", 3.0f }, { "x_lf_atten", 1.0f },
            { "x_hf_freq", 4.0f }, { "x_hf_boost", 3.0f }, { "x_hf_bw", 6.0f }, { "x_in_fet", 1.0f },
            { "x_fet_input", 0.32f }, { "x_fet_mix", 60.0f }, { "x_fet_punch", 1.0f } } },
        { "Drums", "Kick Tight Low End",
          { { "x_fet_output", 0.758f }, { "x_lf_freq", 2.0f }, { "x_lf_boost", 5.0f },
            { "x_lf_atten", 3.0f }, { "x_dip_freq", 1.0f }, { "x_dip", 3.0f }, { "x_hm_freq", 3.0f },
            { "x_hm_peak", 3.0f }, { "x_in_fet", 1.0f }, { "x_fet_input", 0.2f },
            { "x_fet_attack", 0.25f }, { "x_fet_release", 0.8f } } },
        { "Drums", "Snare Body & Snap",
          { { "x_fet_output", 0.694f }, { "x_lm_freq", 0.0f }, { "x_lm_peak", 4.0f },
            { "x_dip_freq", 3.0f }, { "x_dip", 2.0f }, { "x_hm_freq", 4.0f }, { "x_hm_peak", 3.0f },
            { "x_in_fet", 1.0f }, { "x_fet_input", 0.22f }, { "x_fet_ratio", 1.0f },
            { "x_fet_attack", 0.35f }, { "x_fet_release", 0.75f } } },
        { "Drums", "Overheads Silk",
          { { "x_low_cut", 3.0f }, { "x_dip_freq", 2.0f }, { "x_dip", 2.0f }, { "x_hf_freq", 5.0f },
            { "x_hf_boost", 3.0f }, { "x_hf_bw", 7.0f }, { "x_hf_atten_freq", 2.0f },
            { "x_hf_atten", 1.0f } } },
        { "Drums", "Room Smash Parallel",
          { { "x_fet_output", 0.587f }, { "x_low_cut", 2.0f }, { "x_hf_freq", 3.0f },
            { "x_hf_boost", 3.0f }, { "x_in_fet", 1.0f }, { "x_fet_input", 0.5f },
            { "x_fet_ratio", 4.0f }, { "x_fet_attack", 0.9f }, { "x_fet_release", 0.9f },
            { "x_fet_mix", 40.0f }, { "x_fet_scf", 1.0f }, { "x_fet_scf_hz", 100.0f } } },
        { "Bass", "Bass Body & Bite",
          { { "x_lf_freq", 3.0f }, { "x_lf_boost", 4.0f }, { "x_lf_atten", 2.0f },
            { "x_lm_freq", 3.0f }, { "x_lm_peak", 3.0f }, { "x_in_fet", 1.0f },
            { "x_fet_input", 0.3f }, { "x_fet_release", 0.5f } } },
        { "Bass", "Bass DI Growl",
          { { "x_fet_output", 0.718f }, { "x_lf_freq", 2.0f }, { "x_lf_boost", 3.0f },
            { "x_lm_freq", 3.0f }, { "x_lm_peak", 3.0f }, { "x_high_cut", 6.0f }, { "x_in_fet", 1.0f },
            { "x_fet_input", 0.22f }, { "x_fet_attack", 0.5f }, { "x_fet_release", 0.45f },
            { "x_fet_scf", 1.0f }, { "x_fet_scf_hz", 50.0f } } },
        { "Bass", "Synth Bass Smooth",
          { { "x_fet_output", 0.723f }, { "x_lf_freq", 1.0f }, { "x_lf_boost", 2.0f },
            { "x_lf_atten", 2.0f }, { "x_dip_freq", 2.0f }, { "x_dip", 2.0f }, { "x_high_cut", 7.0f },
            { "x_in_fet", 1.0f }, { "x_fet_input", 0.2f }, { "x_fet_attack", 0.4f },
            { "x_fet_release", 0.35f }, { "x_fet_mix", 80.0f } } },
        { "Vocals", "Vocal Air & Presence",
          { { "x_low_cut", 3.0f }, { "x_hf_freq", 5.0f }, { "x_hf_boost", 5.0f }, { "x_hf_bw", 7.0f },
            { "x_hf_atten_freq", 2.0f }, { "x_hf_atten", 2.0f }, { "x_hm_freq", 2.0f },
            { "x_hm_peak", 3.0f }, { "x_dip_freq", 1.0f }, { "x_dip", 2.0f }, { "x_in_fet", 1.0f },
            { "x_fet_input", 0.3f }, { "fet_pre", 1.0f } } },
        { "Vocals", "Vocal Warm",
          { { "x_low_cut", 2.0f }, { "x_lf_freq", 3.0f }, { "x_lf_boost", 2.0f },
            { "x_dip_freq", 5.0f }, { "x_dip", 2.0f }, { "x_hf_freq", 4.0f }, { "x_hf_boost", 2.0f },
            { "x_hf_bw", 8.0f } } },
        { "Vocals", "Vocal De-Ess Comp (KEY)",
          { { "x_fet_output", 0.697f }, { "x_low_cut", 3.0f }, { "x_hm_freq", 2.0f },
            { "x_hm_peak", 2.0f }, { "x_hf_freq", 4.0f }, { "x_hf_boost", 2.0f }, { "x_hf_bw", 7.0f },
            { "x_in_fet", 1.0f }, { "x_fet_input", 0.22f }, { "x_fet_ratio", 1.0f },
            { "x_fet_attack", 0.85f }, { "x_fet_release", 0.7f }, { "x_fet_scf", 1.0f },
            { "x_fet_scf_hz", 150.0f }, { "x_fet_key_bl", 1.0f }, { "x_fet_key_bl_hz", 6500.0f },
            { "x_fet_key_bl_db", 9.0f }, { "x_fet_key_bl_q", 2.0f } } },
        { "Vocals", "Vocal Rock Grit",
          { { "x_fet_output", 0.592f }, { "x_low_cut", 4.0f }, { "x_hm_freq", 1.0f },
            { "x_hm_peak", 3.0f }, { "x_hf_freq", 3.0f }, { "x_hf_boost", 2.0f }, { "x_in_fet", 1.0f },
            { "x_fet_input", 0.4f }, { "x_fet_ratio", 4.0f }, { "x_fet_attack", 0.8f },
            { "x_fet_release", 0.8f }, { "x_fet_mix", 70.0f } } },
        { "Vocals", "Podcast Voice",
          { { "x_fet_output", 0.687f }, { "x_low_cut", 3.0f }, { "x_dip_freq", 1.0f },
            { "x_dip", 2.0f }, { "x_hm_freq", 2.0f }, { "x_hm_peak", 2.0f },
            { "x_hf_atten_freq", 1.0f }, { "x_hf_atten", 2.0f }, { "x_in_fet", 1.0f },
            { "x_fet_input", 0.24f }, { "x_fet_attack", 0.6f }, { "x_fet_release", 0.55f },
            { "x_fet_scf", 1.0f }, { "x_fet_scf_hz", 150.0f } } },
        { "Vocals", "Backing Vocals Tuck",
          { { "x_fet_output", 0.679f }, { "x_low_cut", 5.0f }, { "x_dip_freq", 7.0f },
            { "x_dip", 2.0f }, { "x_hf_atten_freq", 1.0f }, { "x_hf_atten", 3.0f },
            { "x_in_fet", 1.0f }, { "x_fet_input", 0.24f }, { "x_fet_ratio", 1.0f },
            { "x_fet_attack", 0.6f }, { "x_fet_release", 0.6f } } },
        { "Guitars", "Acoustic Sparkle",
          { { "x_low_cut", 2.0f }, { "x_dip_freq", 1.0f }, { "x_dip", 3.0f }, { "x_hf_freq", 5.0f },
            { "x_hf_boost", 4.0f }, { "x_hf_bw", 6.0f }, { "x_hf_atten_freq", 2.0f },
            { "x_hf_atten", 1.0f } } },
        { "Guitars", "Electric Guitar Focus",
          { { "x_low_cut", 3.0f }, { "x_high_cut", 6.0f }, { "x_lm_freq", 2.0f },
            { "x_lm_peak", 2.0f }, { "x_hm_freq", 1.0f }, { "x_hm_peak", 2.0f } } },
        { "Guitars", "Acoustic Strum Control (KEY)",
          { { "x_fet_output", 0.703f }, { "x_low_cut", 2.0f }, { "x_dip_freq", 1.0f },
            { "x_dip", 3.0f }, { "x_hf_freq", 4.0f }, { "x_hf_boost", 3.0f }, { "x_hf_bw", 6.0f },
            { "x_in_fet", 1.0f }, { "x_fet_input", 0.2f }, { "x_fet_attack", 0.55f },
            { "x_fet_release", 0.6f }, { "x_fet_key_ls", 1.0f }, { "x_fet_key_ls_hz", 200.0f },
            { "x_fet_key_ls_db", -6.0f } } },
        { "Keys", "Piano Clarity",
          { { "x_low_cut", 1.0f }, { "x_lf_freq", 3.0f }, { "x_lf_boost", 1.0f },
            { "x_dip_freq", 1.0f }, { "x_dip", 2.0f }, { "x_hf_freq", 3.0f }, { "x_hf_boost", 2.0f },
            { "x_hf_bw", 7.0f } } },
        { "Keys", "Electric Piano Warmth",
          { { "x_fet_output", 0.698f }, { "x_lf_freq", 3.0f }, { "x_lf_boost", 3.0f },
            { "x_high_cut", 6.0f }, { "x_hf_atten_freq", 1.0f }, { "x_hf_atten", 2.0f },
            { "x_in_fet", 1.0f }, { "x_fet_input", 0.2f }, { "x_fet_attack", 0.4f },
            { "x_fet_release", 0.5f }, { "x_fet_mix", 70.0f } } },
        { "Bus & Mix", "Mix Bus Sheen",
          { { "x_lf_freq", 1.0f }, { "x_lf_boost", 2.0f }, { "x_lf_atten", 1.0f },
            { "x_hf_freq", 6.0f }, { "x_hf_boost", 2.0f }, { "x_hf_bw", 8.0f },
            { "x_hf_atten_freq", 2.0f }, { "x_hf_atten", 1.0f } } },
        { "Bus & Mix", "Mid/Side Wide Air",
          { { "mode", 2.0f }, { "r_low_cut", 4.0f }, { "r_hf_freq", 5.0f }, { "r_hf_boost", 4.0f },
            { "r_hf_bw", 7.0f } } },
        { "Bus & Mix", "Mix Bus Glue (KEY)",
          { { "x_fet_output", 0.666f }, { "x_lf_freq", 1.0f }, { "x_lf_boost", 1.0f },
            { "x_hf_freq", 6.0f }, { "x_hf_boost", 1.0f }, { "x_hf_bw", 8.0f }, { "x_in_fet", 1.0f },
            { "x_fet_input", 0.15f }, { "x_fet_attack", 0.3f }, { "x_fet_release", 0.75f },
            { "x_fet_mix", 60.0f }, { "x_fet_scf", 1.0f }, { "x_fet_scf_hz", 90.0f } } },
        { "Bus & Mix", "Drum Bus Parallel Crush",
          { { "x_fet_output", 0.625f }, { "x_lf_freq", 2.0f }, { "x_lf_boost", 2.0f },
            { "x_hf_freq", 4.0f }, { "x_hf_boost", 2.0f }, { "x_in_fet", 1.0f },
            { "x_fet_input", 0.5f }, { "x_fet_ratio", 4.0f }, { "x_fet_attack", 0.95f },
            { "x_fet_release", 0.9f }, { "x_fet_mix", 35.0f }, { "x_fet_punch", 1.0f },
            { "x_fet_scf", 1.0f }, { "x_fet_scf_hz", 80.0f } } },
        { "Bus & Mix", "Mid/Side Solid Center",
          { { "mode", 2.0f }, { "l_lf_freq", 2.0f }, { "l_lf_boost", 2.0f }, { "l_hm_freq", 2.0f },
            { "l_hm_peak", 2.0f }, { "r_low_cut", 5.0f } } },
        { "Bus & Mix", "Master Air & Weight",
          { { "x_lf_freq", 1.0f }, { "x_lf_boost", 2.0f }, { "x_lf_atten", 1.0f },
            { "x_hf_freq", 6.0f }, { "x_hf_boost", 2.0f }, { "x_hf_bw", 8.0f },
            { "x_hf_atten_freq", 2.0f }, { "x_hf_atten", 1.0f } } },
        { "FX", "Telephone",
          { { "x_low_cut", 8.0f }, { "x_high_cut", 2.0f }, { "x_hm_freq", 1.0f },
            { "x_hm_peak", 5.0f }, { "x_in_fet", 1.0f }, { "x_fet_input", 0.5f },
            { "x_fet_ratio", 4.0f } } },
        { "FX", "Lo-Fi Radio",
          { { "x_fet_output", 0.588f }, { "x_low_cut", 6.0f }, { "x_high_cut", 3.0f },
            { "x_hm_freq", 0.0f }, { "x_hm_peak", 4.0f }, { "x_in_fet", 1.0f },
            { "x_fet_input", 0.5f }, { "x_fet_ratio", 4.0f }, { "x_fet_attack", 0.8f },
            { "x_fet_release", 0.8f } } },
        { "FX", "Kick Pump (KEY)",
          { { "x_fet_output", 0.517f }, { "x_in_fet", 1.0f }, { "x_fet_input", 0.45f },
            { "x_fet_ratio", 4.0f }, { "x_fet_attack", 0.95f }, { "x_fet_release", 0.7f },
            { "x_fet_key_lp", 1.0f }, { "x_fet_key_lp_hz", 150.0f }, { "x_fet_key_lp_slope", 2.0f } } },
    };
    // clang-format on
}
} // namespace

// Callers get a reference to the one shared table, not a copy, so positions and references to
// entries taken from one call still hold in later calls. Nothing can change the table after it is
// built, which lets several threads read it at once.
const std::vector<FactoryPreset>& factoryPresets()
{
    // A function-local static is initialised the first time control reaches it, and C++ makes
    // other threads that arrive meanwhile wait until it is complete. Building it here instead of
    // at namespace scope also avoids depending on the initialisation order of other source files.
    static const std::vector<FactoryPreset> table = buildFactoryPresets();
    return table;
}

// The match is exact, including case and punctuation, and the first hit wins. Names must therefore
// stay unique across categories: with a repeated name, the later entry could still be loaded by
// position, but looking it up by name would give the earlier one. "Snare Crack" gives 2, while an
// empty name gives no position because no entry has one.
std::optional<size_t> findFactoryPreset (std::string_view name)
{
    const auto& table = factoryPresets();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return i;
    // An empty optional keeps "not found" apart from position 0, which is a real entry. A caller
    // that wants a fallback picks it itself, as getCurrentProgram() does when it reports 0 for a
    // user preset.
    return std::nullopt;
}

// Expansion happens in place in the sequence, so a pair for one channel set can refine an earlier
// shared one. For example, "x_low_cut" 3 followed by "r_low_cut" 5 becomes "l_low_cut" 3,
// "r_low_cut" 3, "r_low_cut" 5; the load then ends with 3 on the left set and 5 on the right.
// Written the other way round, the shared pair would overwrite the 5. Duplicates are kept here and
// settled by targetValues().
std::vector<PresetValue> expandPresetKeys (const std::vector<PresetValue>& values)
{
    static const std::string bothSets = "x_";
    std::vector<PresetValue> expanded;
    // Two outputs per input is the upper bound, reached when each key carries the prefix: the five
    // pairs of "Kick Weight 60" become ten. Reserving that much up front means the pushes below
    // never reallocate.
    expanded.reserve (values.size() * 2);
    for (const auto& pair : values)
    {
        // Comparing from position 0 over the prefix length is a starts-with test. It also works
        // for keys shorter than the prefix, even an empty one: compare() then looks at the
        // characters there are and reports a difference instead of throwing.
        if (pair.key.compare (0, bothSets.size(), bothSets) == 0)
        {
            // Only the leading two characters are dropped, so "x_lf_freq" leaves "lf_freq" and
            // yields "l_lf_freq" and "r_lf_freq", both with the same value.
            const auto rest = pair.key.substr (bothSets.size());
            expanded.push_back ({ "l_" + rest, pair.value });
            expanded.push_back ({ "r_" + rest, pair.value });
        }
        else
        {
            // Keys such as "mode" and "fet_pre", and those already naming one set, pass through
            // unchanged. Running the function on its own output therefore changes nothing for the
            // keys in the table.
            expanded.push_back (pair);
        }
    }
    return expanded;
}

} // namespace korvel
