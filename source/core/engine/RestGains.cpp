#include "core/engine/RestGains.h"

#include "fet/model/FetTables.h"

#include <algorithm>

namespace korvel
{
namespace
{
// The most each stage can raise a signal at its settings, in dB, with room: the shelves' low boost
// reaches +16 dB and the resonant high boost about +18; the mids' peaks +11 and +9; the
// compressor's small-signal gain is its two knobs' gains, plus up to +6 dB of HF make-up. A
// passive cut ladder peaks by no more than a few dB at its corners.
std::array<double, stage::count> stageBoostsDb (const ChannelParams& p) noexcept
{
    std::array<double, stage::count> db {};
    db[stage::filters] = 6.0;
    db[stage::shelves] = 17.0 * p.shelf.lfBoost + 20.0 * p.shelf.hfBoost + 2.0;
    db[stage::mids] = 12.0 * p.mid.lmPeak + 10.0 * p.mid.hmPeak + 2.0;
    db[stage::fet] = p.fetOn ? fetInputTaperDb (p.fetCore.input) + fetOutputTaperDb (p.fetCore.output) + 6.0 : 0.0;
    return db;
}
} // namespace

std::array<double, stage::count> gainAfterStagesDb (const ChannelParams& p, bool fetFirst, double outputDb) noexcept
{
    const auto& order = stage::order (fetFirst);
    const auto boosts = stageBoostsDb (p);

    // The output stage: its gain, and DELTA's difference of two signals (+6 dB).
    double after = std::max (outputDb, 0.0) + 6.0;
    std::array<double, stage::count> gains {};
    for (int k = stage::count - 1; k >= 0; --k)
    {
        const int s = order[(size_t) k];
        gains[(size_t) s] = after;
        after += boosts[(size_t) s];
    }
    return gains;
}

} // namespace korvel
