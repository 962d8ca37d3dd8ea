/*
 * Puts a processor and its editor into a chosen state and turns the window into an image.
 * Parameters, preset, mode and key bus are set on the processor first; open() then creates the
 * editor, and the calls after it press, hover, play and draw on that window. Display time moves
 * only through frame(), which advances the editor by a fixed step, while runMessages() lets posted
 * messages arrive. A missing parameter, preset, bus layout or window ends in an exception, so a
 * picture is not taken from a half-made state.
 */
#include "shots/ShotStage.h"

#include "editor/bar/ChannelSetEdits.h"
#include "editor/frame/DesignSpace.h"
#include "editor/frame/UiSettings.h"
#include "presets/PresetFolder.h"
#include "presets/PresetLoading.h"
#include "presets/PresetMenu.h"

#include <cstring>
#include <stdexcept>

namespace korvel::shots
{
namespace
{
constexpr int curvePollMs = 10;
constexpr int curveTimeoutMs = 30000;

void runMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Compares only the bytes that hold pixels, since an image row may be padded beyond them. Size and
// format are checked first so that one row length fits both images.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (da.width * da.pixelStride);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), rowBytes) != 0)
            return false;
    return true;
}
} // namespace

ShotStage::ShotStage()
{
    processor.prepareToPlay (sampleRate, blockSize);
}

ShotStage::~ShotStage()
{
    // JUCE expects the processor to forget its active editor before that editor is destroyed, and
    // the editor must go while the processor still exists.
    if (window != nullptr)
        processor.editorBeingDeleted (window.get());
    window.reset();
}

void ShotStage::set (const juce::String& id, float plainValue)
{
    auto* parameter = processor.getState().getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error ("no parameter " + id.toStdString());
    // The host interface takes 0 to 1: index 1 of an evenly spaced three-way choice goes in as
    // 0.5.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void ShotStage::loadPreset (const juce::String& name)
{
    const auto menu = PresetMenu::build (presetFolder());
    const int itemId = menu.findItemId (name);
    if (factoryTablePosition (itemId) < 0 || ! korvel::loadPreset (processor, menu, itemId))
        throw std::runtime_error ("no factory preset \"" + name.toStdString() + "\"");
}

void ShotStage::setMode (RoutingMode mode)
{
    channelsets::setMode (processor, mode);
}

void ShotStage::connectKey()
{
    // A bus layout is changed only while the processor is released, and it is prepared again
    // afterwards for the new channel count. The scratch block then grows from two channels to all
    // the inputs, main and key.
    processor.releaseResources();
    const auto stereo = juce::AudioChannelSet::stereo();
    if (! processor.setBusesLayout ({ { stereo, stereo }, { stereo } }))
        throw std::runtime_error ("the key input took no stereo key");
    processor.prepareToPlay (sampleRate, blockSize);
    block.setSize (processor.getTotalNumInputChannels(), blockSize);
}

KorvelEditor& ShotStage::open (double scale)
{
    // createEditor() takes no scale, so it has to be in the processor's settings beforehand.
    uisettings::write (processor, uisettings::uiScale, scale);
    window.reset (static_cast<KorvelEditor*> (processor.createEditor()));
    frame();
    return *window;
}

KorvelEditor& ShotStage::editor()
{
    if (window == nullptr)
        throw std::logic_error ("the editor is not open");
    return *window;
}

void ShotStage::press (juce::Button& button)
{
    button.triggerClick();
    runMessages (20); // the click arrives as a message
    // A click flashes the button down until the mouse is seen to leave it, which an editor off
    // the desktop never sees; the picture shows it released, as after a real click.
    button.setState (juce::Button::buttonNormal);
    frame();
}

void ShotStage::hover (juce::Component& control)
{
    auto& e = editor();
    // Only a component on the desktop has a peer to send the mouse event to. The first hover puts
    // it there and gives the display 200 ms; later ones skip this.
    if (! e.isOnDesktop())
    {
        e.addToDesktop (0);
        e.setVisible (true);
        runMessages (200);
    }
    auto* peer = e.getPeer();
    if (peer == nullptr)
        throw std::runtime_error ("the window did not reach the display");
    const auto at = e.getLocalArea (&control, control.getLocalBounds()).getCentre().toFloat();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    runMessages (30);
    frame();
}

// Calls the editor's own mouseMove directly, so this overload needs no peer and works off the
// desktop.
void ShotStage::hover (juce::Point<float> designPoint)
{
    auto& e = editor();
    const auto at = DesignSpace::of (e).toPixels (designPoint);
    const auto now = juce::Time::getCurrentTime();
    e.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), at, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &e, &e, now, at, now, 0, false });
    frame();
}

bool ShotStage::waitForCurves()
{
    // A fresh editor draws no curve until it collects the worker's first answer in a frame, and
    // the first frame (in open) posted the request: the plot as it is now has no curve.
    const auto plot = toWindow (layout::plotBox);
    const auto before = editor().createComponentSnapshot (plot, true, 1.0f);
    // Sleeps in real time because the worker does. Any changed pixel in the plot counts as the
    // answer, so call this before play() or a change of view.
    for (int waited = 0; waited < curveTimeoutMs; waited += curvePollMs)
    {
        juce::Thread::sleep (curvePollMs);
        frame();
        if (! samePixels (editor().createComponentSnapshot (plot, true, 1.0f), before))
            return true;
    }
    return false;
}

void ShotStage::play (double seconds)
{
    // Rounds to whole frames: 1.5 s is 72000 / 768 = 93.75, so 94 frames of two blocks each.
    const int frames = juce::roundToInt (seconds * sampleRate / samplesPerFrame);
    for (int f = 0; f < frames; ++f)
    {
        for (int b = 0; b < samplesPerFrame / blockSize; ++b)
        {
            signal.fill (block);
            processor.processBlock (block, midi);
        }
        frame();
    }
}

juce::Image ShotStage::draw (std::optional<layout::Box> region)
{
    auto& e = editor();
    const auto area = region ? toWindow (*region) : e.getLocalBounds();
    return e.createComponentSnapshot (area, true, 1.0f);
}

void ShotStage::frame()
{
    inside().frameUpdate ((double) samplesPerFrame / sampleRate);
}

juce::Rectangle<int> ShotStage::toWindow (layout::Box box) const
{
    // Rounding outwards can reach past the window's edge, hence the intersection. The editor must
    // already be open.
    return DesignSpace::of (*window).enclosingPixels (box).getIntersection (window->getLocalBounds());
}

} // namespace korvel::shots
