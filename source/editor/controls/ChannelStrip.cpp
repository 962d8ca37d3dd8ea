/*
 * Builds one strip's knobs, switches and solos from the layout's tables and the parameter specs,
 * places them and ties the knobs and switches to a parameter set. The constructor gives them only
 * an index within a set; bind makes the full ID from a prefix and the spec's id, so the same strip
 * can be bound to another set without being rebuilt. The constructor and place walk the same
 * tables with the same array offsets and have to change together. The solos, COPY TO and KEY get
 * no parameter here.
 */
#include "editor/controls/ChannelStrip.h"

#include "core/parameters/ParameterTable.h"
#include "editor/frame/DesignLayout.h"
#include "editor/look/Palette.h"
#include "editor/look/PanelFonts.h"
#include "editor/look/PanelLaf.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{
constexpr float captionFontHeight = 11.5f;

bool isStepped (int paramIndex)
{
    return channelParamSpecs[(size_t) paramIndex].kind == ParamKind::choice;
}

// EQ switches read in light text; the FET column's and the global ones in label text.
bool isEqSwitch (int paramIndex)
{
    // Depends on the order of the cp indices: everything from 0 to midEq counts except inFet, and
    // inHigh is tested by itself. A parameter inserted before midEq would count as an EQ switch
    // too.
    return (paramIndex >= 0 && paramIndex <= cp::midEq && paramIndex != cp::inFet) || paramIndex == cp::inHigh;
}

void colourButton (juce::TextButton& b, juce::Colour on, juce::Colour textOff)
{
    b.setColour (juce::TextButton::buttonColourId, palette::button);
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::textColourOffId, textOff);
    b.setColour (juce::TextButton::textColourOnId, palette::buttonTextOn);
}

juce::Rectangle<int> boxAt (float left, int y, int w, int h)
{
    // Only the left edge is rounded, so a box keeps its exact width wherever a fractional centre
    // puts it.
    return { juce::roundToInt (left), y, w, h };
}

// The solo buttons are listed in button order, so a header row added to the layout needs its solo here.
constexpr bool everyRowHasItsSolo()
{
    for (const auto& row : layout::headerRows)
    {
        bool found = false;
        for (int value : ChannelStrip::soloValues)
            found = found || value == row.soloValue;
        if (! found)
            return false;
    }
    return true;
}
// A missing value stops the build here. soloButton relies on that, as its own jassert checks only
// in debug builds.
static_assert (everyRowHasItsSolo());
} // namespace

ChannelStrip::ChannelStrip (int stripIndex)
    : index (stripIndex)
{
    // EQ knobs fill the array from 0 and FET knobs from firstFetKnob, each in table order.
    for (size_t i = 0; i < layout::eqKnobs.size(); ++i)
        setUpKnob (knobs[i], layout::eqKnobs[i].param, layout::eqKnobs[i].caption, false);
    for (size_t i = 0; i < layout::fetKnobs.size(); ++i)
        setUpKnob (knobs[firstFetKnob + i], layout::fetKnobs[i].param, layout::fetKnobs[i].caption, true);

    for (size_t row = 0; row < layout::headerRows.size(); ++row)
    {
        // Each row owns two neighbouring switches, IN at the even index and EQ at the odd one: row
        // 1 has switches 2 and 3. The FET column's switches follow after the last row's pair.
        auto& in = switches[row * 2];
        auto& eq = switches[row * 2 + 1];
        in.button.setButtonText ("IN");
        in.paramIndex = layout::headerRows[row].inParam;
        eq.button.setButtonText ("EQ");
        eq.paramIndex = layout::headerRows[row].eqParam;
    }
    switches[firstFetSwitch].button.setButtonText ("IN");
    switches[firstFetSwitch].paramIndex = cp::inFet;
    for (size_t i = 0; i < layout::fetSideSwitches.size(); ++i)
    {
        auto& s = switches[firstFetSwitch + 1 + i];
        s.button.setButtonText (layout::fetSideSwitches[i].text);
        s.paramIndex = layout::fetSideSwitches[i].param;
    }
    // Has to run after the indices are set, because isEqSwitch picks the text colour from them.
    for (auto& s : switches)
    {
        colourButton (s.button, palette::amber, isEqSwitch (s.paramIndex) ? palette::lightText : palette::labelText);
        // The solos, COPY TO and KEY are not given this here, so a click does not flip their state
        // by itself.
        s.button.setClickingTogglesState (true);
    }

    for (size_t i = 0; i < solos.size(); ++i)
    {
        solos[i].setButtonText ("S");
        colourButton (solos[i], palette::cyan, soloValues[i] == soloChoice::fet ? palette::labelText : palette::lightText);
    }
    copyTo.setColour (juce::TextButton::buttonColourId, palette::button);
    copyTo.setColour (juce::TextButton::textColourOffId, palette::labelText);
    colourButton (key, palette::channelColour (index), palette::labelText);
}

juce::TextButton& ChannelStrip::soloButton (int soloValue)
{
    // Finds the button by its value, so the header rows may be listed in another order than the
    // solos. The value must be one of soloValues.
    const auto at = std::find (soloValues.begin(), soloValues.end(), soloValue);
    jassert (at != soloValues.end());
    return solos[(size_t) std::distance (soloValues.begin(), at)];
}

void ChannelStrip::setUpKnob (ParamKnob& knob, int paramIndex, const char* caption, bool fet)
{
    const auto& definition = channelParamSpecs[(size_t) paramIndex];
    const bool stepped = definition.kind == ParamKind::choice;
    knob.paramIndex = paramIndex;

    auto& s = knob.slider;
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Angles run clockwise from twelve o'clock: 1.25 pi is 225 degrees, at the lower left, and
    // 2.75 pi is 495, or 135 after a full turn, at the lower right. That is a sweep of 270
    // degrees, and the last argument stops the knob at its ends.
    s.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 86, layout::valueBoxHeight);
    // The drag distance for the whole range, by which PanelSlider::mouseDrag divides: a stepped
    // knob crosses its range in 160 units, a continuous one in 240.
    s.setMouseDragSensitivity (stepped ? 160 : 240);
    // A stepped knob gets one tick per choice; the eleven of a continuous knob mark off ten equal
    // parts.
    s.getProperties().set (PanelLaf::ticksProperty, stepped ? definition.choices.count : 11);
    s.getProperties().set (PanelLaf::bigProperty, layout::isGainKnob (paramIndex));

    s.setColour (juce::Slider::rotarySliderFillColourId, palette::knobFill);
    s.setColour (juce::Slider::rotarySliderOutlineColourId, fet ? palette::fetTickOutline : palette::tickOutline);
    s.setColour (juce::Slider::thumbColourId, palette::knobThumb);
    s.setColour (juce::Slider::textBoxTextColourId, fet ? palette::darkText : palette::paleText);
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    knob.caption.setText (caption, juce::dontSendNotification);
    knob.caption.setFont (panelfonts::font (captionFontHeight, true));
    knob.caption.setJustificationType (juce::Justification::centred);
    knob.caption.setColour (juce::Label::textColourId, fet ? palette::darkText : palette::labelText);
    // A caption lets clicks through to whatever lies under it, so it cannot block a knob it
    // overlaps.
    knob.caption.setInterceptsMouseClicks (false, false);
}

void ChannelStrip::addTo (juce::Component& parent)
{
    for (auto& k : knobs)
    {
        // The caption is added after its slider and so lies in front of it where the two overlap.
        parent.addAndMakeVisible (k.slider);
        parent.addAndMakeVisible (k.caption);
    }
    for (auto& s : switches)
        parent.addAndMakeVisible (s.button);
    for (auto& s : solos)
        parent.addAndMakeVisible (s);
    parent.addAndMakeVisible (copyTo);
    parent.addAndMakeVisible (key);
}

void ChannelStrip::place()
{
    const auto t = (size_t) index;
    // The caption is placed from the slider's top edge and from whether the knob is stepped, so
    // paramIndex must be set by now.
    auto placeKnob = [] (ParamKnob& knob, juce::Point<float> centre, int size, int captionWidth) {
        const auto bounds = layout::knobSliderBounds (centre, size);
        knob.slider.setBounds (bounds);
        knob.caption.setBounds (layout::knobCaptionBounds (centre, bounds.getY(), isStepped (knob.paramIndex), captionWidth));
    };

    for (size_t i = 0; i < layout::eqKnobs.size(); ++i)
        placeKnob (knobs[i], layout::eqKnobCentre (index, layout::eqKnobs[i]), layout::eqKnobs[i].size,
                   layout::eqCaptionWidth);
    for (size_t i = 0; i < layout::fetKnobs.size(); ++i)
        placeKnob (knobs[firstFetKnob + i], layout::fetKnobCentre (index, layout::fetKnobs[i]), layout::fetKnobSize,
                   layout::fetCaptionWidth);

    using namespace layout;
    for (size_t row = 0; row < headerRows.size(); ++row)
    {
        const auto& r = headerRows[row];
        // IN, EQ and S with the two gaps between them, centred on the row's middle. If the widths
        // were 30, 30 and 20 with gaps of 4, the row would be 88 wide, and a centre at 200 would
        // put IN at 156, EQ at 190 and S at 224.
        const float width = (float) (headerInWidth + headerEqWidth + headerSoloWidth + 2 * headerGap);
        const float left = r.centreX[t] - width * 0.5f;
        switches[row * 2].button.setBounds (boxAt (left, r.y, headerInWidth, headerHeight));
        switches[row * 2 + 1].button.setBounds (boxAt (left + (float) (headerInWidth + headerGap), r.y, headerEqWidth, headerHeight));
        soloButton (r.soloValue).setBounds (boxAt (left + (float) (headerInWidth + headerEqWidth + 2 * headerGap), r.y, headerSoloWidth, headerHeight));
    }
    copyTo.setBounds (copyToBoxes[t].toRect());

    const float xm = fetColumnMiddle (index);
    const float xb = fetColumnB[t];
    // A spot's dx is the distance from the column's middle to the box's left edge, so both strips
    // can use the same spots.
    const auto headerBox = [xm] (RowSpot spot) { return boxAt (xm + spot.dx, fetHeaderY, spot.w, headerHeight); };
    switches[firstFetSwitch].button.setBounds (headerBox (fetInSpot));
    soloButton (soloChoice::fet).setBounds (headerBox (fetSoloSpot));
    key.setBounds (headerBox (fetKeySpot));
    for (size_t i = 0; i < fetSideSwitches.size(); ++i)
        switches[firstFetSwitch + 1 + i].button.setBounds (boxAt (xb - 0.5f * (float) fetSideSwitchWidth, fetSideSwitches[i].y, fetSideSwitchWidth, fetSideSwitchHeight));
}

void ChannelStrip::bind (juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    for (auto& k : knobs)
    {
        // Detaching comes before the lookup, so a knob whose ID is not found ends up with no
        // parameter instead of holding on to the former set's.
        k.detach();
        auto* param = state.getParameter (prefix + channelParamSpecs[(size_t) k.paramIndex].id);
        if (param == nullptr)
            continue;
        k.attach (*param, state.undoManager);
        // A double-click, or a single click with Alt, goes back to the default. The parameter
        // gives its default as 0 to 1, so it is converted to the slider's own units.
        k.slider.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()),
                                            juce::ModifierKeys::altModifier);
    }
    for (auto& s : switches)
    {
        s.detach();
        if (auto* param = state.getParameter (prefix + channelParamSpecs[(size_t) s.paramIndex].id))
            s.attach (*param, state.undoManager);
    }
}

void ChannelStrip::unbind()
{
    // Detaching a knob also ends a drag in progress, so this can be called while the mouse is
    // down.
    for (auto& k : knobs)
        k.detach();
    for (auto& s : switches)
        s.detach();
}

void ChannelStrip::applySteps (bool steps)
{
    // An interval of 0 means no steps; with 0.5, a value of 3.3 set on the slider becomes 3.5.
    // Attaching gives the slider its parameter's range again, so this has to follow bind, not
    // precede it.
    for (auto& k : knobs)
        if (layout::isGainKnob (k.paramIndex))
            k.slider.setRange (0.0, 10.0, steps ? 0.5 : 0.0);
}

ParamKnob* ChannelStrip::findKnob (int paramIndex)
{
    // The pointer leads into the strip's own array and lasts as long as the strip. An index that
    // belongs to a switch gives null here.
    for (auto& k : knobs)
        if (k.paramIndex == paramIndex)
            return &k;
    return nullptr;
}

ParamSwitch* ChannelStrip::findSwitch (int paramIndex)
{
    for (auto& s : switches)
        if (s.paramIndex == paramIndex)
            return &s;
    return nullptr;
}

} // namespace korvel
