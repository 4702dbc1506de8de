// The machine panel's sequence commands, loop snapshots and MIDI files.

#include "host/MachineViewController.h"

#include "engine/EngineMessage.h"
#include "engine/MachineMidiFile.h"
#include "engine/MidiBytes.h"
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "host/SequenceCommands.h"
#include "host/SequenceHistory.h"
#include "platform/Clock.h"

#include <iostream>

namespace orvane
{

namespace
{
// Dividing this by the note number gives the grid: 1920 / 16 = 120, 1920 / 4 = 480. The reverse
// lookup divides it by the stored grid, so both directions must use the same constant.
constexpr int quantizeWholeNote = 1920;
/** A third of the straight grid, as a float. */
constexpr float tripletFactor = 0.33333334f;
using Replacements = SequenceCommands::Replacements;

int currentIndexOf(const MachineAudioProcessor& processor)
{
    return SequenceCommands::currentIndexOf(processor);
}

/** A loop's notes read from a file: notes, pitch wheel and controllers stay (controllers are flagged as
    recorded automation); an extended note's first value is reset; everything else goes. */
void filterReadNotes(MidiMessageSequence& notes, std::vector<std::int32_t>& automation)
{
    // Removing first means the loop below meets only controllers, notes and pitch wheel events,
    // and adds no automation key for a discarded event.
    notes.removeEventsIf([](const MidiMessage& m)
                         { return !(m.isController() || m.isNoteOnOrOff() || m.isPitchWheel()); });
    for (const auto& e : notes)
    {
        auto& m = e->message;
        if (m.isController())
            automation.push_back(makeKey(m.getControllerNumber(), m.getChannel()));
        else if (m.isExtendedNoteOn())
        {
            // The event is rebuilt in a local buffer and then written back over itself. Value 0
            // becomes 0, while values 1 to 3 are carried over.
            auto data = m.getExtendedNoteData();
            std::uint8_t bytes[MidiMessage::extendedNoteSize];
            MidiBytes::writeExtendedNoteOn(bytes, data.channel, data.noteNumber, 0.0f,
                                           { 0u, data.values[1], data.values[2], data.values[3] });
            // The writer above gets 0.0f as the velocity; putting the original byte back directly
            // keeps it exact, with no trip through a float.
            bytes[2] = data.velocity;
            m.overwriteBytes(bytes, MidiMessage::extendedNoteSize);
        }
    }
}
} // namespace

//==================================================================================================
// Quantize and overdub settings

void MachineViewController::setSequenceDefaults()
{
    setSequenceQuantizeAmount(1.0f);
    // This call also resets the swing to 0 and switches note quantizing on.
    setSequenceQuantizeNote(16);
}

// Turns a note value into a grid and stores it on the processor. Note 0 means off. For note 8 the
// grid is 1920 / 8 = 240, or about 80 as a triplet.
void MachineViewController::setSequenceQuantizeNote(int note, bool triplet)
{
    auto* processor = audioProcessor();
    if (processor == nullptr)
        return;
    // Cleared ahead of the branch, so switching quantizing off drops the swing just as choosing a
    // new grid does.
    processor->swingAmount = 0.0f;
    if (note == 0)
    {
        processor->quantizeNotes = false;
        processor->quantizeGrid = 1.0f;
        return;
    }
    float grid = static_cast<float>(quantizeWholeNote) / static_cast<float>(note);
    if (triplet)
        grid *= tripletFactor;
    // The grid is stored before the flag goes up, and the off path lowers the flag before it
    // resets the grid. Whoever sees quantizing switch on therefore finds the new grid in place.
    processor->quantizeGrid = grid;
    processor->quantizeNotes = true;
}

int MachineViewController::sequenceQuantizeNote() const
{
    const auto* processor = audioProcessor();
    if (processor == nullptr || !processor->quantizeNotes.load())
        return 0;
    // The triplet factor is not undone: note 16 as a triplet stores a grid of 40 and reads back as
    // 1920 / 40 = 48. The cast drops any fraction.
    return static_cast<int>(static_cast<float>(quantizeWholeNote) / processor->quantizeGrid.load());
}

void MachineViewController::setSequenceOverdub(bool overdub)
{
    // The processor keeps the opposite sense: overdub on means replace mode off.
    if (auto* processor = audioProcessor())
        processor->replaceMode = !overdub;
}

bool MachineViewController::isSequenceOverdub() const
{
    const auto* processor = audioProcessor();
    // Without a processor the answer is false, so false alone does not prove that replace mode is
    // on.
    return processor != nullptr && !processor->replaceMode.load();
}

//==================================================================================================
// Clipboard, clearing and quantize

CopyManager& MachineViewController::copyManager() const
{
    // The clipboard commands all come through here, so copy, paste and the clipboard test agree on
    // one manager, whether it is this controller's own or the shared one.
    return mCopyManager != nullptr ? *mCopyManager : CopyManager::sharedCopyManager();
}

// Asks this controller's transport first, then the processor's. The count is held within 0 to
// numSequences; with no transport at all, every loop counts as in use.
int MachineViewController::sequencesInUse() const
{
    const auto* t = transport();
    if (t == nullptr && audioProcessor() != nullptr)
        t = audioProcessor()->getTransport();
    return t != nullptr ? juce::jlimit(0, numSequences, t->getNumSequences()) : numSequences;
}

void MachineViewController::handOver(MachineAudioProcessor& processor, Replacements& loops,
                                     bool clearAutomation)
{
    SequenceCommands::handOver(processor, loops, clearAutomation);
}

void MachineViewController::sequenceCopy()
{
    // The clip is filed under typeid(*this). Pasting and hasSequenceClipboard look it up by the
    // same key, so the three must change together.
    if (auto* processor = audioProcessor())
        SequenceCommands::copyCurrentLoop(*processor, copyManager(), typeid(*this));
}

void MachineViewController::sequenceCut()
{
    // Copy has to come first, because the clear empties the loop that the copy reads.
    sequenceCopy();
    sequenceClear();
}

void MachineViewController::sequencePaste()
{
    pasteClip(false);
    // Runs after the paste so that the automation flags are derived from the controls the loop
    // holds by then.
    updateHasAutomationData();
}

void MachineViewController::sequencePasteToFillLoop()
{
    pasteClip(true);
    updateHasAutomationData();
}

void MachineViewController::pasteClip(bool fillLoop)
{
    // False when the clipboard holds no clip of this kind: nothing to paste.
    if (auto* processor = audioProcessor())
        (void)SequenceCommands::pasteIntoCurrentLoop(*processor, copyManager(), typeid(*this), fillLoop);
}

bool MachineViewController::hasSequenceClipboard() const
{
    return copyManager().hasClipBoardForClass(typeid(*this));
}

void MachineViewController::sequenceClear()
{
    auto* processor = audioProcessor();
    if (processor == nullptr)
        return;
    // The index is read once and used for the saved notes, the replacement and the undo step.
    // Reading it again could pick another loop if the current one changed in between.
    const int index = currentIndexOf(*processor);
    // Taken before the notes are replaced; the undo step below owns this copy, paired with an
    // empty sequence as the state after the clear.
    auto before = std::make_unique<MidiMessageSequence>(SequenceCommands::notesOfLoop(*processor, index));
    SequenceCommands::replaceLoopNotes(*processor, index, {});

    SequenceHistory::makeUndo("CLEAR LOOP", *this, std::move(before), std::make_unique<MidiMessageSequence>(),
                              index);
}

void MachineViewController::sequenceClearPitchForLoop()
{
    auto* processor = audioProcessor();
    if (processor == nullptr)
        return;
    const int index = currentIndexOf(*processor);
    auto before = std::make_unique<MidiMessageSequence>(SequenceCommands::notesOfLoop(*processor, index));
    auto after = std::make_unique<MidiMessageSequence>(SequenceCommands::withoutPitchWheel(*before));
    // The loop is given the contents of after here, while the pointer is still valid; the undo
    // call below moves it away.
    SequenceCommands::replaceLoopNotes(*processor, index, *after);

    SequenceHistory::makeUndo("CLEAR PITCH WHEEL", *this, std::move(before), std::move(after), index);
}

void MachineViewController::sequenceClearForTable()
{
    if (audioProcessor() == nullptr)
        return;
    // The undo step is made while the loops still hold their notes; the clear that follows empties
    // them.
    SequenceHistory::makeClearAllUndo("CLEAR FOR TABLE", *this);
    clearAllSequenceNotes();
}

// Collects one automation key for each controller event among the current loop's controls and
// hands them over as a replacement whose notes and controls stay unset. If there are no controller
// events, nothing is handed over, so this adds flags but does not remove them.
void MachineViewController::updateHasAutomationData()
{
    auto* processor = audioProcessor();
    if (processor == nullptr)
        return;
    const int index = currentIndexOf(*processor);
    Replacements loops(1);
    loops[0].index = index;
    processor->readLoop(index,
                        [&loops](const Sequence& loop)
                        {
                            for (const auto& e : loop.controls)
                                if (e->message.isController())
                                    loops[0].automation.push_back(
                                        makeKey(e->message.getControllerNumber(), e->message.getChannel()));
                        });
    if (!loops[0].automation.empty())
        processor->replaceLoops(loops);
}

void MachineViewController::quantize(double grid, double amount)
{
    // Works with the grid and amount passed in; the processor's stored quantizeGrid is not
    // consulted here.
    if (auto* processor = audioProcessor())
        processor->quantizeSequenceNotes(currentIndexOf(*processor), grid, amount);
}

//==================================================================================================
// Snapshots

juce::var MachineViewController::getDataForSequence(int index) const
{
    auto* processor = audioProcessor();
    if (processor == nullptr)
        return {};
    return SequenceCommands::snapshotOfLoops(*processor, index, 1);
}

juce::var MachineViewController::getDataForAllSequences() const
{
    auto* processor = audioProcessor();
    return processor != nullptr ? getDataForAllSequencesForAudioProcessor(*processor) : juce::var();
}

juce::var
MachineViewController::getDataForAllSequencesForAudioProcessor(MachineAudioProcessor& processor) const
{
    // Covers loops 0 up to sequencesInUse() - 1. With 4 sequences in use, loops from index 4 on
    // are absent from the snapshot, and so from the MIDI files written from it.
    return SequenceCommands::snapshotOfLoops(processor, 0, sequencesInUse());
}

// Shared by the restore commands. A singleIndex of -1 stands for all loops, and an index of
// numSequences or more is dropped without an update. The data becomes replacements first, is
// handed to the processor, and only then is sequenceUpdated called.
void MachineViewController::restoreFromData(const juce::var& data, MachineAudioProcessor& processor,
                                            int singleIndex, bool clearAllNotes)
{
    if (singleIndex >= numSequences)
        return;
    auto loops = SequenceCommands::replacementsFromSnapshot(data, singleIndex, clearAllNotes);
    handOver(processor, loops);
    sequenceUpdated();
}

void MachineViewController::setDataForSequence(const juce::var& data, int index)
{
    // A negative index is refused here because restoreFromData would take -1 as a request to
    // restore all loops.
    if (auto* processor = audioProcessor(); processor != nullptr && index >= 0)
        restoreFromData(data, *processor, index, false);
}

void MachineViewController::setDataForAllSequences(const juce::var& data)
{
    if (auto* processor = audioProcessor())
        restoreFromData(data, *processor, -1, false);
}

void MachineViewController::setDataForAllSequences(const juce::var& data, MachineAudioProcessor& processor)
{
    restoreFromData(data, processor, -1, false);
}

void MachineViewController::clearAndRestoreAllSequences(const juce::var& data)
{
    if (auto* processor = audioProcessor())
        restoreFromData(data, *processor, -1, true);
}

void MachineViewController::clearAllSequenceNotes()
{
    auto* processor = audioProcessor();
    if (processor == nullptr)
        return;
    Replacements loops(static_cast<size_t>(numSequences));
    for (int i = 0; i < numSequences; ++i)
    {
        loops[static_cast<size_t>(i)].index = i;
        // An empty but present sequence asks for the notes to be emptied; leaving the optional
        // unset would carry no notes at all. Every loop is covered, not just those in use.
        loops[static_cast<size_t>(i)].notes.emplace();
    }
    handOver(*processor, loops);
}

void MachineViewController::replaceSequenceNotes(int index, const MidiMessageSequence& notes)
{
    auto* processor = audioProcessor();
    if (processor == nullptr || index < 0 || index >= numSequences)
        return;
    Replacements loops(1);
    loops[0].index = index;
    // The caller's sequence is copied, so sorting and pairing leave it untouched. Sorting comes
    // first because matching note-ons to note-offs relies on time order.
    auto& copy = loops[0].notes.emplace(notes);
    copy.sort();
    copy.updateMatchedPairs();
    handOver(*processor, loops);
}

//==================================================================================================
// MIDI files

bool MachineViewController::writeMachineMidiToPath(const juce::File& folder, const juce::String& name) const
{
    auto* processor = audioProcessor();
    return processor != nullptr && writeMachineMidiToPath(folder, name, *processor);
}

bool MachineViewController::writeMachineMidiToPath(const juce::File& folder, const juce::String& name,
                                                   MachineAudioProcessor& processor) const
{
    std::cerr << name << " write\n";
    const auto data = getDataForAllSequencesForAudioProcessor(processor);
    // Both pointers refer to memory owned by data, which must stay alive until the two files are
    // written.
    const auto* notes = data[SequenceCommands::audioKey].getBinaryData();
    const auto* controls = data[SequenceCommands::controlKey].getBinaryData();
    // The results are stored separately so that the second file is attempted even if the first
    // fails; success needs both.
    const bool notesWritten = MachineMidiFile::writeFile(folder.getChildFile(name + ".mid"), *notes);
    const bool controlsWritten =
        MachineMidiFile::writeFile(folder.getChildFile(name + "_initial.mid"), *controls);
    return notesWritten && controlsWritten;
}

void MachineViewController::readMachineMidiForPath(const juce::File& folder, const juce::String& name)
{
    if (auto* processor = audioProcessor())
    {
        // Every entry gets its index up front. A file that can't be read leaves its part of the
        // entries unset, and track t of a file belongs to loop t.
        Replacements loops(static_cast<size_t>(numSequences));
        for (int i = 0; i < numSequences; ++i)
            loops[static_cast<size_t>(i)].index = i;

        if (auto tracks = MachineMidiFile::readFile(folder.getChildFile(name + "_initial.mid")))
            for (size_t t = 0; t < tracks->size(); ++t)
                loops[t].controls.emplace(SequenceCommands::controlsFrom((*tracks)[t], true));

        if (auto tracks = MachineMidiFile::readFile(folder.getChildFile(name + ".mid")))
            for (size_t t = 0; t < tracks->size(); ++t)
            {
                auto& notes = loops[t].notes.emplace(std::move((*tracks)[t]));
                // Filters the sequence already stored in the entry and fills that entry's
                // automation from the controllers that remain.
                filterReadNotes(notes, loops[t].automation);
            }

        // Values kept from an earlier read are dropped. While settling, the starting values are
        // copied before handOver receives loops by non-const reference, so that
        // takeBackSongStartingValues can apply them again.
        mSongStartingValues.reset();
        if (isSettling())
        {
            auto& kept = mSongStartingValues.emplace();
            for (const auto& loop : loops)
                if (loop.controls)
                    kept.push_back({ loop.index, std::nullopt, loop.controls, {} });
        }

        // Every automation flag is cleared, whether or not a notes file was there.
        handOver(*processor, loops, true);
        // Must follow the hand-over, so that it works on the notes just read.
        processor->quantizeAllSequences();
    }
    sequenceUpdated();
}

void MachineViewController::takeBackSongStartingValues(bool settled)
{
    auto* processor = audioProcessor();
    if (!mSongStartingValues || processor == nullptr)
        return;
    // A copy is handed over, so the kept values stay intact. With settled false they remain for
    // another call; with settled true they are dropped below.
    auto loops = *mSongStartingValues;
    handOver(*processor, loops);
    if (!settled)
        return;
    mSongStartingValues.reset();
    // A stopped machine plays a loop's starting values when it switches to it; a playing one plays them at
    // the loop's next start.
    const auto* transport = processor->getTransport();
    // A missing transport counts as stopped. The message names the loop that is already current,
    // and goes out after the hand-over so the new values are there.
    if (transport == nullptr || !transport->isPlaying())
        processor->postMessageToEngine(
            EngineMessage::stamped(EngineMessage::sequencePosition(processor->currentSequence.load())));
}

} // namespace orvane
