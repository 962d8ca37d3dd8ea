#include "EditorFixture.h"

#include "core/parameters/ParameterTable.h"
#include "editor/frame/DesignLayout.h"
#include "editor/frame/DesignSpace.h"

#include <functional>

// The display repaints from one record of what it shows: every input of that record, changed
// alone, must repaint the display and change its picture, with the transport stopped.
namespace korvel::testing
{
namespace
{
struct DisplayRecordFixture : EditorFixture
{
    // Frames until the curve thread has answered and nothing is left to pick up.
    void settle()
    {
        for (int i = 0; i < 12; ++i)
        {
            access().frameUpdate (0.016);
            pump (15);
        }
    }

    // Pixels of the display that differ between two renders.
    static int changedDisplayPixels (const juce::Image& a, const juce::Image& b)
    {
        const auto area = DesignSpace (a.getWidth(), a.getHeight()).enclosingPixels (layout::curveArea).getIntersection (a.getBounds());
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }

    void feedNoise (int blocks)
    {
        processor->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
            processor->processBlock (buffer, midi);
        }
    }
};

struct DisplayCase
{
    const char* input;
    std::function<void (DisplayRecordFixture&)> before; // sets the scene, editor open
    std::function<void (DisplayRecordFixture&)> change;
};

void setSolo (DisplayRecordFixture& f, int value) { f.setPlain (engineParamSpecs[ep::solo].id, (float) value); }
} // namespace

TEST_F (DisplayRecordFixture, EveryInputRepaintsTheDisplayAndChangesItsPicture)
{
    const auto nothing = [] (DisplayRecordFixture&) {};
    const auto dual = [] (DisplayRecordFixture& f) { f.setPlain ("mode", 1.0f); };
    const std::vector<DisplayCase> cases {
        { "solo cuts", nothing, [] (auto& f) { setSolo (f, 1); } },
        { "solo shelves", nothing, [] (auto& f) { setSolo (f, 2); } },
        { "solo mids band", nothing, [] (auto& f) { setSolo (f, 3); } },
        { "solo compressor", nothing, [] (auto& f) { setSolo (f, 4); } },
        { "solo low band", nothing, [] (auto& f) { setSolo (f, 5); } },
        { "solo high band", nothing, [] (auto& f) { setSolo (f, 6); } },
        { "solo off", [] (auto& f) { setSolo (f, 5); }, [] (auto& f) { setSolo (f, 0); } },
        { "analyzer off", [] (auto& f) { f.feedNoise (40); },
          [] (auto& f) { f.access().barButton (bar::analyzer).triggerClick(); } },
        { "bypass", nothing, [] (auto& f) { f.setPlain ("bypass", 1.0f); } },
        { "dB range", nothing, [] (auto& f) { f.access().setDbRange (12.0); } },
        { "dots view", nothing, [] (auto& f) { f.access().setDotsView (true); } },
        { "KEY", nothing, [] (auto& f) { f.access().getStrip (0).key.triggerClick(); } },
        { "mode", nothing, dual },
        { "channel", [&] (auto& f) { dual (f); f.access().setDotsView (true); },
          [] (auto& f) { f.access().selectChannel (1); } },
        { "sample rate", [] (auto& f) { f.access().getStrip (0).key.triggerClick(); },
          [] (auto& f) { f.processor->prepareToPlay (22050.0, 512); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        processor = std::make_unique<KorvelProcessor>();
        // An equaliser that is not flat, so that soloing one stage changes the curve.
        setPlain ("l_lf_boost", 6.0f);
        setPlain ("l_lm_peak", 5.0f);
        setPlain ("l_hf_boost", 4.0f);
        openEditor();
        c.before (*this);
        pump();
        settle();
        const auto shownBefore = render();
        const int repaintsBefore = access().getDisplayRepaintCount();

        c.change (*this);
        pump();
        settle();
        EXPECT_GT (access().getDisplayRepaintCount(), repaintsBefore);
        const auto shownAfter = render();
        EXPECT_GT (changedDisplayPixels (shownBefore, shownAfter), 200);
        keepShot (shownAfter, juce::String ("display-") + juce::String (c.input).replaceCharacter (' ', '-'));
        closeEditor();
    }
}

} // namespace korvel::testing
