#pragma once

// Piano-roll edits made on this thread while another runs the blocks and records into the loop being
// edited, and the same edits made between blocks on one thread.

#include "host/CopyManager.h"
#include "sequencer/pianoroll/MidiMessageSequencer.h"

#include "tests/engine/EngineRig.h"

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orvane::pianoroll
{

using testing::EngineRig;

constexpr int scenarioBlockSize = 256;
constexpr int warmUpBlocks = 40;
/** The key struck and released from outside, in blocks counted from the start. */
constexpr int recordedNoteOnBlock = 45;
constexpr int recordedNoteOffBlock = 49;
constexpr int blocksAfterTheEdits = 12;
constexpr int recordedRow = 50;

/** Every event of a list: time, bytes and linked note-off time. */
inline std::vector<std::string> describe(const MidiMessageSequence& events)
{
    std::vector<std::string> result;
    for (const auto& e : events)
    {
        std::ostringstream line;
        line << e->message.getTimeStamp() << ':';
        for (int i = 0; i < e->message.getRawDataSize(); ++i)
            line << ' ' << static_cast<int>(e->message.getRawData()[i]);
        if (e->noteOffObject != nullptr)
            line << " -> " << e->noteOffObject->message.getTimeStamp();
        result.push_back(line.str());
    }
    return result;
}

/** The rig, its loop and an editor on it, made before any block runs: the editor's copy goes stale as
    soon as the engine records. */
struct ScenarioRig
{
    ScenarioRig()
    {
        auto& loop = rig.machine.getSequence(0).notes;
        const struct
        {
            int row;
            double start, end;
        } notes[] = { { 60, 0, 200 },     { 62, 480, 700 },   { 64, 960, 1100 }, { 65, 1500, 1700 },
                      { 67, 2000, 2200 }, { 69, 2400, 2500 }, { 71, 2800, 2900 } };
        for (const auto& n : notes)
            loop.addNotePair(testing::at(MidiMessage::noteOn(1, n.row, std::uint8_t(90)), n.start),
                             testing::at(MidiMessage::noteOff(1, n.row), n.end));
        rig.machine.keepHeard = false;
        rig.transport.setCountInLength(0.0f);
        rig.transport.setRecording(true);
        rig.transport.play(0);
        MidiMessageSequence::preparePools();
        editor.setupWithAudioProcessor(rig.machine, { 0.0f, 0.0f, 1024.0f, 705.0f });
    }

    /** One block, with the outside key struck or released on its blocks. */
    void runBlock()
    {
        if (blocks == recordedNoteOnBlock)
            rig.play(rig.machine, MidiMessage::noteOn(1, recordedRow, std::uint8_t(80)));
        if (blocks == recordedNoteOffBlock)
            rig.play(rig.machine, MidiMessage::noteOff(1, recordedRow));
        rig.runBlock();
        ++blocks;
    }

    std::vector<SequencerEventView*> viewsAt(std::initializer_list<float> starts)
    {
        std::vector<SequencerEventView*> views;
        for (const float s : starts)
            for (auto* e : editor.getNoteEvents())
                if (e->startPosition() == s)
                    views.push_back(e->getView());
        return views;
    }

    juce::Point<float> onRow(float tick, int row)
    {
        auto& surface = editor.getSequencer();
        return { tick, surface.rowToPixel(static_cast<float>(row)) + surface.getRowHeight() * 0.5f };
    }

    /** The edits, each on notes named by their start: never on the recorded one. */
    void edit()
    {
        editor.setGridValue(480.0f);
        editor.surfaceTouchedAtPoint(onRow(1000.0f, 72));
        auto moved = viewsAt({ 0.0f, 480.0f });
        editor.eventsBeginDrag(moved, { 0.0f, 60.0f });
        editor.eventsDrag(moved, { 500.0f, 61.4f });
        editor.eventsChangeLength(moved, 600.0f);
        editor.eventsDragComplete(moved, { 500.0f, 0.0f });
        editor.eventsSetParameter(viewsAt({ 960.0f }), 0.1f, 0.0f, 0.0f, 0.0f);
        editor.snapEventsToGrid(viewsAt({ 1500.0f }));
        editor.eventsDuplicate(viewsAt({ 2000.0f }), 960.0f);
        editor.eventsCopy(viewsAt({ 2400.0f }));
        editor.pasteAt(3300.0f);
        editor.eventsDelete(viewsAt({ 2800.0f }));
    }

    /** Undo entries are not this scenario's business. */
    struct QuietEditor final : MidiMessageSequencer
    {
        using MidiMessageSequencer::MidiMessageSequencer;
        void makeUndo(const juce::String&, std::unique_ptr<MidiMessageSequence>,
                      std::unique_ptr<MidiMessageSequence>) override
        {
        }
    };

    EngineRig rig{ 2, scenarioBlockSize };
    CopyManager clipboard;
    QuietEditor editor{ clipboard };
    int blocks = 0;
};

/** The edits made between two blocks of this thread, once the key has been recorded. */
inline std::vector<std::string> editBetweenOwnBlocks()
{
    ScenarioRig s;
    while (s.blocks < recordedNoteOffBlock + 1)
        s.runBlock();
    s.editor.newEvent();
    s.edit();
    for (int i = 0; i < blocksAfterTheEdits; ++i)
        s.runBlock();
    return describe(s.rig.machine.getSequence(0).notes);
}

struct ThreadedEdits
{
    std::vector<std::string> loop;
    std::vector<std::string> editorList;
    long keptBlocks = -1;
};

/** The edits made on this thread while another runs the blocks and records the key meanwhile. The hooks
    run on the audio thread around the blocks that follow the warm-up. */
inline ThreadedEdits editWhileBlocksRun(const std::function<void()>& beforeCounted = {},
                                        const std::function<void()>& afterCounted = {})
{
    ScenarioRig s;
    std::atomic<bool> warm{ false };
    std::atomic<bool> editsDone{ false };
    std::thread audio(
        [&]
        {
            while (s.blocks < warmUpBlocks)
                s.runBlock();
            if (beforeCounted)
                beforeCounted();
            warm = true;
            while (!editsDone.load() || s.blocks <= recordedNoteOffBlock)
                s.runBlock();
            for (int i = 0; i < blocksAfterTheEdits; ++i)
                s.runBlock();
            if (afterCounted)
                afterCounted();
        });
    while (!warm.load())
        std::this_thread::yield();
    s.edit();
    editsDone = true;
    audio.join();
    s.editor.newEvent();

    ThreadedEdits run;
    run.loop = describe(s.rig.machine.getSequence(0).notes);
    run.editorList = describe(s.editor.getNotes());
    run.keptBlocks = s.rig.machine.getNumKeptBlocks();
    return run;
}

} // namespace orvane::pianoroll
