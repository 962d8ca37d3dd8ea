#pragma once

#include <juce_core/juce_core.h>

namespace korvel::render
{

// A file written beside its target under a temporary name and renamed over it once complete, so a
// failed or interrupted write never leaves a partial file. Removed unless committed, and by a
// second SIGINT or SIGTERM too (see Interruption.h).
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
    int removalSlot = -1;
    bool committed = false;
};

} // namespace korvel::render
