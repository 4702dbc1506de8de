#pragma once

#include "engine/MidiMessageSequence.h"
#include "sequencer/pianoroll/MidiSequencerEvent.h"
#include "sequencer/pianoroll/PianoRollRuler.h"
#include "sequencer/pianoroll/Sequencer.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace orvane
{

class CopyManager;
class MachineAudioProcessor;

/** The piano roll's edit model: the surface's delegate, which applies every edit to the notes of one loop
    of a machine, keeps the note objects and views, and records an undo entry per edit.

    It never edits a list the engine plays. It keeps its own copy of the loop's notes, edits that, and
    hands a copy of the result to the block as the other sequence operations do; when the engine has
    changed the loop meanwhile (recording) it first takes the engine's list up again and rebuilds its note
    objects from it, keeping those whose notes are still there, so no note object is left holding a note
    that went away. Main thread. */
class MidiMessageSequencer : public SequencerDelegate
{
public:
    using Holder = MidiMessageSequence::MidiEventHolder;

    static constexpr float leftColumnWidth = 122.0f;
    static constexpr float headerHeight = 37.0f;
    static constexpr float createdVelocity = 0.75f;
    /** The length of a note added without a grid, and the shortest a note can be made. */
    static constexpr float ungriddedLength = 120.0f;
    static constexpr float minimumLength = 24.0f;
    /** How far a paste may reach. */
    static constexpr double pasteLimit = 19200000.0;

    explicit MidiMessageSequencer(CopyManager& clipboard);
    ~MidiMessageSequencer() override;
    MidiMessageSequencer(const MidiMessageSequencer&) = delete;
    MidiMessageSequencer& operator=(const MidiMessageSequencer&) = delete;

    /** Builds the editor for the processor's current loop in a view of the frame's size. */
    void setupWithAudioProcessor(MachineAudioProcessor& processor, juce::Rectangle<float> frame);
    /** Edits another of the processor's loops. */
    void editSequence(int index);
    int getSequenceIndex() const { return sequenceIndex; }

    /** Rebuilds every note object and view from the list. */
    void refreshAll();
    /** Deletes the notes without an undo entry. */
    void deleteEvents(const Views& views);
    /** The controllers that travel with a note (only while assioateControlEvents is on). */
    std::vector<Holder*> assioatedControlEvents(const Holder* h) const;

    /** A row header pressed and released: the row's note is heard. */
    void didTouchRow(int tag);
    void didReleaseRow(int tag);
    /** A touch on the ruler. */
    void headerTouched();

    /** The engine recorded events: take its list up. */
    void newEvent();
    /** Hands the list over as the loop's notes (an undo's), then rebuilds. */
    void restoreNotes(const MidiMessageSequence& list);

    /** The undo hook: the lists before and after an edit, owned by the receiver. */
    virtual void makeUndo(const juce::String& name, std::unique_ptr<MidiMessageSequence> previous,
                          std::unique_ptr<MidiMessageSequence> current);

    void setTitles(std::vector<juce::String> titles);

    //==============================================================================
    // SequencerDelegate
    SequencerEventView& viewForEvent(SequencerEvent& event) override;
    void surfaceTouchedAtPoint(juce::Point<float> p) override;
    void eventsBeginDrag(const Views& events, juce::Point<float> point) override;
    void eventsDrag(const Views& views, juce::Point<float> point) override;
    void eventsDragComplete(const Views& events, juce::Point<float> contentPoint) override;
    bool eventsChangeLength(const Views& views, float d) override;
    void eventsSetParameter(const Views& views, float dv, float df, float dr, float dt) override;
    void visualizeEvents(const Views& views, int type) override;
    bool canSnapEventsToGrid(const Views& views) override;
    void snapEventsToGrid(const Views& views) override;
    Events eventsDuplicate(const Views& views, float moveBy) override;
    void eventsCopy(const Views& views) override;
    Events pasteAt(float x) override;
    bool canPaste() override;
    void eventsCut(const Views& views) override;
    void eventsDelete(const Views& views) override;
    bool usingAdvancedNotes() override { return useAdvancedNotes; }
    float gridValue() override { return grid; }
    void setGridValue(float ticks) override { grid = ticks; }
    juce::Point<float> startPoint() override { return dragStart; }
    void rowsDidScrollBegin(float rowBegin, float rowEnd) override;
    void didSetPosition(float start, float end) override;

    //==============================================================================
    Sequencer& getSequencer() { return *sequencer; }
    const PianoRollRuler& getRuler() const { return ruler; }
    const RowHeaderColumn& getLeftColumn() const { return *leftColumn; }
    /** The editor's copy of the loop's notes. */
    const MidiMessageSequence& getNotes() const { return notes; }
    /** The note objects, in list order. */
    std::vector<MidiSequencerEvent*> getNoteEvents() const;

    int createChannel = 1;
    bool assioateControlEvents = false;
    bool useAdvancedNotes = false;
    bool editMode = false;
    bool snapOn = false;

private:
    static MidiSequencerEvent* eventOf(const SequencerEventView* view);
    static bool isNote(const Holder& e);
    MidiSequencerEvent& makeEvent(Holder& noteOn);
    /** The notes of the views that still have one. */
    static std::vector<MidiSequencerEvent*> notesOf(const Views& views);
    std::unique_ptr<MidiMessageSequence> snapshot() const;
    void relinkAndSort();

    /** Before an edit: takes the engine's list up when the loop moved on, and forgets note objects that
        went away at the last rebuild. */
    void sync();
    void pickUp();
    /** After an edit: hands a copy of the list to the block; recorded events that arrived meanwhile are
        added to the list and the hand-over tried again. */
    void handOver();
    void mergeRecorded();
    /** Rebuilds the note objects and collects those equal to a note of the scratch list, once each. */
    Events rebuildMatching(MidiMessageSequence& scratch);
    void retireEvents();
    void readTimeSignature(float& numerator, float& denominator) const;

    CopyManager& clipboard;
    MachineAudioProcessor* processor = nullptr;
    int sequenceIndex = 0;
    MidiMessageSequence notes;
    std::uint64_t revision = 0;
    std::vector<std::uint64_t> baseKeys;

    std::unique_ptr<Sequencer> sequencer;
    PianoRollRuler ruler;
    std::unique_ptr<RowHeaderColumn> leftColumn;
    juce::Rectangle<float> viewBounds;
    std::vector<std::unique_ptr<MidiSequencerEvent>> events;
    /** Note objects taken off the surface, kept until the next edit: a caller may still list their views. */
    std::vector<std::unique_ptr<MidiSequencerEvent>> retired;

    juce::Point<float> dragStart;
    float grid = 0.0f;
    std::unique_ptr<MidiMessageSequence> editPrevious;
};

} // namespace orvane
