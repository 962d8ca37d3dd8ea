#pragma once

#include "core/ChannelParams.h"

namespace korvel
{

// Stand-ins that fill a stage slot until its real section is built: they pass audio unchanged.
struct PlaceholderChannelStage
{
    void prepare (double) noexcept {}
    void reset() noexcept {}
    void process (float*, int) noexcept {}
    int latency() const noexcept { return 0; }
};

struct PlaceholderFetStage
{
    void prepare (double) noexcept {}
    void reset() noexcept {}
    void setCoreSettings (const FetCoreSettings&) noexcept {}
    void setKeySettings (const FetKeySettings&) noexcept {}
    void process (float*, float*, int) noexcept {}
    double gainReductionDb() const noexcept { return 0.0; }
    int latency() const noexcept { return 0; }
};

inline void applyStageSettings (PlaceholderChannelStage&, const ChannelParams&) noexcept {}

} // namespace korvel
