#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

// The scale button's menu: six window sizes as percentages of the default scale.
namespace korvel::scalemenu
{
inline constexpr std::array<int, 6> percents { 50, 75, 100, 125, 150, 200 };

// A scale as the percentage of the default scale the button and the menu show.
int percentOf (double scale);

// Items 1 to 6, the one nearest the current scale ticked.
juce::PopupMenu build (double scale);

// The scale an item stands for, clamped to the window's limits; none for a dismissal (0) or an
// unknown item.
std::optional<double> scaleForItem (int itemId);
} // namespace korvel::scalemenu
