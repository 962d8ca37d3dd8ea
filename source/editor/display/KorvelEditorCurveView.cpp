// The editor's curve view: what it asks the curve thread for, what it picks up, and its painting.

#include "editor/frame/KorvelEditor.h"

#include "core/engine/curve/ResponseCurve.h"
#include "core/engine/solo/SoloBand.h"
#include "editor/bar/ChannelSetEdits.h"
#include "editor/display/CurveView.h"
#include "editor/display/KeyCurve.h"
#include "editor/frame/DesignLayout.h"
#include "editor/frame/DesignSpace.h"

namespace korvel
{

void KorvelEditor::updateCurveView (double dt)
{
    const auto settings = processor.snapshotSettings();
    const double rate = processor.getCurrentSampleRate();

    const auto request = makeCurveRequest (settings, rate);
    auto key = curveRequestKey (request);
    if (key != lastCurveRequestKey)
    {
        lastCurveRequestKey = std::move (key);
        curve.post (request);
    }

    if (curve.collect (seenCurveGeneration, responseCurves))
        repaintDesignArea (layout::curveArea);

    if (keyEditChannel >= 0)
        updateKeyCurve (settings);

    if (barButton (bar::analyzer).getToggleState() && analyzer.update (processor, dt))
        repaintDesignArea (layout::curveArea);

    auto record = displayRecord (settings);
    if (record != shownRecord)
    {
        shownRecord = record;
        ++displayRepaints;
        repaintDesignArea (layout::dotRepaintBox);
    }
}

DisplayRecord KorvelEditor::displayRecord() const
{
    return displayRecord (processor.snapshotSettings());
}

DisplayRecord KorvelEditor::displayRecord (const EngineSettings& settings) const
{
    auto& state = processor.getState();
    const float soloRaw = state.getRawParameterValue (engineParamSpecs[ep::solo].id)->load();
    const float modeRaw = state.getRawParameterValue (engineParamSpecs[ep::mode].id)->load();

    DisplayRecord record;
    record.mode = channelsets::currentMode (processor);
    record.channel = selectedChannel;
    record.keyEditChannel = keyEditChannel;
    record.dbRange = dbRange;
    record.dotsView = dotsView;
    record.steps = barButton (bar::steps).getToggleState();
    record.bypass = settings.bypass;
    record.analyzer = barButton (bar::analyzer).getToggleState();
    record.solo = (int) choiceIndex (soloRaw, engineParamSpecs[ep::solo]);
    record.soloSection = settings.soloSection;
    record.soloBand = soloBand (soloRaw, modeRaw, settings.channels, selectedChannel);
    record.sampleRate = processor.getCurrentSampleRate();
    record.help = controls.helpLine (hoveredControl.getComponent());
    return record;
}

DotView KorvelEditor::dotView() const
{
    return dotView (displayRecord());
}

DotView KorvelEditor::dotView (const DisplayRecord& record) const
{
    DotView view;
    static_cast<DisplayRecord&> (view) = record;
    view.response = &responseCurves[selectedChannel == 1 ? 1 : 0];
    view.keyCurve = &keyCurve;
    return view;
}

void KorvelEditor::updateKeyCurve (const EngineSettings& settings)
{
    const auto& inputs = settings.channels[(size_t) juce::jlimit (0, 1, keyEditChannel)].fetKey;
    const double rate = processor.getCurrentSampleRate();
    if (keyCurveInputsValid && inputs == keyCurveInputs && rate == keyCurveRate
        && keyCurve.size() == (size_t) curvePointCount)
        return;
    keyCurveInputs = inputs;
    keyCurveRate = rate;
    keyCurveInputsValid = true;
    keyCurve = computeKeyCurve (inputs, rate);
    repaintDesignArea (layout::curveArea);
}

void KorvelEditor::paintCurveView (juce::Graphics& g)
{
    const auto space = DesignSpace::of (*this);
    if (! g.getClipBounds().toFloat().intersects (space.toPixels (layout::curveArea)))
        return;

    const auto record = displayRecord();
    CurveViewFrame frame;
    static_cast<DisplayRecord&> (frame) = record;
    frame.responses = &responseCurves;
    frame.keyCurve = &keyCurve;
    frame.analyzerView = &analyzer;
    frame.paintDots = [this, view = dotView (record)] (juce::Graphics& dotGraphics) { paintDotScene (dotGraphics, dots.scene (view)); };

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (space.designToPixels());
    curveview::paint (g, frame);
}

} // namespace korvel
