#pragma once

#include <array>

namespace korvel
{

// Per-channel base names in creation order; "l_" and "r_" prefixes make the two sets.
inline constexpr int numChannelParams = 49;
inline constexpr std::array<const char*, numChannelParams> channelParamNames {
    "in_filter", "in_shelf", "in_mid", "in_fet", "low_cut", "high_cut", "filter_eq",
    "lf_freq", "lf_boost", "lf_atten", "hf_freq", "hf_boost", "hf_bw", "hf_atten_freq",
    "hf_atten", "shelf_eq", "lm_freq", "lm_peak", "dip_freq", "dip", "hm_freq", "hm_peak",
    "mid_eq", "fet_input", "fet_output", "fet_attack", "fet_release", "fet_ratio", "fet_link",
    "fet_mix", "fet_scf", "fet_scf_hz", "fet_punch", "fet_hf", "fet_key_hp_slope", "fet_key_ls",
    "fet_key_ls_hz", "fet_key_ls_db", "fet_key_bl", "fet_key_bl_hz", "fet_key_bl_db",
    "fet_key_bl_q", "fet_key_hs", "fet_key_hs_hz", "fet_key_hs_db", "fet_key_lp",
    "fet_key_lp_hz", "fet_key_lp_slope", "in_high"
};

// Index of each per-channel parameter within its set.
namespace cp
{
enum : int
{
    inFilter, inShelf, inMid, inFet, lowCut, highCut, filterEq,
    lfFreq, lfBoost, lfAtten, hfFreq, hfBoost, hfBw, hfAttenFreq,
    hfAtten, shelfEq, lmFreq, lmPeak, dipFreq, dip, hmFreq, hmPeak,
    midEq, fetInput, fetOutput, fetAttack, fetRelease, fetRatio, fetLink,
    fetMix, fetScf, fetScfHz, fetPunch, fetHf, fetKeyHpSlope, fetKeyLs,
    fetKeyLsHz, fetKeyLsDb, fetKeyBl, fetKeyBlHz, fetKeyBlDb,
    fetKeyBlQ, fetKeyHs, fetKeyHsHz, fetKeyHsDb, fetKeyLp,
    fetKeyLpHz, fetKeyLpSlope, inHigh
};
}

// Engine-wide parameters whose raw values the processor reads each block, in this order.
inline constexpr int numEngineParams = 7;
inline constexpr std::array<const char*, numEngineParams> engineParamIds {
    "mode", "fet_pre", "out_db", "match", "delta", "listen", "solo"
};

// The standby comparison record: both channel sets, then the engine-wide values.
inline constexpr int numCapturedParams = 2 * numChannelParams + numEngineParams;  // 105
// The leading values whose change restarts loudness learning (sets, "mode", "fet_pre", "out_db").
inline constexpr int numMatchRelevantParams = 2 * numChannelParams + 3;           // 101

} // namespace korvel
