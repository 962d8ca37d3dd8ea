#pragma once

// The soak's checks over its minutes, each with a one-line verdict.

#include "soak/MinuteRecord.h"

#include <string>
#include <vector>

namespace korvel::soak
{

struct CheckLimits
{
    double costTolerance = 0.10;    // the last minute's probe cost at most this much above the first's
    long memoryToleranceKiB = 1024; // resident memory after the first minute may grow this much
    // The probe passage starts from the same prepared state each minute, so its output should not
    // move at all; this much allows for nothing but rounding in the level's sum.
    double probeLevelToleranceDb = 0.01;
    bool allocationsCounted = false;
};

struct Verdict
{
    bool holds = false;
    std::string text;
};

// The largest output magnitude any settings can give for input that peaks at `inputPeak`.
double outputCeiling (double inputPeak) noexcept;

// Needs two minutes at least: the first is the reference for the later ones.
std::vector<Verdict> judge (const std::vector<MinuteRecord>& minutes, double inputPeak, const CheckLimits& limits);

} // namespace korvel::soak
