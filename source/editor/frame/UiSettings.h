#pragma once

// The editor's settings kept as root properties of the processor's state tree, so the host's
// project saves them with the plug-in. Written without an undo manager: they are not edits.
// The read functions take a copy of the root's properties (KorvelProcessor::copyStateProperties).

#include "core/parameters/EngineSettings.h"
#include "core/plugin/StateFormat.h"

#include <juce_data_structures/juce_data_structures.h>

namespace korvel
{
class KorvelProcessor;
}

namespace korvel::uisettings
{
inline const juce::Identifier uiScale { "uiScale" };
inline const juce::Identifier dbRange { "dbRange" };
inline const juce::Identifier dots { "dots" };
inline const juce::Identifier steps { "steps" };
inline const juce::Identifier analyzer { "analyzer" };
inline const juce::Identifier unlinkMode { "unlinkMode" };
// The preset name is the state's own property.
inline const juce::Identifier& preset = stateformat::presetAttribute;

double readScale (const juce::ValueTree& state);           // layout's scale limits and default
double readDbRange (const juce::ValueTree& state);         // 12 .. 36, default 24
bool readDots (const juce::ValueTree& state);              // default false
bool readSteps (const juce::ValueTree& state);             // default false
bool readAnalyzer (const juce::ValueTree& state);          // default true
RoutingMode readUnlinkMode (const juce::ValueTree& state); // Dual or Mid/Side, default Dual

// Through the processor, which guards the tree against hosts saving from other threads.
void write (KorvelProcessor& processor, const juce::Identifier& name, const juce::var& value);
} // namespace korvel::uisettings
