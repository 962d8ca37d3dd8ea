#pragma once

#include "core/plugin/KorvelProcessor.h"
#include "editor/frame/DesignSpace.h"
#include "editor/frame/EditorTestAccess.h"
#include "editor/frame/KorvelEditor.h"
#include "editor/frame/UiSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace korvel::testing
{

// Keeps a render as NAME.png in the folder KORVEL_EDITOR_SHOTS names, if it names one.
inline void keepShot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KORVEL_EDITOR_SHOTS", {});
    if (folder.isEmpty())
        return;
    juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Points the user's home at a fresh folder, so the preset folder below it is a scratch one.
struct ScopedHome
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("korvel-editor-home-" + juce::Uuid().toString());
    juce::String previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});

    ScopedHome()
    {
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
};

// A processor and, on demand, its editor as the host would open it.
struct EditorFixture : ::testing::Test
{
    std::unique_ptr<KorvelProcessor> processor = std::make_unique<KorvelProcessor>();
    std::unique_ptr<KorvelEditor> editor;

    void TearDown() override { closeEditor(); }

    KorvelEditor& openEditor()
    {
        closeEditor();
        editor.reset (static_cast<KorvelEditor*> (processor->createEditor()));
        return *editor;
    }

    // The editor after its first display frame, as a user first sees it.
    KorvelEditor& open()
    {
        auto& e = openEditor();
        frame();
        return e;
    }

    // The open editor's insides, as tests reach them.
    EditorTestAccess access() const { return EditorTestAccess (*editor); }

    void frame() { access().frameUpdate (0.016); }

    void closeEditor()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::ValueTree state() { return processor->getState().state; }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* found = processor->getState().getParameter (id);
        if (found == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *found;
    }

    float plainValue (const juce::String& id) { return processor->getState().getRawParameterValue (id)->load(); }

    void setPlain (const juce::String& id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // The editor drawn as the host's window would show it, one image pixel per window pixel.
    juce::Image render (float pixelScale = 1.0f)
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, pixelScale);
    }

    // A point in design units in the editor's window coordinates.
    juce::Point<int> windowPoint (float x, float y) const
    {
        return DesignSpace::of (*editor).toPixels (juce::Point<float> (x, y)).roundToInt();
    }

    // Runs pending messages (async updates, repaint coalescing) for a moment.
    static void pump (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
};

} // namespace korvel::testing
