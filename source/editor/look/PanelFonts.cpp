/*
 * Makes the panel's fonts from typeface data built into the program. Each typeface is created on
 * first use and shared by later calls.
 */
#include "editor/look/PanelFonts.h"

#include "KorvelResources.h"

namespace korvel::panelfonts
{
juce::Typeface::Ptr regular()
{
    static const auto face = juce::Typeface::createSystemTypefaceFor (KorvelResources::RobotoRegular_ttf,
                                                                      (size_t) KorvelResources::RobotoRegular_ttfSize);
    return face;
}

juce::Typeface::Ptr bold()
{
    static const auto face = juce::Typeface::createSystemTypefaceFor (KorvelResources::RobotoBold_ttf,
                                                                      (size_t) KorvelResources::RobotoBold_ttfSize);
    return face;
}

juce::Font font (float height, bool isBold)
{
    // A font built from a typeface starts at a default height, so the height is set afterwards.
    return juce::Font (isBold ? bold() : regular()).withHeight (height);
}

juce::Font embedded (const juce::Font& original)
{
    // Only height and boldness carry over; other styles such as underline are dropped.
    return font (original.getHeight(), original.isBold());
}
} // namespace korvel::panelfonts
