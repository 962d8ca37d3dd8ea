#pragma once

#include <juce_core/juce_core.h>

namespace korvel::render
{

// A file written beside its target under a temporary name and renamed over it once complete, so a
// failed or interrupted write never leaves a partial file. Removed unless committed.
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);
    ~PendingFile();

    const juce::File& path() const noexcept { return temp; }
    bool commit();

    JUCE_DECLARE_NON_COPYABLE (PendingFile)

private:
    juce::File target, temp;
    bool committed = false;
};

// Writes data through a PendingFile.
bool writeAtomically (const juce::File& target, const juce::MemoryBlock& data);

} // namespace korvel::render
