/*
 * Writes go to a sibling file with ".part" appended, registered for removal on construction, and
 * commit renames it over the target.
 */
#include "render/PendingFile.h"
#include "render/Interruption.h"

namespace korvel::render
{

PendingFile::PendingFile (const juce::File& targetFile)
    : target (targetFile)
    , temp (targetFile.getSiblingFile (targetFile.getFileName() + ".part"))
    , removalSlot (interruption::track (temp.getFullPathName().toRawUTF8()))
{
}

PendingFile::~PendingFile()
{
    if (! committed)
        temp.deleteFile();
    // Comes after the deletion, so the file stays registered until then.
    interruption::untrack (removalSlot);
}

bool PendingFile::commit()
{
    committed = temp.moveFileTo (target);
    if (committed)
    {
        interruption::untrack (removalSlot);
        removalSlot = -1;
    }
    return committed;
}

} // namespace korvel::render
