#pragma once

#include "fet/model/FetGainLaw.h"
#include "fet/model/FetModelParams.h"

#include <array>

namespace korvel
{

// The compressor's constants and the tables built from them, shared read-only by every channel model.
struct FetModelData
{
    FetModelParams params;
    std::array<FetGainLaw, 2> laws {}; // normal, ALL
    std::array<double, 5> rails {};    // control-voltage rail per ratio

    static const FetModelData& shared();

private:
    FetModelData();
};

} // namespace korvel
