/*
 * Turns a window scale into a percentage of layout::defaultScale and back; in both directions an
 * item's ID is its index in percents plus one, which leaves 0 for a dismissed menu.
 */
#include "editor/bar/ScaleMenu.h"

#include "editor/frame/DesignLayout.h"

#include <cmath>

namespace korvel::scalemenu
{

int percentOf (double scale)
{
    return juce::roundToInt (scale * 100.0 / layout::defaultScale);
}

juce::PopupMenu build (double scale)
{
    const int shown = percentOf (scale);
    juce::PopupMenu menu;
    // A difference of one point still ticks, so a scale that rounds to 99 or 101 shows as 100 %.
    for (size_t i = 0; i < percents.size(); ++i)
        menu.addItem ((int) i + 1, juce::String (percents[i]) + " %", true, std::abs (shown - percents[i]) < 2);
    return menu;
}

std::optional<double> scaleForItem (int itemId)
{
    if (itemId < 1 || itemId > (int) percents.size())
        return std::nullopt;
    const double s = percents[(size_t) itemId - 1] * layout::defaultScale / 100.0;
    return juce::jlimit (layout::minScale, layout::maxScale, s);
}

} // namespace korvel::scalemenu
