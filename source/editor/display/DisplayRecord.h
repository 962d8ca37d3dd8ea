#pragma once

#include "core/engine/solo/SoloBand.h"
#include "core/parameters/EngineSettings.h"
#include "editor/display/CurveGeometry.h"

#include <juce_core/juce_core.h>

#include <tuple>

namespace korvel
{

// Where the key of the compressor edited in KEY mode comes from.
enum class KeyFeed
{
    internal,
    external,
    externalMissing // External chosen, but the host gives no key: the compressor keys itself
};

// Everything the display at the top of the panel shows apart from the curves and the spectrum
// themselves, read from the processor and the editor in one place. The curve view and the dots
// draw from it, and the editor repaints the display whenever it differs from the last frame's.
struct DisplayRecord
{
    RoutingMode mode = RoutingMode::stereo;
    int channel = 0;                     // the selected set; in KEY mode the set whose key equaliser is edited
    int keyEditChannel = -1;             // -1 outside KEY mode
    KeyFeed keyFeed = KeyFeed::internal; // internal outside KEY mode
    double dbRange = curve::defaultDbRange;
    bool dotsView = false;
    bool steps = false;
    bool bypass = false;
    bool analyzer = false;
    int solo = 0;           // choice index of "solo"
    int soloSection = -1;   // the soloed stage, -1 none
    SoloBandRange soloBand; // for the selected set
    double sampleRate = 48000.0;
    juce::String help; // the hovered control's help line, empty for none

    bool keyMode() const noexcept { return keyEditChannel >= 0; }

    auto tied() const noexcept
    {
        return std::tie (mode, channel, keyEditChannel, keyFeed, dbRange, dotsView, steps, bypass, analyzer, solo, soloSection,
                         soloBand.ok, soloBand.hpHz, soloBand.lpHz, sampleRate, help);
    }
};

inline bool operator== (const DisplayRecord& a, const DisplayRecord& b) noexcept { return a.tied() == b.tied(); }
inline bool operator!= (const DisplayRecord& a, const DisplayRecord& b) noexcept { return ! (a == b); }

} // namespace korvel
