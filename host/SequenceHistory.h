#pragma once

#include "engine/MidiMessageSequence.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace orvane
{

class HistoryItem;
class HistoryManager;
class MachineViewController;

/** Undo entries for edits of a machine's loops. An entry names its machine by surface position and finds the
    panel standing there when it is performed, so it outlives a rebuilt panel; with no machine there it does
    nothing.

    Two kinds: an edit of one loop's notes keeps the list before and after ("previous", "current", the loop
    in "seqid"); the clearing of every loop keeps a snapshot of the loops in use ("previous"). Main thread. */
class SequenceHistory
{
public:
    SequenceHistory() = delete;

    /** Records an edit already made to a loop's notes: the lists before and after pass to the entry. The loop
        is the processor's current one unless given. The shared history unless another is given. */
    static void makeUndo(const juce::String& name, MachineViewController& machine,
                         std::unique_ptr<MidiMessageSequence> previous,
                         std::unique_ptr<MidiMessageSequence> current, int sequenceIndex = -1,
                         HistoryManager* history = nullptr);

    /** Snapshots the machine's loops in use and records the clearing of all loops, about to be made. */
    static void makeClearAllUndo(const juce::String& name, MachineViewController& machine,
                                 HistoryManager* history = nullptr);

    // The entries' actions; the target is the panel found at the entry's position.
    static void undoEdit(void* target, HistoryItem& entry);
    static void redoEdit(void* target, HistoryItem& entry);
    static void undoClearAll(void* target, HistoryItem& entry);
    static void redoClearAll(void* target, HistoryItem& entry);

private:
    static void putBack(void* target, HistoryItem& entry, const char* key);
};

} // namespace orvane
