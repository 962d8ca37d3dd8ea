/*
 * Turns raw parameter floats into the typed, range-limited settings the engine works with.
 * syncEngineSettings first replaces non-finite channel values with that set's defaults, then hands
 * the repaired array to channelParamsFromRaw, which relies on this because its plain clamps do not
 * remove NaN. The engine-wide values are converted afterwards with the same small helpers, and the
 * filter solo comes last since it overrides some of them.
 */
#include "core/engine/EngineSettings.h"
#include "core/engine/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace korvel
{
namespace
{
// NaN compares false and so reads as off, which is why the engine-wide switches come through here
// without a finite check.
bool isOn (float v) noexcept { return v >= 0.5f; }

// Rounds to the nearest choice, so 1.6 gives 2 and -0.4 gives 0. maxIndex is inclusive; where the
// result indexes a table, it must be the table's last index.
int32_t choiceIndex (float v, int32_t maxIndex) noexcept
{
    if (! std::isfinite (v))
        return 0;
    return std::clamp ((int32_t) std::lround (v), 0, maxIndex);
}

double clampTo (float v, double lo, double hi) noexcept { return std::clamp ((double) v, lo, hi); }
double knobAmount (float v) noexcept { return std::clamp ((double) v / 10.0, 0.0, 1.0); }

int32_t slopeFromChoice (float v) noexcept
{
    static constexpr int32_t slopes[] { 6, 12, 24 };
    return slopes[choiceIndex (v, 2)];
}
} // namespace

ChannelParams channelParamsFromRaw (const std::array<float, numChannelParams>& v) noexcept
{
    ChannelParams p;
    // The low and high halves have separate switches but share one stage, which runs when either
    // is on. A half that is off gets zero boost and attenuation below, so with only inShelf on the
    // high knobs add nothing.
    const bool shelfIn = isOn (v[cp::inShelf]);
    const bool highIn = isOn (v[cp::inHigh]);

    p.filterOn = isOn (v[cp::inFilter]);
    p.shelvesOn = shelfIn || highIn;
    p.midsOn = isOn (v[cp::inMid]);
    p.fetOn = isOn (v[cp::inFet]);

    p.lowCutIndex = choiceIndex (v[cp::lowCut], 10);
    p.highCutIndex = choiceIndex (v[cp::highCut], 10);
    p.filterEq = isOn (v[cp::filterEq]);

    p.lfFreqIndex = choiceIndex (v[cp::lfFreq], 3);
    p.hfFreqIndex = choiceIndex (v[cp::hfFreq], 6);
    p.hfAttenFreqIndex = choiceIndex (v[cp::hfAttenFreq], 2);
    p.lfBoost = shelfIn ? knobAmount (v[cp::lfBoost]) : 0.0;
    p.lfAtten = shelfIn ? knobAmount (v[cp::lfAtten]) : 0.0;
    p.hfBoost = highIn ? knobAmount (v[cp::hfBoost]) : 0.0;
    p.hfBandwidth = knobAmount (v[cp::hfBw]);
    p.hfAtten = highIn ? knobAmount (v[cp::hfAtten]) : 0.0;
    p.levelPosition = 0.5;
    p.shelfEq = isOn (v[cp::shelfEq]);
    p.mixOn = true;

    p.lmFreqIndex = choiceIndex (v[cp::lmFreq], 4);
    p.dipFreqIndex = choiceIndex (v[cp::dipFreq], 10);
    p.hmFreqIndex = choiceIndex (v[cp::hmFreq], 4);
    p.lmPeak = knobAmount (v[cp::lmPeak]);
    p.dipAmount = knobAmount (v[cp::dip]);
    p.hmPeak = knobAmount (v[cp::hmPeak]);
    p.midEq = isOn (v[cp::midEq]);

    auto& core = p.fetCore;
    core.input = clampTo (v[cp::fetInput], 0.0, 1.0);
    core.output = clampTo (v[cp::fetOutput], 0.0, 1.0);
    core.attack = clampTo (v[cp::fetAttack], 0.0, 1.0);
    core.release = clampTo (v[cp::fetRelease], 0.0, 1.0);
    core.ratio = choiceIndex (v[cp::fetRatio], 4);
    core.outputMode = true;

    auto& key = p.fetKey;
    key.link = isOn (v[cp::fetLink]);
    key.mix = std::clamp ((double) v[cp::fetMix] / 100.0, 0.0, 1.0);
    // Zero marks the switch as off; the clamp's lower end of 20 keeps a switched-on value from
    // reaching it.
    key.scfHz = isOn (v[cp::fetScf]) ? clampTo (v[cp::fetScfHz], 20.0, 2000.0) : 0.0;
    key.punch = isOn (v[cp::fetPunch]);
    key.externalKey = false;
    key.keyGainDb = 0.0;
    key.hf = isOn (v[cp::fetHf]);
    key.hpSlope = slopeFromChoice (v[cp::fetKeyHpSlope]);
    key.lsOn = isOn (v[cp::fetKeyLs]);
    key.blOn = isOn (v[cp::fetKeyBl]);
    key.hsOn = isOn (v[cp::fetKeyHs]);
    key.lpOn = isOn (v[cp::fetKeyLp]);
    key.lsHz = clampTo (v[cp::fetKeyLsHz], 20.0, 20000.0);
    key.blHz = clampTo (v[cp::fetKeyBlHz], 20.0, 20000.0);
    key.hsHz = clampTo (v[cp::fetKeyHsHz], 20.0, 20000.0);
    key.lpHz = clampTo (v[cp::fetKeyLpHz], 20.0, 20000.0);
    key.lsDb = clampTo (v[cp::fetKeyLsDb], -18.0, 18.0);
    key.blDb = clampTo (v[cp::fetKeyBlDb], -18.0, 18.0);
    key.hsDb = clampTo (v[cp::fetKeyHsDb], -18.0, 18.0);
    key.blQ = clampTo (v[cp::fetKeyBlQ], 0.3, 10.0);
    key.lpSlope = slopeFromChoice (v[cp::fetKeyLpSlope]);
    return p;
}

void syncEngineSettings (const RawParamValues& raw,
                         const std::array<std::array<float, numChannelParams>, 2>& defaults,
                         EngineSettings& out) noexcept
{
    for (int set = 0; set < 2; ++set)
    {
        std::array<float, numChannelParams> repaired;
        for (int i = 0; i < numChannelParams; ++i)
        {
            const float v = raw.channel[(size_t) set][(size_t) i];
            repaired[(size_t) i] = std::isfinite (v) ? v : defaults[(size_t) set][(size_t) i];
        }
        out.channels[(size_t) set] = channelParamsFromRaw (repaired);
    }

    const auto& e = raw.engine;
    const float outDb = e[2];
    // Solo choices 3, 5 and 6 listen to a frequency band instead of a stage, so they map to -1
    // just like off, while choice 2 gives section 1. The table needs an entry for each index up to
    // the 6 used below.
    static constexpr int32_t soloToSection[] { -1, 0, 1, -1, 3, -1, -1 };

    out.mode = choiceIndex (e[0], 2);
    out.fetFirst = isOn (e[1]);
    out.outputDb = std::isfinite (outDb) ? clampTo (outDb, -24.0, 24.0) : 0.0;
    out.match = isOn (e[3]);
    out.delta = isOn (e[4]);
    out.listen = choiceIndex (e[5], 2);
    out.soloSection = soloToSection[choiceIndex (e[6], 6)];

    // Soloing the filters listens to what they remove.
    if (out.soloSection == 0)
    {
        // Has to follow the assignments above, which would otherwise put the raw delta, gain and
        // match values back.
        out.delta = true;
        out.outputDb = 0.0;
        out.match = false;
    }
}

} // namespace korvel
