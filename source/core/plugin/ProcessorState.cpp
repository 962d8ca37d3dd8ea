#include "core/plugin/KorvelProcessor.h"
#include "core/plugin/ParameterWrite.h"
#include "core/plugin/StateFormat.h"

#include <map>

namespace korvel
{

namespace
{
// The framework keeps its children in ID order; the saved state lists them in creation order.
struct CreationOrder
{
    std::map<juce::String, int> rank;

    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
    {
        // Only the sign matters to the sort, so ranks 7 and 3 give 1 rather than 4.
        return juce::jlimit (-1, 1, rankOf (a) - rankOf (b));
    }

    int rankOf (const juce::ValueTree& child) const
    {
        const auto found = rank.find (child.getProperty (stateformat::idAttribute).toString());
        // A child with an unknown ID ranks after all parameters. Two such children compare equal,
        // and the stable sort keeps their order.
        return found != rank.end() ? found->second : (int) rank.size();
    }
};
} // namespace

void KorvelProcessor::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    bool renamed = false;
    {
        const juce::ScopedLock lock (stateTreeLock);
        parameters.state.setProperty (name, value, nullptr);
        if (name == stateformat::presetAttribute)
        {
            const juce::ScopedLock nameLock (presetNameLock);
            renamed = presetName != value.toString();
            presetName = value.toString();
        }
    }
    // The current program follows the name; hosts with a program list show it (a state load
    // brings its own and the host reads it from there).
    if (renamed && juce::MessageManager::existsAndIsCurrentThread())
        updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

juce::String KorvelProcessor::getPresetName() const
{
    const juce::ScopedLock lock (presetNameLock);
    return presetName;
}

juce::ValueTree KorvelProcessor::copyStateProperties() const
{
    const juce::ScopedLock lock (stateTreeLock);
    juce::ValueTree copy (parameters.state.getType());
    copy.copyPropertiesFrom (parameters.state, nullptr);
    return copy;
}

void KorvelProcessor::awaitPendingProgram()
{
    if (pendingProgram.load() < 0)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        programLoad.handleUpdateNowIfNeeded();
        return;
    }
    // Once taken, the load holds the tree's lock, which the caller takes next. A second at most,
    // in case the message thread itself waits for the caller.
    for (int waited = 0; pendingProgram.load() >= 0 && waited < 1000; ++waited)
        juce::Thread::sleep (1);
}

void KorvelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    awaitPendingProgram();
    auto tree = [this] {
        const juce::ScopedLock lock (stateTreeLock);
        return parameters.copyState();
    }();
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (stateformat::otherSlotTag))
            tree.removeChild (i, nullptr);
    CreationOrder order;
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            order.rank[ranged->getParameterID()] = p->getParameterIndex();
    tree.sort (order, nullptr, true);

    std::unique_ptr<juce::XmlElement> other;
    {
        const juce::ScopedLock lock (abLock);
        other = stateformat::writeOtherSlot (otherSlot, slotIndex.load(), snapshotParams);
    }

    auto xml = tree.createXml();
    if (xml == nullptr)
        return;
    // The tree keeps a loaded value's text, or its lack, while the parameter already held that
    // value; the state gives what each parameter holds, as the tree writes it after a change.
    for (auto* child : xml->getChildIterator())
    {
        const auto id = child->getStringAttribute (stateformat::idAttribute);
        if (auto* p = parameters.getParameter (id))
        {
            child->setAttribute (stateformat::valueAttribute, (double) parameters.getRawParameterValue (id)->load());
            stateformat::writeNormalised (*child, *p, p->getValue());
        }
    }
    xml->addChildElement (other.release());
    copyXmlToBinary (*xml, destData);
}

void KorvelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = stateformat::decode (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    std::unique_ptr<juce::XmlElement> other;
    if (auto* found = xml->getChildByName (stateformat::otherSlotTag))
    {
        xml->removeChildElement (found, false);
        other.reset (found);
    }

    stateformat::repairNonFiniteValues (*xml, parameters);
    stateformat::addMissingHighShelfSwitches (*xml);
    if (other != nullptr)
        stateformat::addMissingHighShelfSwitches (*other);

    stateLoading.store (true);
    {
        const juce::ScopedLock treeLock (stateTreeLock);
        // A host restores a program index together with the state: a program it picked before
        // and that still waits for the message thread must not land on the restored settings.
        pendingProgram.store (-1);
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
        {
            const juce::ScopedLock nameLock (presetNameLock);
            presetName = parameters.state.getProperty (stateformat::presetAttribute).toString();
        }
        // The tree leaves alone a parameter whose plain value already matches, which would keep a
        // value a host set between two steps; every parameter takes exactly what the state gives it.
        // A host keeps its own copy of each value and, in some formats (LV2), learns the plug-in's
        // only when it is announced: unchanged values are announced too, so a host that had left
        // a switch between steps sees the step the state gives it.
        for (auto* p : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                const auto* element = stateformat::findChildWithId (*xml, ranged->getParameterID());
                if (! moveParameter (*ranged, stateformat::readNormalised (element, *ranged), AsGesture::no))
                    ranged->sendValueChangedMessageToListeners (ranged->getValue());
            }
    }
    stateLoading.store (false);
    prepareStandbyEngine();

    auto stored = captureSlotValues();
    int32_t newSlotIndex = 0;
    if (other != nullptr)
    {
        newSlotIndex = stateformat::readSlotIndex (*other);
        stored = stateformat::readOtherSlot (*other, snapshotParams);
    }
    {
        const juce::ScopedLock lock (abLock);
        otherSlot = std::move (stored);
        slotIndex.store (newSlotIndex);
    }

    historyResetPending.store (true);
    ++stateVersion;
}

SlotValues KorvelProcessor::captureSlotValues() const
{
    SlotValues slot;
    slot.values.reserve (snapshotParams.size());
    // Values are stored by position, and applySnapshot() relies on the same order to write them
    // back.
    for (auto* p : snapshotParams)
        slot.values.push_back (p->getValue());
    slot.preset = getPresetName();
    return slot;
}

SlotValues KorvelProcessor::getOtherSlot() const
{
    const juce::ScopedLock lock (abLock);
    return otherSlot;
}

void KorvelProcessor::selectSlot (int slot)
{
    flushGesture();
    // An invalid or already live slot changes nothing, though a finished gesture has been recorded
    // by then.
    if (slot < 0 || slot > 1 || slot == slotIndex.load())
        return;
    recordSnapshot();

    HistorySnapshot swap;
    {
        const juce::ScopedLock lock (abLock);
        swap.live = otherSlot;
    }
    // The two sides trade places: with 0.2 live in A and 0.7 stored for B, selecting 1 makes 0.7
    // live and stores 0.2. Recording before and after makes the switch an undo step of its own.
    swap.stored = captureSlotValues();
    swap.slotIndex = slot;
    applySnapshot (swap);
    recordSnapshot();
}

void KorvelProcessor::copyToOtherSlot()
{
    flushGesture();
    recordSnapshot();
    // Captured before abLock is taken, which then covers only the move. The slot index stays, as
    // the live side does not change.
    auto live = captureSlotValues();
    {
        const juce::ScopedLock lock (abLock);
        otherSlot = std::move (live);
    }
    recordSnapshot();
}

} // namespace korvel
