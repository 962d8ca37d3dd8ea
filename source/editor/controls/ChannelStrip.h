#pragma once

#include "core/parameters/ParameterTable.h"
#include "editor/controls/ParamControls.h"
#include "editor/frame/DesignLayout.h"

#include <array>

namespace korvel
{

// One channel set's controls: the three EQ sections, the cut filters and the FET column.
// Both strips are identical; which parameters they move is decided when they are bound.
class ChannelStrip
{
public:
    // Sized from the layout's tables: the EQ knobs then the FET knobs; an IN and an EQ switch per
    // header row, then the FET column's IN and its side switches; a solo per header row and the FET's.
    static constexpr int firstFetKnob = (int) layout::eqKnobs.size();
    static constexpr int numKnobs = firstFetKnob + (int) layout::fetKnobs.size();
    static constexpr int firstFetSwitch = 2 * (int) layout::headerRows.size();
    static constexpr int numSwitches = firstFetSwitch + 1 + (int) layout::fetSideSwitches.size();
    static constexpr int numSolos = (int) layout::headerRows.size() + 1;

    explicit ChannelStrip (int stripIndex);

    // Adds every control to the parent, with its colours.
    void addTo (juce::Component& parent);

    // Places the controls in design units.
    void place();

    // Attaches every control to the parameters of the set named by the prefix ("l_" or "r_").
    void bind (juce::AudioProcessorValueTreeState& state, const juce::String& prefix);
    void unbind();

    // Gain knobs step by 0.5 when steps is on.
    void applySteps (bool steps);

    ParamKnob* findKnob (int paramIndex);
    ParamSwitch* findSwitch (int paramIndex);

    const int index;
    std::array<ParamKnob, numKnobs> knobs;
    std::array<ParamSwitch, numSwitches> switches;
    std::array<juce::TextButton, numSolos> solos; // cut filters, LOW, MID, FET, HIGH
    juce::TextButton copyTo { "COPY TO" };
    juce::TextButton key { "KEY" };

    static constexpr std::array<int, numSolos> soloValues { soloChoice::filters, soloChoice::low, soloChoice::mids,
                                                            soloChoice::fet, soloChoice::high };

private:
    juce::TextButton& soloButton (int soloValue);
    void setUpKnob (ParamKnob&, int paramIndex, const char* caption, bool fet);
};

} // namespace korvel
