#pragma once

#include "editor/bar/EngineModes.h"

// Edits the bar and strip buttons make to whole channel sets and to the engine-wide choices, each
// as complete parameter gestures. Message thread.

namespace korvel
{
class KorvelProcessor;

namespace channelsets
{
// Copies every per-channel value of one set onto the other, touching only the ones that differ.
void copyChannel (KorvelProcessor&, int fromSet, int toSet);

// "COPY TO": the copy as one undo step.
void copyChannelAsEdit (KorvelProcessor&, int fromSet, int toSet);

// Switches Stereo / Dual / Mid/Side as one undo step. Leaving Stereo first copies L/M onto R/S so
// the sound does not change. The current mode does nothing.
void setMode (KorvelProcessor&, RoutingMode mode);

RoutingMode currentMode (KorvelProcessor&);
ListenMode currentListen (KorvelProcessor&);

// The "solo" choice, toggled by a button of that value.
void toggleChoice (KorvelProcessor&, int engineParam, int buttonValue);
// The LISTEN buttons: the lit one turns listening off, the other takes its place.
void toggleListen (KorvelProcessor&, ListenMode buttonMode);
int choiceValue (KorvelProcessor&, int engineParam);
bool switchIsOn (KorvelProcessor&, int engineParam);
} // namespace channelsets
} // namespace korvel
