// The editor's curve view: what it asks the curve thread for, what it picks up, and its painting.

#include "editor/KorvelEditor.h"

#include "core/engine/ResponseCurve.h"
#include "core/engine/SoloBand.h"
#include "editor/CurveView.h"
#include "editor/DesignLayout.h"
#include "editor/KeyCurve.h"

namespace korvel
{

// Called repeatedly with the time step `dt`. It asks for new curves, picks up finished ones and
// repaints the curve area only when something in it changed.
void KorvelEditor::updateCurveView (double dt)
{
    const auto settings = processor.snapshotSettings();
    const double rate = processor.getCurrentSampleRate();

    const auto request = makeCurveRequest (settings, rate);
    auto key = curveRequestKey (request);
    // The key stands for everything the request depends on, so unchanged settings post no work.
    if (key != lastCurveRequestKey)
    {
        lastCurveRequestKey = std::move (key);
        curve.post (request);
    }

    // Polled on each call, not just after a post, because the curve thread answers in its own
    // time.
    if (curve.collect (seenCurveGeneration, responseCurves))
        repaintDesignArea (layout::curveArea);

    if (keyEditChannel >= 0)
        updateKeyCurve (settings);

    // The button is tested first, so the analyzer is not updated while it is switched off.
    if (analyzerButton.getToggleState() && analyzer.update (processor, dt))
        repaintDesignArea (layout::curveArea);
}

void KorvelEditor::updateKeyCurve (const EngineSettings& settings)
{
    const auto& inputs = settings.channels[(size_t) juce::jlimit (0, 1, keyEditChannel)].fetKey;
    // The stored curve is kept while its inputs are equal, its flag is set and it has the full
    // number of points; otherwise it is computed here at once, not on the curve thread.
    if (keyCurveInputsValid && inputs == keyCurveInputs && keyCurve.size() == (size_t) curvePointCount)
        return;
    keyCurveInputs = inputs;
    keyCurveInputsValid = true;
    keyCurve = computeKeyCurve (inputs, processor.getCurrentSampleRate());
    repaintDesignArea (layout::curveArea);
}

void KorvelEditor::paintCurveView (juce::Graphics& g)
{
    // Pixels per design unit: a window twice as wide as the design gives 2.
    const float s = (float) getWidth() / (float) layout::designWidth;
    const auto area = layout::curveArea.toFloat().transformedBy (juce::AffineTransform::scale (s));
    // The clip is still in component pixels here, so the design area is scaled up to meet it. A
    // repaint elsewhere in the window returns before any settings are read.
    if (! g.getClipBounds().toFloat().intersects (area))
        return;

    auto& state = processor.getState();
    const auto settings = processor.snapshotSettings();
    const float soloRaw = state.getRawParameterValue (engineParamSpecs[ep::solo].id)->load();
    const float modeRaw = state.getRawParameterValue (engineParamSpecs[ep::mode].id)->load();

    // The frame points at the editor's own members rather than copying the curves, so it must not
    // outlive this call.
    CurveViewFrame frame;
    frame.responses = &responseCurves;
    frame.keyCurve = &keyCurve;
    frame.mode = currentMode();
    frame.selectedChannel = selectedChannel;
    frame.keyEditChannel = keyEditChannel;
    frame.dbRange = dbRange;
    frame.dotsView = dotsView;
    frame.bypass = settings.bypass;
    frame.solo = (int) choiceIndex (soloRaw, engineParamSpecs[ep::solo]);
    frame.soloBand = soloBand (soloRaw, modeRaw, settings.channels, selectedChannel);
    frame.analyzer = analyzerButton.getToggleState() ? &analyzer : nullptr;
    frame.paintDots = [this, view = dotView()] (juce::Graphics& dotGraphics) { dots.paint (dotGraphics, view); };

    // Restores the graphics state on return, so the scaling does not reach whatever is painted
    // next.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (s));
    curveview::paint (g, frame);
}

} // namespace korvel
