#include "host/SequenceCommands.h"

#include "engine/MachineMidiFile.h"
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "host/MachineStateDictionaries.h"
#include "platform/Clock.h"

#include <algorithm>
#include <limits>
#include <set>

namespace orvane
{

namespace
{

/** Longer grids than eight bars of ticks mean nothing to a loop. */
constexpr double largestQuantizeGrid = 8 * 4 * 480.0;

juce::var makeSnapshot(const MachineMidiFile::Writer& notes, const MachineMidiFile::Writer& controls)
{
    auto data = std::make_unique<juce::DynamicObject>();
    data->setProperty(SequenceCommands::audioKey, juce::var(notes.finish()));
    data->setProperty(SequenceCommands::controlKey, juce::var(controls.finish()));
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

} // namespace

int SequenceCommands::currentIndexOf(const MachineAudioProcessor& processor)
{
    return juce::jlimit(0, numSequences - 1, processor.currentSequence.load());
}

MidiMessageSequence SequenceCommands::notesOfLoop(MachineAudioProcessor& processor, int index)
{
    MidiMessageSequence notes, controls;
    processor.copyLoop(index, notes, controls);
    return notes;
}

MidiMessageSequence SequenceCommands::withoutPitchWheel(const MidiMessageSequence& notes)
{
    MidiMessageSequence result(notes);
    result.removeEventsIf([](const MidiMessage& m) { return m.isPitchWheel(); });
    result.updateMatchedPairs();
    return result;
}

void SequenceCommands::replaceLoopNotes(MachineAudioProcessor& processor, int index,
                                        const MidiMessageSequence& notes)
{
    Replacements loops(1);
    loops[0].index = index;
    loops[0].notes.emplace(notes);
    loops[0].notes->updateMatchedPairs();
    handOver(processor, loops);
}

void SequenceCommands::handOver(MachineAudioProcessor& processor, Replacements& loops, bool clearAutomation)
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

juce::var SequenceCommands::snapshotOfLoops(MachineAudioProcessor& processor, int first, int count)
{
    // Each loop is written straight from the engine's lists while the lock is held: no copy of them is made.
    MachineMidiFile::Writer notes, controls;
    for (int i = first; i < first + count; ++i)
    {
        bool found = false;
        processor.readLoop(i,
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
    }
    return makeSnapshot(notes, controls);
}

MidiMessageSequence SequenceCommands::controlsFrom(const MidiMessageSequence& track, bool keepOtherSysEx)
{
    MidiMessageSequence controls;
    for (const auto& e : track)
        if (e->message.isController() || (keepOtherSysEx && e->message.isSysEx()))
            controls.addEvent(e->message);
    controls.updateMatchedPairs();
    return controls;
}

SequenceCommands::Replacements SequenceCommands::replacementsFromSnapshot(const juce::var& data,
                                                                          int singleIndex, bool clearAllNotes)
{
    if (singleIndex >= numSequences)
        return {};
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
    return loops;
}

void SequenceCommands::copyCurrentLoop(MachineAudioProcessor& processor, CopyManager& clipboard,
                                       std::type_index owner)
{
    MidiMessageSequence notes, controls;
    const float length = processor.copyLoop(currentIndexOf(processor), notes, controls);
    clipboard.copyMidi(notes, length, &controls, owner);
}

bool SequenceCommands::pasteIntoCurrentLoop(MachineAudioProcessor& processor, CopyManager& clipboard,
                                            std::type_index owner, bool fillLoop)
{
    if (!clipboard.hasClipBoardForClass(owner))
        return false;
    const int index = currentIndexOf(processor);
    const bool replace = processor.replaceMode.load();
    Replacements loops(1);
    loops[0].index = index;
    auto& notes = loops[0].notes.emplace();
    auto& controls = loops[0].controls.emplace();
    // A replacing paste needs nothing of the loop's notes: only its control list is copied, which is short,
    // so the lock the block also takes is held for less.
    float length = 0.0f;
    processor.readLoop(index,
                       [&](const Sequence& loop)
                       {
                           length = loop.length;
                           controls = loop.controls;
                           if (!replace)
                               notes = loop.notes;
                       });
    notes.updateMatchedPairs();
    const bool pasted = fillLoop ? clipboard.pasteToFillLoopMidi(notes, replace, length, &controls, owner)
                                 : clipboard.pasteMidi(notes, replace, length, &controls, owner);
    if (pasted)
        handOver(processor, loops);
    return pasted;
}

void SequenceCommands::writeSequenceSettings(juce::DynamicObject& dict,
                                             const MachineAudioProcessor& processor,
                                             const Transport* transport)
{
    // The flag is "replace": true while overdub is off.
    dict.setProperty("overdub_enabled", processor.replaceMode.load());
    juce::Array<juce::var> layers;
    if (transport != nullptr)
        for (int s = 0; s < juce::jmin(numSequences, transport->getNumSequences()); ++s)
            layers.add(static_cast<float>(processor.getLayerCount(s)));
    dict.setProperty("currentLayers", layers);
}

void SequenceCommands::applySequenceSettings(const juce::var& dict, MachineAudioProcessor& processor)
{
    // A value that is no number, not finite or beyond its field is ignored: the notes' times are moved by
    // these, and a stored 1e12 would not even convert to a layer count.
    using Stored = MachineStateDictionaries;
    if (const auto grid = Stored::storedNumber(dict["quantize_note"], 0.0, largestQuantizeGrid);
        grid.isUsable())
        processor.quantizeNoteSetting = static_cast<float>(grid.value);
    if (const auto amount = Stored::storedNumber(dict["quantize_amount"], 0.0, 1.0); amount.isUsable())
        processor.quantizeStrength = static_cast<float>(amount.value);
    if (dict.hasProperty("overdub_enabled"))
        processor.replaceMode = static_cast<bool>(dict["overdub_enabled"]);
    if (const auto* layers = dict["currentLayers"].getArray())
        for (int s = 0; s < juce::jmin(layers->size(), numSequences); ++s)
            if (const auto count =
                    Stored::storedNumber(layers->getReference(s), std::numeric_limits<int>::min(),
                                         std::numeric_limits<int>::max());
                count.isUsable())
                processor.setLayerCount(s, static_cast<int>(count.value) & 0xff);
}

} // namespace orvane
