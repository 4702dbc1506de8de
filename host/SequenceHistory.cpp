/*
 * Builds undo entries for loop edits and carries them out. Each recording method packs what a
 * reversal needs into a property object, ties it to a pair of static actions and pushes the entry
 * on a history. When the entry is performed, the action gets the panel as an untyped pointer and
 * reads its data back by key, so the keys written and read here have to agree. No state is held
 * between calls; the entry carries it.
 */
#include "host/SequenceHistory.h"

#include "host/HistoryItem.h"
#include "host/HistoryManager.h"
#include "host/MachineViewController.h"
#include "host/MidiMessageSequenceValue.h"

namespace orvane
{

namespace
{
constexpr const char* previousKey = "previous";
constexpr const char* currentKey = "current";
constexpr const char* surfacePositionKey = "surface_position";
constexpr const char* sequenceKey = "seqid";

HistoryManager& historyOr(HistoryManager* history)
{
    return history != nullptr ? *history : HistoryManager::sharedHistoryManager();
}
} // namespace

void SequenceHistory::makeUndo(const juce::String& name, MachineViewController& machine,
                               std::unique_ptr<MidiMessageSequence> previous,
                               std::unique_ptr<MidiMessageSequence> current, int sequenceIndex,
                               HistoryManager* history)
{
    auto* processor = machine.audioProcessor();
    // The loop is settled when the edit is recorded: with loop 3 current, -1 is stored as 3, and
    // undo still writes to loop 3 after loop 5 has become current. Without a processor it falls
    // back to 0.
    if (sequenceIndex < 0)
        sequenceIndex = processor != nullptr ? processor->currentSequence.load() : 0;

    auto info = std::make_unique<juce::DynamicObject>();
    info->setProperty(previousKey, new MidiMessageSequenceValue(std::move(previous)));
    info->setProperty(currentKey, new MidiMessageSequenceValue(std::move(current)));
    info->setProperty(surfacePositionKey, machine.surfacePosition());
    info->setProperty(sequenceKey, sequenceIndex);

    auto entry = HistoryItem::itemWithName(name, machine, &SequenceHistory::undoEdit,
                                           &SequenceHistory::redoEdit, true);
    // The var counts references to the released object and frees it with the last one.
    entry->setUserInfo(juce::var(info.release()));
    historyOr(history).pushHistoryItem(std::move(entry));
}

void SequenceHistory::makeClearAllUndo(const juce::String& name, MachineViewController& machine,
                                       HistoryManager* history)
{
    auto info = std::make_unique<juce::DynamicObject>();
    // Taken from the loops as they stand, so this call has to come before the clearing. Redo needs
    // no data of its own, as it clears again.
    info->setProperty(previousKey, machine.getDataForAllSequences());
    info->setProperty(surfacePositionKey, machine.surfacePosition());

    auto entry = HistoryItem::itemWithName(name, machine, &SequenceHistory::undoClearAll,
                                           &SequenceHistory::redoClearAll, true);
    entry->setUserInfo(juce::var(info.release()));
    historyOr(history).pushHistoryItem(std::move(entry));
}

void SequenceHistory::putBack(void* target, HistoryItem& entry, const char* key)
{
    // The cast is unchecked: target has to be a MachineViewController pointer or null.
    auto* machine = static_cast<MachineViewController*>(target);
    // When no list comes back for the key, the loop is left as it is, not emptied.
    const auto* list = MidiMessageSequenceValue::fromVar(entry.userInfo()[key]);
    if (machine == nullptr || list == nullptr)
        return;
    // The entry keeps its own list: the panel gets a copy, so the entry can be performed again.
    machine->replaceSequenceNotes(static_cast<int>(entry.userInfo()[sequenceKey]), list->pointerValue());
}

void SequenceHistory::undoEdit(void* target, HistoryItem& entry)
{
    putBack(target, entry, previousKey);
}

void SequenceHistory::redoEdit(void* target, HistoryItem& entry)
{
    putBack(target, entry, currentKey);
}

void SequenceHistory::undoClearAll(void* target, HistoryItem& entry)
{
    if (auto* machine = static_cast<MachineViewController*>(target))
        machine->clearAndRestoreAllSequences(entry.userInfo()[previousKey]);
}

void SequenceHistory::redoClearAll(void* target, HistoryItem& entry)
{
    juce::ignoreUnused(entry);
    if (auto* machine = static_cast<MachineViewController*>(target))
        machine->clearAllSequenceNotes();
}

} // namespace orvane
