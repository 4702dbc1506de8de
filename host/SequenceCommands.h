#pragma once

#include "engine/MachineAudioProcessor.h"

#include <juce_core/juce_core.h>

#include <typeindex>
#include <vector>

namespace orvane
{

class CopyManager;
class Transport;

/** The loop work that machine panels and panel-less machines share: snapshots of loops as the sequence data
    dictionary ({"audio": machine MIDI file of note lists, "control": one of control lists}), the clipboard,
    the stored sequence settings, and the hand-over of new loop lists.

    None of them edits a list a block may be using: they read loops under the processor's sequence lock, build
    the new lists from copies and hand them over at a block boundary. Main thread. */
class SequenceCommands
{
public:
    using Replacements = std::vector<MachineAudioProcessor::LoopReplacement>;

    static constexpr const char* audioKey = "audio";
    static constexpr const char* controlKey = "control";

    /** The processor's current loop, clamped to the loops. */
    static int currentIndexOf(const MachineAudioProcessor& processor);

    /** Hands the loops' new lists over; note-offs go to the engine for the playing loop's notes that the new
        list no longer holds, so none is left sounding. */
    static void handOver(MachineAudioProcessor& processor, Replacements& loops, bool clearAutomation = false);

    /** A copy of a loop's notes. */
    static MidiMessageSequence notesOfLoop(MachineAudioProcessor& processor, int index);
    /** The same notes without their pitch-wheel messages, note pairs linked again. */
    static MidiMessageSequence withoutPitchWheel(const MidiMessageSequence& notes);
    /** Hands a loop a new note list (a copy of notes, its pairs linked); its controls stay. */
    static void replaceLoopNotes(MachineAudioProcessor& processor, int index,
                                 const MidiMessageSequence& notes);

    /** A snapshot of count loops from first; a loop outside the processor's is an empty track. */
    static juce::var snapshotOfLoops(MachineAudioProcessor& processor, int first, int count);

    /** The replacements a snapshot describes: with singleIndex >= 0 its first tracks for that loop (nothing
        for an index outside the loops), else track i for loop i, at most one per loop. A loop gets a list
        only for a key that reads; with clearAllNotes every loop's notes are emptied first. */
    static Replacements replacementsFromSnapshot(const juce::var& data, int singleIndex, bool clearAllNotes);

    /** A control list from a file's track: its controllers, plain or extended, at their own times (and with
        keepOtherSysEx its other system-exclusive messages). */
    static MidiMessageSequence controlsFrom(const MidiMessageSequence& track, bool keepOtherSysEx);

    /** The current loop's notes, length and control list onto the clipboard under the class. */
    static void copyCurrentLoop(MachineAudioProcessor& processor, CopyManager& clipboard,
                                std::type_index owner);
    /** Pastes the clipboard (if it holds the class's clip) into the current loop, replacing or merging as the
        processor's replace flag says; true when something was pasted. */
    static bool pasteIntoCurrentLoop(MachineAudioProcessor& processor, CopyManager& clipboard,
                                     std::type_index owner, bool fillLoop);

    /** "overdub_enabled" (the replace flag) and "currentLayers" (layer counts of the loops in use). */
    static void writeSequenceSettings(juce::DynamicObject& dict, const MachineAudioProcessor& processor,
                                      const Transport* transport);
    /** Applies "quantize_note", "quantize_amount", "overdub_enabled" and "currentLayers" when present; layer
        counts past the 64th loop are ignored. */
    static void applySequenceSettings(const juce::var& dict, MachineAudioProcessor& processor);

    SequenceCommands() = delete;
};

} // namespace orvane
