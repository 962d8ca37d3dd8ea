/*
 * Turns one block of raw host parameter values into the settings records the engine reads.
 * syncEngineSettings first replaces non-finite channel values with that set's defaults, then
 * channelParamsFromRaw maps the repaired array to a ChannelParams through small helpers that
 * threshold switches, round choices and clamp ranges. The engine-wide values get no such repair
 * pass, so their conversions cope with non-finite input themselves. The solo override comes last
 * because it overwrites fields written just before it.
 */
#include "core/parameters/EngineSettings.h"

#include <algorithm>
#include <cmath>

namespace korvel
{
namespace
{
// NaN compares false and so reads as off; the engine-wide switches rely on this, as they arrive
// here unrepaired.
bool isOn (float v) noexcept { return v >= 0.5f; }

// The stage a "solo" choice listens to, -1 for none: the band solos act after the engine.
int32_t soloedStage (int choice) noexcept
{
    switch (choice)
    {
        // Only these three choices map to a stage; mids, low and high share the default with off
        // and give -1.
        case soloChoice::filters: return stage::filters;
        case soloChoice::shelves: return stage::shelves;
        case soloChoice::fet: return stage::fet;
        default: return -1;
    }
}

// The raw value of a per-channel parameter as a choice index, or clamped to its range.
int32_t choiceOf (const std::array<float, numChannelParams>& v, int param) noexcept
{
    return choiceIndex (v[(size_t) param], channelParamSpecs[(size_t) param]);
}

// Needs a finite value, since std::clamp hands NaN straight back. A fetScfHz of 5000 comes out as
// 2000, the top of its table range.
double clamped (const std::array<float, numChannelParams>& v, int param) noexcept
{
    const auto& definition = channelParamSpecs[(size_t) param];
    return std::clamp ((double) v[(size_t) param], definition.min, definition.max);
}

// Maps the 0..10 knob scale to 0..1: 3.5 gives 0.35 and 12 gives 1.
double knobAmount (float v) noexcept { return std::clamp ((double) v / 10.0, 0.0, 1.0); }

int32_t slopeOf (const std::array<float, numChannelParams>& v, int param) noexcept
{
    // The lookup stays in bounds because choiceOf stops at the last of the three slope texts;
    // index 1 gives 12 dB/oct.
    return paramtable::slopeDbPerOctave[(size_t) choiceOf (v, param)];
}
} // namespace

ChannelParams channelParamsFromRaw (const std::array<float, numChannelParams>& v) noexcept
{
    ChannelParams p;
    const bool shelfIn = isOn (v[cp::inShelf]);
    const bool highIn = isOn (v[cp::inHigh]);

    p.filterOn = isOn (v[cp::inFilter]);
    // The low and high sections share one stage, so it runs when either switch is on.
    p.shelvesOn = shelfIn || highIn;
    p.midsOn = isOn (v[cp::inMid]);
    p.fetOn = isOn (v[cp::inFet]);

    p.cut.lowCutIndex = choiceOf (v, cp::lowCut);
    p.cut.highCutIndex = choiceOf (v, cp::highCut);
    p.cut.eqIn = isOn (v[cp::filterEq]);

    auto& shelf = p.shelf;
    shelf.lfFreqIndex = choiceOf (v, cp::lfFreq);
    shelf.hfFreqIndex = choiceOf (v, cp::hfFreq);
    shelf.hfAttenFreqIndex = choiceOf (v, cp::hfAttenFreq);
    // As the stage may be running for the other section alone, a section that is out has its
    // amounts zeroed. With shelfIn off, highIn on and both boosts at 5, lfBoost becomes 0 and
    // hfBoost 0.5.
    shelf.lfBoost = shelfIn ? knobAmount (v[cp::lfBoost]) : 0.0;
    shelf.lfAtten = shelfIn ? knobAmount (v[cp::lfAtten]) : 0.0;
    shelf.hfBoost = highIn ? knobAmount (v[cp::hfBoost]) : 0.0;
    shelf.hfBandwidth = knobAmount (v[cp::hfBw]);
    shelf.hfAtten = highIn ? knobAmount (v[cp::hfAtten]) : 0.0;
    shelf.eqIn = isOn (v[cp::shelfEq]);

    auto& mid = p.mid;
    mid.lmFreqIndex = choiceOf (v, cp::lmFreq);
    mid.dipFreqIndex = choiceOf (v, cp::dipFreq);
    mid.hmFreqIndex = choiceOf (v, cp::hmFreq);
    mid.lmPeak = knobAmount (v[cp::lmPeak]);
    mid.dipAmount = knobAmount (v[cp::dip]);
    mid.hmPeak = knobAmount (v[cp::hmPeak]);
    mid.eqIn = isOn (v[cp::midEq]);

    auto& core = p.fetCore;
    core.input = clamped (v, cp::fetInput);
    core.output = clamped (v, cp::fetOutput);
    core.attack = clamped (v, cp::fetAttack);
    core.release = clamped (v, cp::fetRelease);
    core.ratio = choiceOf (v, cp::fetRatio);

    auto& key = p.fetKey;
    key.link = isOn (v[cp::fetLink]);
    key.mix = std::clamp ((double) v[cp::fetMix] / 100.0, 0.0, 1.0);
    // 0 stands for the filter being off; it cannot be mistaken for a set frequency, as the range
    // starts at 20 Hz.
    key.scfHz = isOn (v[cp::fetScf]) ? clamped (v, cp::fetScfHz) : 0.0;
    key.punch = isOn (v[cp::fetPunch]);
    key.externalKey = choiceOf (v, cp::fetKeySrc) == keySource::external;
    key.hf = isOn (v[cp::fetHf]);
    key.hpSlope = slopeOf (v, cp::fetKeyHpSlope);
    key.lsOn = isOn (v[cp::fetKeyLs]);
    key.blOn = isOn (v[cp::fetKeyBl]);
    key.hsOn = isOn (v[cp::fetKeyHs]);
    key.lpOn = isOn (v[cp::fetKeyLp]);
    key.lsHz = clamped (v, cp::fetKeyLsHz);
    key.blHz = clamped (v, cp::fetKeyBlHz);
    key.hsHz = clamped (v, cp::fetKeyHsHz);
    key.lpHz = clamped (v, cp::fetKeyLpHz);
    key.lsDb = clamped (v, cp::fetKeyLsDb);
    key.blDb = clamped (v, cp::fetKeyBlDb);
    key.hsDb = clamped (v, cp::fetKeyHsDb);
    key.blQ = clamped (v, cp::fetKeyBlQ);
    key.lpSlope = slopeOf (v, cp::fetKeyLpSlope);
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
            // Must happen before the conversion, because the clamps there would let NaN through.
            // An infinity also becomes the default, not the end of the range.
            repaired[(size_t) i] = std::isfinite (v) ? v : defaults[(size_t) set][(size_t) i];
        }
        out.channels[(size_t) set] = channelParamsFromRaw (repaired);
    }

    const auto& e = raw.engine;
    const auto& outSpec = engineParamSpecs[ep::outDb];
    const float outDb = e[ep::outDb];

    out.mode = choiceIndex (e[ep::mode], engineParamSpecs[ep::mode]);
    out.fetFirst = isOn (e[ep::fetPre]);
    // Checked here because this value skips the repair loop: 30 is held at 24, while NaN gives the
    // table default.
    out.outputDb = std::isfinite (outDb) ? std::clamp ((double) outDb, outSpec.min, outSpec.max) : outSpec.defaultValue;
    out.match = isOn (e[ep::match]);
    out.delta = isOn (e[ep::delta]);
    out.listen = choiceIndex (e[ep::listen], engineParamSpecs[ep::listen]);
    out.soloSection = soloedStage (choiceIndex (e[ep::solo], engineParamSpecs[ep::solo]));

    // Soloing the filters listens to what they remove.
    if (out.soloSection == stage::filters)
    {
        // These replace the values converted above, so the block must stay after them. As the
        // fields are rebuilt from the raw values on the next call, leaving the solo brings the
        // user's own settings back.
        out.delta = true;
        out.outputDb = 0.0;
        out.match = false;
    }
}

} // namespace korvel
