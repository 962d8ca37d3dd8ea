/*
 * Works out which frequency region a band solo should pass, from the frequency choices in the
 * channel sets. soloBand() decodes the raw values, picks the set that the routing mode assigns to
 * the channel and has bandOfSet() derive the edges; in mid/side it merges the bands of both sets.
 * Nothing is stored between calls, so the result follows the current settings directly.
 */
#include "core/engine/solo/SoloBand.h"

#include "core/parameters/EngineSettings.h"
#include "eq/mid/MidTables.h"
#include "eq/shelf/ShelfTables.h"

#include <algorithm>
#include <cmath>

namespace korvel
{
namespace
{
// The stages' own frequency tables, by choice index.
const auto& lowShelfHz = shelf::lowFreqHz;
const auto& highShelfHz = shelf::highFreqHz;
const auto& highAttenHz = shelf::attenFreqHz;
const auto& lowPeakHz = mid::lowPeakHz;
const auto& dipHz = mid::dipHz;
const auto& highPeakHz = mid::highPeakHz;

template <size_t N>
double pick (const std::array<double, N>& table, int index) noexcept
{
    // An index outside the table takes the nearest end entry.
    return table[(size_t) std::clamp (index, 0, (int) N - 1)];
}

SoloBandRange bandOfSet (int solo, const ChannelParams& p) noexcept
{
    switch (solo)
    {
        case soloChoice::low:
            // Only an upper edge, one octave above the shelf frequency: 100 Hz gives 200 Hz.
            return { true, 0.0, 2.0 * pick (lowShelfHz, p.shelf.lfFreqIndex) };

        case soloChoice::high:
            // Only a lower edge, one octave below the lower of the two frequencies: 5000 and 10000
            // Hz give 2500 Hz.
            return { true, 0.5 * std::min (pick (highAttenHz, p.shelf.hfAttenFreqIndex), pick (highShelfHz, p.shelf.hfFreqIndex)), 0.0 };

        case soloChoice::mids:
        {
            const std::array<double, 3> hz { pick (lowPeakHz, p.mid.lmFreqIndex), pick (dipHz, p.mid.dipFreqIndex),
                                             pick (highPeakHz, p.mid.hmFreqIndex) };
            // Bands with a zero amount don't widen the region, unless all three are at zero; then
            // all three count. With 200 and 3000 Hz in use and 700 Hz idle, the region is 100 to
            // 6000 Hz.
            const std::array<bool, 3> used { p.mid.lmPeak > 0.0, p.mid.dipAmount > 0.0, p.mid.hmPeak > 0.0 };
            const bool any = used[0] || used[1] || used[2];
            double lowest = 0.0, highest = 0.0;
            // The first accepted frequency seeds both extremes; otherwise the minimum would stay
            // at its initial 0.
            bool first = true;
            for (size_t i = 0; i < hz.size(); ++i)
            {
                if (any && ! used[i])
                    continue;
                lowest = first ? hz[i] : std::min (lowest, hz[i]);
                highest = first ? hz[i] : std::max (highest, hz[i]);
                first = false;
            }
            return { true, 0.5 * lowest, 2.0 * highest };
        }

        default:
            return {};
    }
}

// Both edges of the two sets: the wider region, an edge only where both sets have one.
double widerEdge (double a, double b, bool lower) noexcept
{
    // A missing edge means the region is open on that side, so the merged one must be open too.
    // Lower edges of 50 and 100 Hz give 50, upper edges of 200 and 400 Hz give 400.
    if (a > 0.0 && b > 0.0)
        return lower ? std::min (a, b) : std::max (a, b);
    return 0.0;
}
} // namespace

SoloBandRange soloBand (float solo, float mode, const std::array<ChannelParams, 2>& sets, int channel) noexcept
{
    const int s = choiceIndex (solo, engineParamSpecs[ep::solo]);
    const auto m = (RoutingMode) choiceIndex (mode, engineParamSpecs[ep::mode]);

    // Only dual mode gives the second channel its own set; the other modes start from set 0.
    const int own = m == RoutingMode::dual ? std::clamp (channel, 0, 1) : 0;
    SoloBandRange band = bandOfSet (s, sets[(size_t) own]);
    if (band.ok && m == RoutingMode::midSide)
    {
        // Whether a band exists depends on the solo choice alone, so the second set's ok flag
        // needs no test.
        const SoloBandRange side = bandOfSet (s, sets[1]);
        band.hpHz = widerEdge (band.hpHz, side.hpHz, true);
        band.lpHz = widerEdge (band.lpHz, side.lpHz, false);
    }
    return band;
}

} // namespace korvel
