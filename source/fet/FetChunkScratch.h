#pragma once

#include "dsp/AlignedVector.h"

namespace korvel
{

// What the passes of one chunk of the FET model hand to each other. Each chunk writes every part
// it reads first, so the models of one unit share one scratch instead of carrying 38 kB each.
struct alignas (cacheLineBytes) FetChunkScratch
{
    static constexpr int maxChannels = 2;
    static constexpr int chunkLength = 64; // base samples
    static constexpr int maxOversampling = 4;
    static constexpr int maxInternal = chunkLength * maxOversampling;

    double x[maxChannels][maxInternal];   // upsampled main signal
    double key[maxChannels][maxInternal]; // upsampled key signal
    double keyBlend[chunkLength];
    double blendAt[maxInternal];  // keyBlend per internal sample
    double level[maxInternal];    // detector level
    double preScale[maxInternal]; // pre-distortion factor at the CV of the sample
    double gain[maxInternal];     // cell gain after the CV step
    double harmonicScale[maxInternal];
    double clipAmount[maxInternal];
    double w[maxInternal], hs[maxInternal], we[maxInternal], lo[maxInternal], hi[maxInternal]; // FetGainCell::Sample
    double satLevel[maxInternal], satPower[maxInternal];                                       // pre-saturation u and u^m
    double outputGain[chunkLength];
    double hfAmount[chunkLength];
    double grDb[chunkLength]; // gain reduction for the HF make-up
    double decimated[maxChannels][chunkLength];
};

} // namespace korvel
