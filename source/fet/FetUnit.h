#pragma once

#include "dsp/GainRamp.h"

#include "dsp/RampTimes.h"
#include "dsp/SampleRate.h"
#include "fet/FetChunkScratch.h"
#include "fet/FetCore.h"
#include "fet/FetSettings.h"

#include <array>
#include <vector>

namespace korvel
{

// The compressor stage: a linked core for stereo pairs and mono, two
// unlinked cores, click-free link switching and a latency-aligned dry/wet mix
// whose dry level follows the output knob.
class FetUnit
{
public:
    static constexpr int chunkSize = 512;

    void prepare (double hostRate);
    void reset() noexcept;

    // Both skip the update when nothing changed.
    void setCoreSettings (const FetCoreSettings& s) noexcept;
    void setKeySettings (const FetKeySettings& s) noexcept;
    // Settling to rest after silence, for every core (FetChannelModel).
    void setRestAllowed (bool allowed) noexcept
    {
        for (auto* core : { &linked, &left, &right })
            core->setRestAllowed (allowed);
    }
    void setGainAfterDb (double db) noexcept
    {
        for (auto* core : { &linked, &left, &right })
            core->setGainAfterDb (db);
    }

    // In place; a null second channel processes mono through the linked core. The external key
    // (for its channels see KeyInput) is heard where the key settings ask for it.
    void process (float* first, float* secondOrNull, int count, KeyInput key = {}) noexcept;
    // What process() does on `count` silent samples, cheaply while every core it runs rests.
    void processSilence (int count, bool mono, float* first, float* secondOrNull) noexcept;

    // Negative while compressing; the harder side while unlinked.
    double gainReductionDb() const noexcept;
    int latency() const noexcept { return linked.latency(); }

    double linkAmount() const noexcept { return link; }
    double mixAmount() const noexcept { return mix.current; }

    // Every state byte for the settledness check (the cores list their own).
    template <class Region>
    void visitState (Region& region) const
    {
        stateregions::between (region, this, &linked);
        linked.visitState (region);
        left.visitState (region);
        right.visitState (region);
        stateregions::between (region, &right + 1, &dryWrite);
        stateregions::ringPosition (region, dryWrite, dryLine[0], dryLine[1]);
        stateregions::between (region, &dryWrite + 1, &scratch); // each chunk writes the scratch before reading it
        for (const auto* lines : { &dryLine, &dryChunk, &linkScratch })
            for (const auto& line : *lines)
                stateregions::buffer (region, line);
    }

private:
    void applyCoreSettings() noexcept;
    void wetPath (float* first, float* second, int count, KeyInput key) noexcept;
    void followLinkTarget() noexcept;
    void mixChunk (float* first, float* second, int count, KeyInput key) noexcept;
    double outputGainTarget() const noexcept;

    FetCore linked, left, right;
    FetCoreSettings coreSettings {};
    FetKeySettings keySettings {};
    bool running = false;
    bool lastBlockMono = false;

    double link = 1.0; // 1 = linked
    double linkTarget = 1.0;
    int linkHold = 0;
    double linkStep = 1.0 / ramp::length (ramp::switchSeconds, defaultSampleRate);

    double mixRequested = 1.0;
    GainRamp mix, outputGain;
    int rampLength = ramp::length (ramp::switchSeconds, defaultSampleRate);

    int dryLength = 1;
    int dryWrite = 0;
    std::array<std::vector<float>, 2> dryLine, dryChunk, linkScratch;
    // Shared by the cores' models, one running at a time; last, as the listing ends before it.
    FetChunkScratch scratch;
};

} // namespace korvel
