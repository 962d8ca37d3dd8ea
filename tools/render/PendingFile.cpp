#include "render/PendingFile.h"

namespace korvel::render
{

PendingFile::PendingFile (const juce::File& targetFile)
    : target (targetFile)
    , temp (targetFile.getSiblingFile (targetFile.getFileName() + ".part"))
{
}

PendingFile::~PendingFile()
{
    if (! committed)
        temp.deleteFile();
}

bool PendingFile::commit()
{
    committed = temp.moveFileTo (target);
    return committed;
}

bool writeAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    PendingFile pending (target);
    return pending.path().replaceWithData (data.getData(), data.getSize()) && pending.commit();
}

} // namespace korvel::render
