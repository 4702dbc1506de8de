#pragma once

#include "engine/MachineAudioProcessor.h"
#include "engine/MachineMidiFile.h"
#include "host/CopyManager.h"
#include "sequencer/pianoroll/MidiMessageSequencer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane::pianoroll
{

/** A machine that keeps what is sent to its engine. */
struct PreviewMachine final : MachineAudioProcessor
{
    void postMessageToEngine(const MidiMessage& message) override { sent.push_back(message); }
    std::vector<MidiMessage> sent;
};

/** An editor that keeps its undo entries. */
class RecordingEditor final : public MidiMessageSequencer
{
public:
    struct Entry
    {
        juce::String name;
        std::unique_ptr<MidiMessageSequence> previous, current;
    };

    using MidiMessageSequencer::MidiMessageSequencer;

    void makeUndo(const juce::String& name, std::unique_ptr<MidiMessageSequence> previous,
                  std::unique_ptr<MidiMessageSequence> current) override
    {
        entries.push_back({ name, std::move(previous), std::move(current) });
    }

    std::vector<juce::String> entryNames() const
    {
        std::vector<juce::String> names;
        for (const auto& e : entries)
            names.push_back(e.name);
        return names;
    }

    std::vector<Entry> entries;
};

inline MidiMessage at(const MidiMessage& m, double time)
{
    return MidiMessage(m, time);
}

/** A note as a test states it. */
struct Note
{
    int row;
    double start, end;
    int velocity = 100;
    int channel = 1;

    bool operator==(const Note& o) const
    {
        return row == o.row && start == o.start && end == o.end && velocity == o.velocity &&
               channel == o.channel;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Note& n)
{
    return out << "{row " << n.row << ", " << n.start << "-" << n.end << ", vel " << n.velocity << ", ch "
               << n.channel << "}";
}

inline void addNotes(MidiMessageSequence& list, const std::vector<Note>& notes)
{
    for (const auto& n : notes)
        list.addNotePair(
            at(MidiMessage::noteOn(n.channel, n.row, static_cast<std::uint8_t>(n.velocity)), n.start),
            at(MidiMessage::noteOff(n.channel, n.row), n.end));
}

/** The linked notes of a list, in order. */
inline std::vector<Note> notesIn(const MidiMessageSequence& list)
{
    std::vector<Note> result;
    for (const auto& e : list)
        if (e->message.isNoteOn(false) && e->noteOffObject != nullptr)
            result.push_back({ e->message.getNoteNumber(), e->message.getTimeStamp(),
                               e->noteOffObject->message.getTimeStamp(), e->message.getVelocity(),
                               e->message.getChannel() });
    return result;
}

/** The list as a machine MIDI file of one track: lists compare byte for byte. */
inline juce::MemoryBlock fileOf(const MidiMessageSequence& list)
{
    return MachineMidiFile::write({ &list });
}

/** What must hold after every structural edit: sorted with controllers first at equal times, every note-on
    linked to a later note-off of its note in the list, no note before tick 0, none shorter than the
    shortest, none outside the surface's rows. */
inline void expectWellFormed(const MidiMessageSequence& list, float rowMin, float rowMax)
{
    for (int i = 1; i < list.getNumEvents(); ++i)
        EXPECT_FALSE(MidiMessageSequence::comesBefore(list.getEventPointer(i)->message,
                                                      list.getEventPointer(i - 1)->message))
            << "event " << i << " out of order";
    for (const auto& e : list)
    {
        const auto& m = e->message;
        if (!m.isNoteOn(false))
            continue;
        const auto* off = e->noteOffObject;
        ASSERT_NE(off, nullptr) << "note at " << m.getTimeStamp() << " unlinked";
        EXPECT_GE(list.getIndexOf(off), 0);
        EXPECT_TRUE(off->message.isNoteOff(true));
        EXPECT_EQ(off->message.getNoteNumber(), m.getNoteNumber());
        EXPECT_GE(m.getTimeStamp(), 0.0);
        EXPECT_GE(off->message.getTimeStamp() - m.getTimeStamp(),
                  MidiMessageSequencer::minimumLength - 0.001);
        EXPECT_GE(m.getNoteNumber(), rowMin);
        EXPECT_LT(m.getNoteNumber(), rowMax);
    }
}

/** An editor on loop 0 of a machine that no block runs: every hand-over lands at once. */
struct EditorRig
{
    explicit EditorRig(const std::vector<Note>& loop = {})
    {
        addNotes(machine.getSequence(0).notes, loop);
        machine.getSequence(0).notes.updateMatchedPairs();
        editor.setupWithAudioProcessor(machine, { 0.0f, 0.0f, 1024.0f, 705.0f });
    }

    Sequencer& surface() { return editor.getSequencer(); }

    /** The note views of the notes starting at the ticks (any row). */
    std::vector<SequencerEventView*> viewsAt(const std::vector<double>& starts)
    {
        std::vector<SequencerEventView*> views;
        for (const double s : starts)
            for (auto* e : editor.getNoteEvents())
                if (e->startPosition() == static_cast<float>(s))
                    views.push_back(e->getView());
        return views;
    }

    std::vector<SequencerEventView*> allViews() { return surface().getSequencerEventViews(); }

    /** A content point in the middle of a row. */
    juce::Point<float> onRow(float tick, int row)
    {
        return { tick, surface().rowToPixel(static_cast<float>(row)) + surface().getRowHeight() * 0.5f };
    }

    std::vector<Note> engineNotes() { return notesIn(machine.getSequence(0).notes); }

    /** The editor's list is the engine's, and well formed. */
    void expectHandedOverAndWellFormed()
    {
        EXPECT_EQ(fileOf(editor.getNotes()), fileOf(machine.getSequence(0).notes));
        expectWellFormed(editor.getNotes(), surface().getRowMin(), surface().getRowMax());
        // Every note object holds a note of the list.
        for (auto* e : editor.getNoteEvents())
            EXPECT_GE(editor.getNotes().getIndexOf(e->getHolder()), 0);
    }

    CopyManager clipboard;
    PreviewMachine machine;
    RecordingEditor editor{ clipboard };
};

} // namespace orvane::pianoroll
