#include "EditorFixture.h"

#include "core/parameters/ParameterTable.h"
#include "editor/display/CurveView.h"
#include "editor/frame/DesignLayout.h"
#include "editor/frame/DesignSpace.h"

#include <cmath>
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

    // A stereo key on the Key input, as a host routes a track to it.
    void connectKey()
    {
        const auto stereo = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor->setBusesLayout ({ { stereo, stereo }, { stereo } }));
        processor->prepareToPlay (48000.0, 512);
    }

    // A block of a kick-like key (a 60 Hz burst) on a quiet main signal; without the key's
    // channels, as a host that leaves them out although the bus is on.
    void playBlock (bool withKey)
    {
        juce::AudioBuffer<float> buffer (withKey ? processor->getTotalNumInputChannels() : 2, 512);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, (ch < 2 ? 0.01f : 0.8f) * std::sin (2.0f * juce::MathConstants<float>::pi * 60.0f * (float) i / 48000.0f));
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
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
        { "key source", [] (auto& f) { f.access().getStrip (0).key.triggerClick(); },
          [] (auto& f) { f.setPlain ("l_fet_key_src", (float) keySource::external); } },
        { "key arriving",
          [] (auto& f) {
              f.connectKey();
              f.setPlain ("l_fet_key_src", (float) keySource::external);
              f.access().getStrip (0).key.triggerClick();
          },
          [] (auto& f) { f.playBlock (true); } },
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

// The KEY view's caption names an external key for the set it edits, and says so when the host
// gives none and the compressor falls back to its own signal.
TEST_F (DisplayRecordFixture, TheKeyViewSaysWhereTheEditedCompressorsKeyComesFrom)
{
    struct Case
    {
        const char* scene;
        float mode;           // 0 Stereo, 1 Dual L/R
        int keyStrip;         // whose KEY is pressed, -1 none
        const char* external; // the set switched to External, or null
        bool keyGiven;
        KeyFeed expected;
    };
    const std::vector<Case> cases {
        { "Stereo, internal", 0.0f, 0, nullptr, true, KeyFeed::internal },
        { "Stereo, external, a key", 0.0f, 0, "l_", true, KeyFeed::external },
        { "Stereo, external, no key", 0.0f, 0, "l_", false, KeyFeed::externalMissing },
        { "Stereo, the right strip's KEY edits the shared key", 0.0f, 1, "l_", true, KeyFeed::external },
        { "Dual, right edited, only the left external", 1.0f, 1, "l_", true, KeyFeed::internal },
        { "Dual, right edited and external", 1.0f, 1, "r_", true, KeyFeed::external },
        { "Dual, left edited, right external without a key", 1.0f, 0, "r_", false, KeyFeed::internal },
        { "outside KEY mode", 0.0f, -1, "l_", true, KeyFeed::internal },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scene);
        processor = std::make_unique<KorvelProcessor>();
        connectKey();
        setPlain ("mode", c.mode);
        if (c.external != nullptr)
            setPlain (juce::String (c.external) + "fet_key_src", (float) keySource::external);
        open();
        if (c.keyStrip >= 0)
            access().getStrip (c.keyStrip).key.triggerClick();
        pump();
        playBlock (c.keyGiven);
        frame();
        EXPECT_EQ (access().displayRecord().keyFeed, c.expected);
        closeEditor();
    }

    // The caption follows the key as it comes and goes, and is drawn under the KEY pill.
    processor = std::make_unique<KorvelProcessor>();
    connectKey();
    setPlain ("l_fet_key_src", (float) keySource::external);
    open();
    access().getStrip (0).key.triggerClick();
    pump();
    const auto captionPixels = [this] {
        settle();
        const auto image = render();
        const auto area = DesignSpace (image.getWidth(), image.getHeight()).enclosingPixels (layout::keySourceBox);
        int lit = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                lit += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return lit;
    };
    playBlock (false);
    EXPECT_EQ (access().displayRecord().keyFeed, KeyFeed::externalMissing);
    const int fallbackPixels = captionPixels();
    playBlock (true);
    EXPECT_EQ (access().displayRecord().keyFeed, KeyFeed::external);
    const int externalPixels = captionPixels();
    EXPECT_GT (externalPixels, 20);
    EXPECT_GT (fallbackPixels, externalPixels) << "the fallback says more";
    playBlock (false);
    EXPECT_EQ (access().displayRecord().keyFeed, KeyFeed::externalMissing);
    setPlain ("l_fet_key_src", (float) keySource::internal);
    EXPECT_EQ (access().displayRecord().keyFeed, KeyFeed::internal);
    EXPECT_EQ (captionPixels(), 0) << "nothing under the pill for the internal key";

    EXPECT_EQ (curveview::keySourceText (KeyFeed::external), "EXTERNAL KEY");
    EXPECT_TRUE (curveview::keySourceText (KeyFeed::externalMissing).contains ("NOT CONNECTED"));
    EXPECT_TRUE (curveview::keySourceText (KeyFeed::internal).isEmpty());
}

} // namespace korvel::testing
