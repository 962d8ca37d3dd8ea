#pragma once

#include "core/plugin/KorvelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace korvel::testing
{

// A fresh folder under the system's temporary folder, removed with everything in it. Its name is
// unique, as test cases run as processes side by side.
struct TempFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("korvel-presets-test-" + juce::Uuid().toString());

    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    // Writes the bytes exactly as given (no line-end conversion).
    juce::File write (const juce::String& name, const std::string& bytes) const
    {
        auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }
};

inline juce::RangedAudioParameter& param (KorvelProcessor& p, const juce::String& id)
{
    auto* found = p.getState().getParameter (id);
    if (found == nullptr)
        throw std::runtime_error ("no parameter " + id.toStdString());
    return *found;
}

inline float real (KorvelProcessor& p, const juce::String& id)
{
    auto& q = param (p, id);
    return q.convertFrom0to1 (q.getValue());
}

inline void setReal (KorvelProcessor& p, const juce::String& id, float value)
{
    auto& q = param (p, id);
    q.setValueNotifyingHost (q.convertTo0to1 (value));
}

inline bool isAtDefault (juce::RangedAudioParameter& q)
{
    return std::abs (q.getValue() - q.getDefaultValue()) <= 1.0e-6f;
}

// Moves every preset-controlled parameter away from its default.
inline void moveEverythingOffDefault (KorvelProcessor& p)
{
    for (auto* q : p.getSnapshotParams())
        q->setValueNotifyingHost (q->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
}

// A preset file body with the given PARAM lines under the given root.
inline std::string presetDocument (const std::string& children, const std::string& root = "KORVELEQ_PRESET")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root + ">" + children + "</" + root + ">\r\n";
}

} // namespace korvel::testing
