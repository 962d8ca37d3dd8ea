#pragma once

#include <juce_core/juce_core.h>

namespace korvel::render
{

// Every parameter in the plug-in's order, one line each under a heading: ID, name, default, unit
// and the values --set takes (a range or the choices), read from the parameter table.
juce::String parameterListing();

} // namespace korvel::render
