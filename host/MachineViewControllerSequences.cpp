// The machine panel's sequence commands, loop snapshots and MIDI files.

#include "host/MachineViewController.h"

#include "engine/MachineMidiFile.h"
#include "engine/MidiBytes.h"
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "host/SequenceHistory.h"
#include "platform/Clock.h"

#include <iostream>
#include <set>
#include <typeindex>

namespace orvane
{

namespace
{
constexpr int quantizeWholeNote = 1920;
/** A third of the straight grid, as a float. */
constexpr float tripletFactor = 0.33333334f;
constexpr const char* audioKey = "audio";
constexpr const char* controlKey = "control";

using Replacements = std::vector<MachineAudioProcessor::LoopReplacement>;

int currentIndexOf(const MachineAudioProcessor& processor)
{
    return juce::jlimit(0, numSequences - 1, processor.currentSequence.load());
}

juce::var makeSnapshot(const MachineMidiFile::Writer& notes, const MachineMidiFile::Writer& controls)
{
    auto data = std::make_unique<juce::DynamicObject>();
    data->setProperty(audioKey, juce::var(notes.finish()));
    data->setProperty(controlKey, juce::var(controls.finish()));
    return juce::var(data.release());
}

std::optional<MachineMidiFile::Tracks> tracksOf(const juce::var& data, const char* key)
{
    if (const auto* block = data[key].getBinaryData())
        return MachineMidiFile::read(*block);
    return std::nullopt;
}

bool isEndOfTrack(const MidiMessage& m)
{
    return m.isMetaEvent() && m.isEndOfTrackMetaEvent();
}

/** A control list: the track's controllers, plain or extended, at their own times. */
MidiMessageSequence controlsFrom(const MidiMessageSequence& track, bool keepOtherSysEx)
{
    MidiMessageSequence controls;
    for (const auto& e : track)
        if (e->message.isController() || (keepOtherSysEx && e->message.isSysEx()))
            controls.addEvent(e->message);
    controls.updateMatchedPairs();
    return controls;
}

/** A loop's notes read from a file: notes, pitch wheel and controllers stay (controllers are flagged as
    recorded automation); an extended note's first value is reset; everything else goes. */
void filterReadNotes(MidiMessageSequence& notes, std::vector<std::int32_t>& automation)
{
    notes.removeEventsIf([](const MidiMessage& m)
                         { return !(m.isController() || m.isNoteOnOrOff() || m.isPitchWheel()); });
    for (const auto& e : notes)
    {
        auto& m = e->message;
        if (m.isController())
            automation.push_back(makeKey(m.getControllerNumber(), m.getChannel()));
        else if (m.isExtendedNoteOn())
        {
            auto data = m.getExtendedNoteData();
            std::uint8_t bytes[MidiMessage::extendedNoteSize];
            MidiBytes::writeExtendedNoteOn(bytes, data.channel, data.noteNumber, 0.0f,
                                           { 0u, data.values[1], data.values[2], data.values[3] });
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
    setSequenceQuantizeNote(16);
}

void MachineViewController::setSequenceQuantizeNote(int note, bool triplet)
{
    auto* processor = audioProcessor();
    if (processor == nullptr)
        return;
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
    processor->quantizeGrid = grid;
    processor->quantizeNotes = true;
}

int MachineViewController::sequenceQuantizeNote() const
{
    const auto* processor = audioProcessor();
    if (processor == nullptr || !processor->quantizeNotes.load())
        return 0;
    return static_cast<int>(static_cast<float>(quantizeWholeNote) / processor->quantizeGrid.load());
}

void MachineViewController::setSequenceOverdub(bool overdub)
{
    if (auto* processor = audioProcessor())
        processor->replaceMode = !overdub;
}

bool MachineViewController::isSequenceOverdub() const
{
    const auto* processor = audioProcessor();
    return processor != nullptr && !processor->replaceMode.load();
}

//==================================================================================================
// Clipboard, clearing and quantize

CopyManager& MachineViewController::copyManager() const
{
    return mCopyManager != nullptr ? *mCopyManager : CopyManager::sharedCopyManager();
}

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
    // A note of the playing loop whose note-off goes with the old list would hang: the notes the new list
    // no longer strikes get a note-off once it is in place.
    const auto* t = processor.getTransport();
    const int playing = currentIndexOf(processor);
    const bool isPlaying = t != nullptr && t->isPlaying();
    std::set<std::int32_t> stillStruck;
    const MidiMessageSequence* playingNew = nullptr;
    for (const auto& loop : loops)
        if (isPlaying && loop.index == playing && loop.notes)
            playingNew = &*loop.notes;
    if (playingNew != nullptr)
        for (const auto& e : *playingNew)
            if (e->message.isNoteOn())
                stillStruck.insert(makeKey(e->message.getNoteNumber(), e->message.getChannel()));

    processor.replaceLoops(loops, clearAutomation);
    if (playingNew == nullptr)
        return;

    // After the swap the replacement holds the loop's old list.
    std::set<std::int32_t> ended;
    for (const auto& e : *playingNew)
    {
        const auto& m = e->message;
        const auto key = makeKey(m.getNoteNumber(), m.getChannel());
        if (!m.isNoteOn() || !isValidChannel(m.getChannel()) || stillStruck.count(key) != 0 ||
            !ended.insert(key).second)
            continue;
        processor.postMessageToEngine(
            MidiMessage(MidiMessage::noteOff(m.getChannel(), m.getNoteNumber()), platform::absoluteTime()));
    }
}

void MachineViewController::sequenceCopy()
{
    auto* processor = audioProcessor();
    if (processor == nullptr)
        return;
    const int index = currentIndexOf(*processor);
    MidiMessageSequence notes, controls;
    const float length = processor->copyLoop(index, notes, controls);
    copyManager().copyMidi(notes, length, &controls, typeid(*this));
}

void MachineViewController::sequenceCut()
{
    sequenceCopy();
    sequenceClear();
}

void MachineViewController::sequencePaste()
{
    pasteClip(false);
    updateHasAutomationData();
}

void MachineViewController::sequencePasteToFillLoop()
{
    pasteClip(true);
    updateHasAutomationData();
}

void MachineViewController::pasteClip(bool fillLoop)
{
    auto* processor = audioProcessor();
    if (processor == nullptr || !hasSequenceClipboard())
        return;
    const int index = currentIndexOf(*processor);
    const bool replace = processor->replaceMode.load();
    Replacements loops(1);
    loops[0].index = index;
    auto& notes = loops[0].notes.emplace();
    auto& controls = loops[0].controls.emplace();
    // A replacing paste needs nothing of the loop's notes: only its control list is copied, which is short,
    // so the lock the block also takes is held for less.
    float length = 0.0f;
    processor->readLoop(index,
                        [&](const Sequence& loop)
                        {
                            length = loop.length;
                            controls = loop.controls;
                            if (!replace)
                                notes = loop.notes;
                        });
    notes.updateMatchedPairs();
    const bool pasted =
        fillLoop ? copyManager().pasteToFillLoopMidi(notes, replace, length, &controls, typeid(*this))
                 : copyManager().pasteMidi(notes, replace, length, &controls, typeid(*this));
    if (pasted)
        handOver(*processor, loops);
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
    const int index = currentIndexOf(*processor);
    auto before = std::make_unique<MidiMessageSequence>();
    MidiMessageSequence controls;
    processor->copyLoop(index, *before, controls);

    Replacements loops(1);
    loops[0].index = index;
    loops[0].notes.emplace();
    handOver(*processor, loops);

    SequenceHistory::makeUndo("CLEAR LOOP", *this, std::move(before), std::make_unique<MidiMessageSequence>(),
                              index);
}

void MachineViewController::sequenceClearPitchForLoop()
{
    auto* processor = audioProcessor();
    if (processor == nullptr)
        return;
    const int index = currentIndexOf(*processor);
    auto before = std::make_unique<MidiMessageSequence>();
    MidiMessageSequence controls;
    processor->copyLoop(index, *before, controls);

    auto after = std::make_unique<MidiMessageSequence>(*before);
    after->removeEventsIf([](const MidiMessage& m) { return m.isPitchWheel(); });
    after->updateMatchedPairs();
    Replacements loops(1);
    loops[0].index = index;
    loops[0].notes.emplace(*after);
    loops[0].notes->updateMatchedPairs();
    handOver(*processor, loops);

    SequenceHistory::makeUndo("CLEAR PITCH WHEEL", *this, std::move(before), std::move(after), index);
}

void MachineViewController::sequenceClearForTable()
{
    if (audioProcessor() == nullptr)
        return;
    SequenceHistory::makeClearAllUndo("CLEAR FOR TABLE", *this);
    clearAllSequenceNotes();
}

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
    MachineMidiFile::Writer notes, controls;
    bool found = false;
    processor->readLoop(index,
                        [&](const Sequence& loop)
                        {
                            notes.addTrack(&loop.notes);
                            controls.addTrack(&loop.controls);
                            found = true;
                        });
    if (!found)
    {
        notes.addTrack(nullptr);
        controls.addTrack(nullptr);
    }
    return makeSnapshot(notes, controls);
}

juce::var MachineViewController::getDataForAllSequences() const
{
    auto* processor = audioProcessor();
    return processor != nullptr ? getDataForAllSequencesForAudioProcessor(*processor) : juce::var();
}

juce::var
MachineViewController::getDataForAllSequencesForAudioProcessor(MachineAudioProcessor& processor) const
{
    // Each loop is written straight from the engine's lists while the lock is held: no copy of them is made.
    MachineMidiFile::Writer notes, controls;
    for (int i = 0; i < sequencesInUse(); ++i)
        processor.readLoop(i,
                           [&](const Sequence& loop)
                           {
                               notes.addTrack(&loop.notes);
                               controls.addTrack(&loop.controls);
                           });
    return makeSnapshot(notes, controls);
}

void MachineViewController::restoreFromData(const juce::var& data, MachineAudioProcessor& processor,
                                            int singleIndex, bool clearAllNotes)
{
    Replacements loops(static_cast<size_t>(numSequences));
    for (int i = 0; i < numSequences; ++i)
    {
        loops[static_cast<size_t>(i)].index = i;
        if (clearAllNotes)
            loops[static_cast<size_t>(i)].notes.emplace();
    }

    // One track for a single loop, else track i for loop i; the reader gives no more tracks than loops.
    const auto target = [singleIndex](int track) { return singleIndex >= 0 ? singleIndex : track; };
    const int maxTracks = singleIndex >= 0 ? 1 : numSequences;
    if (singleIndex >= numSequences)
        return;

    if (auto tracks = tracksOf(data, audioKey))
        for (int t = 0; t < std::min(maxTracks, static_cast<int>(tracks->size())); ++t)
        {
            auto& notes = loops[static_cast<size_t>(target(t))].notes.emplace(
                std::move((*tracks)[static_cast<size_t>(t)]));
            // The end-of-track marker belongs to the file, not to a loop the engine plays.
            notes.removeEventsIf(isEndOfTrack);
            notes.updateMatchedPairs();
        }
    if (auto tracks = tracksOf(data, controlKey))
        for (int t = 0; t < std::min(maxTracks, static_cast<int>(tracks->size())); ++t)
            loops[static_cast<size_t>(target(t))].controls.emplace(
                controlsFrom((*tracks)[static_cast<size_t>(t)], false));

    loops.erase(std::remove_if(loops.begin(), loops.end(),
                               [](const auto& loop) { return !loop.notes && !loop.controls; }),
                loops.end());
    handOver(processor, loops);
    sequenceUpdated();
}

void MachineViewController::setDataForSequence(const juce::var& data, int index)
{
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
    const auto* notes = data[audioKey].getBinaryData();
    const auto* controls = data[controlKey].getBinaryData();
    const bool notesWritten = MachineMidiFile::writeFile(folder.getChildFile(name + ".mid"), *notes);
    const bool controlsWritten =
        MachineMidiFile::writeFile(folder.getChildFile(name + "_initial.mid"), *controls);
    return notesWritten && controlsWritten;
}

void MachineViewController::readMachineMidiForPath(const juce::File& folder, const juce::String& name)
{
    if (auto* processor = audioProcessor())
    {
        Replacements loops(static_cast<size_t>(numSequences));
        for (int i = 0; i < numSequences; ++i)
            loops[static_cast<size_t>(i)].index = i;

        if (auto tracks = MachineMidiFile::readFile(folder.getChildFile(name + "_initial.mid")))
            for (size_t t = 0; t < tracks->size(); ++t)
                loops[t].controls.emplace(controlsFrom((*tracks)[t], true));

        if (auto tracks = MachineMidiFile::readFile(folder.getChildFile(name + ".mid")))
            for (size_t t = 0; t < tracks->size(); ++t)
            {
                auto& notes = loops[t].notes.emplace(std::move((*tracks)[t]));
                filterReadNotes(notes, loops[t].automation);
            }

        // Every automation flag is cleared, whether or not a notes file was there.
        handOver(*processor, loops, true);
        processor->quantizeAllSequences();
    }
    sequenceUpdated();
}

} // namespace orvane
