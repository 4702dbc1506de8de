/*
 * Builds a demo page that paints a piano roll over a fixed phrase. The constructor fills the
 * machine's first sequence, attaches the editor to that machine, then sets grid, visible rows,
 * time range, selection and play head, so the editor already has notes when it is configured. The
 * editor is not added as a subview: draw() paints its ruler, left column and note surface itself,
 * each with its own origin and clip. The outcome goes once to the log.
 */
#include "tools/gallery/PianoRollSection.h"

#include "engine/MachineAudioProcessor.h"
#include "host/CopyManager.h"
#include "platform/ui/Style.h"
#include "sequencer/pianoroll/MidiMessageSequencer.h"

namespace
{

using orvane::MidiMessage;
using orvane::MidiMessageSequence;
using platform::ui::View;

/** The editor for the page: undo entries go nowhere. */
struct PageEditor final : orvane::MidiMessageSequencer
{
    using MidiMessageSequencer::MidiMessageSequencer;
    void makeUndo(const juce::String&, std::unique_ptr<MidiMessageSequence>,
                  std::unique_ptr<MidiMessageSequence>) override
    {
    }
};

class PianoRollSection final : public View
{
public:
    PianoRollSection(juce::Rectangle<float> area, EventLog eventLog) : View(area), log(std::move(eventLog))
    {
        setBackgroundColour(juce::Colour(30, 30, 29));
        // A phrase of two bars: a rising line over a held bass, each note a little louder.
        auto& notes = machine.getSequence(0).notes;
        // Times share the scale of the sequence length, 3840 for the whole phrase. The last two
        // rows are the bass, which overlaps the line above it: row 48 sounds from 0 to 1800 under
        // the first four notes.
        const struct
        {
            int row, velocity;
            double start, end;
        } phrase[] = { { 60, 70, 0, 420 },      { 64, 80, 480, 900 },    { 67, 90, 960, 1380 },
                       { 72, 110, 1440, 1860 }, { 71, 100, 1920, 2160 }, { 67, 85, 2160, 2400 },
                       { 64, 75, 2400, 2880 },  { 48, 60, 0, 1800 },     { 55, 64, 1920, 3700 } };
        for (const auto& n : phrase)
            notes.addNotePair(MidiMessage(MidiMessage::noteOn(1, n.row, std::uint8_t(n.velocity)), n.start),
                              MidiMessage(MidiMessage::noteOff(1, n.row), n.end));
        // Runs after the last pair is added and before the editor is set up on this machine, so
        // the editor starts from a matched list.
        notes.updateMatchedPairs();
        machine.getSequence(0).length = 3840.0f;

        const auto editorArea = juce::Rectangle<float>(0.0f, 0.0f, area.getWidth(), area.getHeight() - top);
        editor.setupWithAudioProcessor(machine, editorArea);
        // 120 divides the 3840 loop into 32 steps, and each note start in the phrase falls on one
        // of them (2160 is step 18).
        editor.setGridValue(120.0f);
        auto& surface = editor.getSequencer();
        // The phrase spans rows 48 to 72, so this range leaves some empty rows above and below it.
        surface.setRowRangeBegin(44.0f, 80.0f);
        surface.setViewPosition(0.0f, 3840.0f);
        surface.selectViews({ viewAt(960.0f), viewAt(1440.0f), viewAt(1920.0f) });
        surface.setPlayPosition(2600.0f);
        log("piano roll: " + juce::String(int(editor.getNoteEvents().size())) + " notes, 3 selected");
    }

    // Each pass moves the origin first and clips second, because the clip rectangles are given in
    // the moved coordinates. The scoped state undoes both before the next pass; without it the
    // offsets would add up.
    void draw(juce::Graphics& g) override
    {
        constexpr float column = orvane::MidiMessageSequencer::leftColumnWidth;
        constexpr float header = orvane::MidiMessageSequencer::headerHeight;
        const auto& surface = editor.getSequencer();
        {
            const juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(juce::Point<float>(column, top).toInt());
            g.reduceClipRegion(
                juce::Rectangle<float>(0.0f, 0.0f, surface.getBounds().getWidth(), header).toNearestInt());
            editor.getRuler().paint(g);
        }
        {
            const juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(juce::Point<float>(0.0f, top + header).toInt());
            g.reduceClipRegion(juce::Rectangle<float>(0.0f, 0.0f, column, editor.getLeftColumn().getHeight())
                                   .toNearestInt());
            editor.getLeftColumn().paint(g);
        }
        {
            const juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(juce::Point<float>(column, top + header).toInt());
            // The play head reaches up through the ruler, so the clip starts above the surface.
            g.reduceClipRegion(juce::Rectangle<float>(0.0f, -header, surface.getBounds().getWidth(),
                                                      surface.getBounds().getHeight() + header)
                                   .toNearestInt());
            g.setColour(juce::Colour(44, 43, 40));
            g.fillRect(surface.getBounds());
            surface.paint(g);
        }
    }

private:
    // Finds a note's view by its start. Exact float comparison works here because the starts are
    // small whole numbers. Two notes start at 1920 (rows 71 and 55), so the editor's list order
    // decides which is returned; no match gives nullptr.
    orvane::SequencerEventView* viewAt(float start)
    {
        for (auto* e : editor.getNoteEvents())
            if (e->startPosition() == start)
                return e->getView();
        return nullptr;
    }

    // Height kept free above the roll. The constructor subtracts it from the editor's height and
    // draw() adds it to the origins, so both must use the same value.
    static constexpr float top = 63.0f;
    EventLog log;
    orvane::MachineAudioProcessor machine;
    // Declared before the editor, which takes it by reference; members are destroyed in reverse,
    // so the editor goes before both the clipboard and the machine.
    orvane::CopyManager clipboard;
    PageEditor editor{ clipboard };
};

} // namespace

std::unique_ptr<View> makePianoRollSection(juce::Rectangle<float> area, EventLog log)
{
    return std::make_unique<PianoRollSection>(area, std::move(log));
}
