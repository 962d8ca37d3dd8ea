#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's colours; the curve view, analyzer and meters use them by these names.
namespace korvel::palette
{
inline const juce::Colour amber { 0xfff6bd48 };     // set L/M, toggles on, OUTPUT track
inline const juce::Colour cyan { 0xff7fe0ff };      // set R/S, solo on
inline const juce::Colour lightText { 0xffe4e8ee }; // EQ switch text, combo text and arrow
inline const juce::Colour labelText { 0xfff4efdd }; // captions, FET and bar button text, titles
inline const juce::Colour paleText { 0xffd3e4e6 };  // knob values, tick marks, MATCH text
inline const juce::Colour greyText { 0xff969eaa };  // meter scale and labels, 0 dB line
inline const juce::Colour darkText { 0xff141414 };  // text and ticks on the FET column
inline const juce::Colour button { 0xff0f3444 };    // every text button, OUTPUT slider background
inline const juce::Colour buttonTextOn { 0xff342004 };
inline const juce::Colour knobFill { 0xff0b1d25 }; // knob fill, preset selector background
inline const juce::Colour knobThumb { 0xfff6f6f6 };
inline const juce::Colour comboOutline { 0xff545a64 };
inline const juce::Colour plot { 0xff0e222b }; // curve plot background
inline const juce::Colour grid { 0xff1f3a46 };
inline const juce::Colour meterTrack { 0xff2a2e35 };
inline const juce::Colour faintWhite { 0x1ae4e8ee };
inline const juce::Colour halfWhite { 0x66e4e8ee };
inline const juce::Colour filterDot { 0xfff0f0ea }; // active cut-filter dots
inline const juce::Colour inactiveDot { 0xff282c33 };
inline const juce::Colour dotInk { 0xff1c1f24 }; // labels on filter dots; the value pill at alpha 235

inline const juce::Colour tickOutline { 0xccd3e4e6 }; // pale text at alpha 204: EQ knob ticks
inline const juce::Colour fetTickOutline { 0xd9141414 };
inline const juce::Colour zeroDbLine { 0x99969eaa }; // grey text at alpha 153
inline const juce::Colour meterCentreMark { 0x80e4e8ee };
inline const juce::Colour lafComboOutline { 0xff3c8aa6 };
inline const juce::Colour keyModeLine { 0x73969eaa }; // the EQ curves behind the key curve: grey text at alpha 115
inline const juce::Colour knobShadow { 0x99000000 };
inline const juce::Colour warningText { 0xffff9a80 }; // a setting that cannot take effect, e.g. a key that never arrives
inline const juce::Colour focusMark { 0xccf6bd48 };   // amber at alpha 204: the control Tab reached

// Meter bars, their peak hold and the clip mark.
inline const juce::Colour meterLow { 0xffc8823a };
inline const juce::Colour meterHigh { 0xffe8c35a }; // above -18 dB, and gain reduction
inline const juce::Colour meterClip { 0xffff5040 };
inline const juce::Colour meterHold { 0xfffff0c0 };

// The two channel sets' colours, by set index.
inline juce::Colour channelColour (int set) { return set == 0 ? amber : cyan; }
} // namespace korvel::palette
