#pragma once
// The frequencies of the stepped switches come from the stage tables. The parameter texts are
// checked against them here at compile time, so that a table and the texts a user reads cannot
// drift apart, and the editor places a switch's positions by these numbers, not by its texts.

#include "core/parameters/ParameterTable.h"
#include "eq/cut/CutTables.h"
#include "eq/mid/MidTables.h"
#include "eq/shelf/ShelfTables.h"

#include <array>
#include <optional>
#include <string_view>

namespace korvel
{

// A switch's frequencies and the position of the first; its other positions are "Off".
struct FrequencySteps
{
    const double* hz = nullptr;
    int count = 0;
    int first = 0;
};

namespace steppedfrequencies
{
template <std::size_t N>
constexpr FrequencySteps steps (const std::array<double, N>& hz, int first = 0) noexcept
{
    return { hz.data(), (int) N, first };
}
} // namespace steppedfrequencies

// The steps of a per-channel choice parameter; none for the others.
constexpr FrequencySteps frequencySteps (int channelParam) noexcept
{
    using steppedfrequencies::steps;
    switch (channelParam)
    {
        case cp::lowCut: return steps (cut::lowCutCornersHz, cut::lowCornerFirst);
        case cp::highCut: return steps (cut::highCutCornersHz, cut::highCornerFirst);
        case cp::lfFreq: return steps (shelf::lowFreqHz);
        case cp::hfFreq: return steps (shelf::highFreqHz);
        case cp::hfAttenFreq: return steps (shelf::attenFreqHz);
        case cp::lmFreq: return steps (mid::lowPeakHz);
        case cp::dipFreq: return steps (mid::dipHz);
        case cp::hmFreq: return steps (mid::highPeakHz);
        default: return {};
    }
}

// The frequency at a switch position; none for "Off" and for parameters without steps.
constexpr std::optional<double> steppedFrequencyHz (int channelParam, int index) noexcept
{
    const auto s = frequencySteps (channelParam);
    const int k = index - s.first;
    if (k < 0 || k >= s.count)
        return std::nullopt;
    return s.hz[k];
}

namespace steppedfrequencies
{
// Whether a text reads "<number> Hz" or "<number> kHz" for exactly `hz`.
constexpr bool textNames (std::string_view text, double hz) noexcept
{
    double whole = 0.0, fraction = 0.0, scale = 1.0;
    std::size_t i = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
        whole = whole * 10.0 + (text[i] - '0');
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            fraction += (text[i] - '0') * (scale /= 10.0);
    const std::string_view unit = text.substr (i);
    const double number = whole + fraction;
    return digits && ((unit == " Hz" && number == hz) || (unit == " kHz" && number * 1000.0 == hz));
}

// Every position of the parameter reads its table's frequency, or "Off" where it has none.
constexpr bool textsMatchTable (int channelParam) noexcept
{
    const auto& choices = channelParamSpecs[(std::size_t) channelParam].choices;
    const auto s = frequencySteps (channelParam);
    int offPositions = 0;
    for (int i = 0; i < choices.count; ++i)
    {
        const std::string_view text = choices.items[i];
        if (const auto hz = steppedFrequencyHz (channelParam, i))
        {
            if (! textNames (text, *hz))
                return false;
        }
        else if (text == "Off")
        {
            ++offPositions;
        }
        else
        {
            return false;
        }
    }
    return s.count > 0 && offPositions <= 1 && choices.count == s.count + offPositions;
}

static_assert (textsMatchTable (cp::lowCut) && textsMatchTable (cp::highCut));
static_assert (textsMatchTable (cp::lfFreq) && textsMatchTable (cp::hfFreq) && textsMatchTable (cp::hfAttenFreq));
static_assert (textsMatchTable (cp::lmFreq) && textsMatchTable (cp::dipFreq) && textsMatchTable (cp::hmFreq));
static_assert (textNames ("1.5 kHz", 1500.0) && textNames ("80 Hz", 80.0) && ! textNames ("80 Hz", 800.0)
               && ! textNames ("Off", 0.0) && ! textNames ("8 kHz", 8.0));
} // namespace steppedfrequencies

} // namespace korvel
