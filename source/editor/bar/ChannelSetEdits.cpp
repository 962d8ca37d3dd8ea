/*
 * Turns button presses into parameter writes and reads the parameters back so that buttons can
 * show them. Writes go through moveParameter as normalised 0 to 1 values, while reads take the raw
 * value. No mode or choice is cached here, so each press starts from what the parameters hold.
 * copyChannelAsEdit and setMode wrap their writes in asOneStep; copyChannel and toggleChoice take
 * no snapshots of their own.
 */
#include "editor/bar/ChannelSetEdits.h"

#include "core/parameters/ParameterTable.h"
#include "core/plugin/KorvelProcessor.h"
#include "core/plugin/ParameterLayout.h"
#include "core/plugin/ParameterWrite.h"
#include "editor/bar/BarButtonRules.h"

namespace korvel::channelsets
{
namespace
{
juce::RangedAudioParameter* channelParam (KorvelProcessor& p, int set, int index)
{
    return p.getState().getParameter (channelParamId (set, index));
}

void setChoice (KorvelProcessor& p, int engineParam, int index)
{
    if (auto* param = p.getState().getParameter (engineParamSpecs[(size_t) engineParam].id))
        moveParameter (*param, param->convertTo0to1 ((float) index), AsGesture::yes);
}

// Snapshots on both sides make whatever happens between them a single undo step.
template <typename Edit>
void asOneStep (KorvelProcessor& p, Edit&& edit)
{
    // This flush and snapshot close off earlier changes, so the step starts at the edit. The edit
    // must finish its writes before it returns, or they miss the closing snapshot.
    p.flushGesture();
    p.recordSnapshot();
    edit();
    p.flushGesture();
    p.recordSnapshot();
}
} // namespace

int choiceValue (KorvelProcessor& p, int engineParam)
{
    const auto& definition = engineParamSpecs[(size_t) engineParam];
    auto* raw = p.getState().getRawParameterValue (definition.id);
    return raw != nullptr ? (int) choiceIndex (raw->load(), definition) : 0;
}

bool switchIsOn (KorvelProcessor& p, int engineParam)
{
    auto* raw = p.getState().getRawParameterValue (engineParamSpecs[(size_t) engineParam].id);
    return raw != nullptr && raw->load() >= 0.5f;
}

RoutingMode currentMode (KorvelProcessor& p)
{
    return modes::routingFromChoice (choiceValue (p, ep::mode));
}

ListenMode currentListen (KorvelProcessor& p)
{
    return modes::listenFromChoice (choiceValue (p, ep::listen));
}

void copyChannel (KorvelProcessor& p, int fromSet, int toSet)
{
    if (fromSet == toSet || fromSet < 0 || fromSet > 1 || toSet < 0 || toSet > 1)
        return;
    for (int i = 0; i < numChannelParams; ++i)
    {
        auto* from = channelParam (p, fromSet, i);
        auto* to = channelParam (p, toSet, i);
        if (from != nullptr && to != nullptr)
            moveParameter (*to, from->getValue(), AsGesture::yes);
    }
}

void copyChannelAsEdit (KorvelProcessor& p, int fromSet, int toSet)
{
    asOneStep (p, [&] { copyChannel (p, fromSet, toSet); });
}

void setMode (KorvelProcessor& p, RoutingMode mode)
{
    const auto current = currentMode (p);
    if (mode == current)
        return;
    // The copy comes before the mode write, so the second set already matches the first when it
    // comes into use. Going from Dual to Stereo copies nothing: the second set keeps its values
    // until Stereo is left, which overwrites them.
    asOneStep (p, [&] {
        if (modes::isLinked (current))
            copyChannel (p, 0, 1);
        setChoice (p, ep::mode, modes::choiceOf (mode));
    });
}

void toggleChoice (KorvelProcessor& p, int engineParam, int buttonValue)
{
    setChoice (p, engineParam, barrules::toggledChoice (choiceValue (p, engineParam), buttonValue));
}

void toggleListen (KorvelProcessor& p, ListenMode buttonMode)
{
    toggleChoice (p, ep::listen, modes::choiceOf (buttonMode));
}

} // namespace korvel::channelsets
