#pragma once

#include "fet/FetChannelModel.h"
#include "fet/FetSettings.h"

#include <vector>

namespace korvel
{

// A channel model that changes its ratio without a click: the previous ratio
// keeps running in a second model and is crossfaded out once the new one is
// heard at the output.
class FetCore
{
public:
    static constexpr int scratchSize = 512;

    void prepare (double hostRate);
    void reset() noexcept;

    // `active` tells whether the core is heard; an unheard core switches at once.
    void setSettings (const FetCoreSettings& s, bool active) noexcept;
    void setKeySettings (const FetKeySettings& s) noexcept;
    void setRestAllowed (bool allowed) noexcept
    {
        primary.setRestAllowed (allowed);
        secondary.setRestAllowed (allowed);
    }
    void setGainAfterDb (double db) noexcept
    {
        primary.setGainAfterDb (db);
        secondary.setGainAfterDb (db);
    }

    void process (float* first, float* second, int count, FetChunkScratch& scratch, KeyInput key = {}) noexcept;

    double gainReductionDb() const noexcept { return primary.gainReductionDb(); }
    int latency() const noexcept { return primary.latency(); }
    bool crossfading() const noexcept { return countdown > 0; }
    // process() on silence while the model rests and no ratio change is fading; false otherwise.
    bool skipSilence (int count, bool mono, FetChunkScratch& scratch) noexcept
    {
        return countdown == 0 && primary.skipSilence (count, mono, scratch);
    }
    bool resting() const noexcept { return countdown == 0 && primary.resting(); }
    bool hasQueuedChange() const noexcept { return queued; }
    const FetChannelModel& primaryModel() const noexcept { return primary; }

    // Every state byte for the settledness check (the models list their own).
    template <class Region>
    void visitState (Region& region) const
    {
        stateregions::between (region, this, &primary);
        primary.visitState (region);
        secondary.visitState (region);
        stateregions::between (region, &secondary + 1, this + 1);
        stateregions::buffer (region, scratchFirst);
        stateregions::buffer (region, scratchSecond);
    }

    // Complete state of another core, including a running crossfade.
    void copyStateFrom (const FetCore& other) noexcept;
    // One channel's rings and filter states of another core.
    void copyChannelFrom (const FetCore& other, int fromChannel, int toChannel) noexcept;

private:
    void startCrossfade (const FetCoreSettings& s) noexcept;
    void finishCrossfade() noexcept;

    FetChannelModel primary, secondary;
    FetCoreSettings queuedSettings {};
    bool queued = false;
    bool queuedRatioDiffers = false;
    int countdown = 0;
    int fadeLength = 240;
    int preDelay = 88;
    bool processed = false;
    std::vector<float> scratchFirst, scratchSecond;
};

} // namespace korvel
