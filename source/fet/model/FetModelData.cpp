/*
 * Builds the gain laws for normal and ALL mode from one parameter set, then looks up the CV rail
 * of each ratio in the law it belongs to.
 */
#include "fet/model/FetModelData.h"

#include <cmath>

namespace korvel
{
namespace
{
FetGainLawDesign lawDesign (const FetModelParams& p, bool all)
{
    FetGainLawDesign s;
    s.v0 = p.v0;
    s.dv = p.dv;
    for (size_t j = 0; j < s.lnRho.size(); ++j)
        s.lnRho[j] = (all && ! std::isnan (p.lnRhoAll[j])) ? p.lnRhoAll[j] : p.lnRho[j];
    s.referenceCv = (all && ! std::isnan (p.kneeAll)) ? p.kneeAll : p.idle;
    s.idleCv = all ? p.idleAll : p.idle;
    s.hScaleDb = p.hScaleDb;
    s.hScaleV = p.hScaleV;
    s.preFadeDb = p.preFadeDb;
    s.preFadeV = p.preFadeV;
    return s;
}
} // namespace

FetModelData::FetModelData()
{
    laws[0].build (lawDesign (params, false));
    laws[1].build (lawDesign (params, true));
    // railCv() reads the built tables, so this follows both build() calls; ratio index 4 uses the
    // ALL law.
    for (size_t i = 0; i < 4; ++i)
        rails[i] = laws[0].railCv (params.railDb[i]);
    rails[4] = laws[1].railCv (params.railDb[4]);
}

const FetModelData& FetModelData::shared()
{
    static const FetModelData data;
    return data;
}

} // namespace korvel
