#pragma once

#include "host/MachineClass.h"
#include "host/MachineViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "sequencer/EditPatternMenuController.h"
#include "sequencer/InstrumentPattern.h"
#include "sequencer/InstrumentPatternEditing.h"

#include <memory>
#include <vector>

namespace orvane
{

/** A step-pattern machine: its loops strike trigger notes that choose among its patterns, and its block
    arpeggiator plays them on the machine's own drum kit, heard from its output jack (its input jack passes
    another machine's sound through). The panel shows the pattern playing as a grid of 16 tracks by 16
    columns, with the column the song plays lit, where a tap sets or clears a step, and its PATTERN button
    opens the pattern edit menu on the pattern.

    It owns its processor until the host takes it. Main thread. */
class EditPatternMachineController final : public MachineViewController
{
public:
    static constexpr const char* className = "EditPatternMachineController";
    static constexpr int viewType = 0;
    static constexpr int numPatterns = 16;
    /** Trigger notes sit above the tracks' notes, out of the way of the steps. */
    static constexpr int patternNoteStart = 60;
    /** Session keys. */
    static constexpr const char* patternsKey = "stepPatterns";
    static constexpr const char* intervalKey = "patternInterval";
    static constexpr const char* currentPatternKey = "currentPattern";

    explicit EditPatternMachineController(int bufferSize);
    ~EditPatternMachineController() override;

    /** How the host makes this machine. */
    static MachineClass machineClass();
    std::unique_ptr<MachineAudioProcessor> takeProcessor() { return std::move(ownedProcessor); }

    int machineViewType() const override { return viewType; }
    juce::String machineClassName() const override { return className; }

    InstrumentPattern& pattern() { return *model; }
    /** Opens the pattern edit menu from the PATTERN button, as a tap on it does. */
    void openPatternMenu();
    /** The menu while it is open (or closing), else nullptr. */
    EditPatternMenuController* patternMenu() const { return menu.controller.get(); }
    platform::ui::Popover* patternMenuPopover() const { return menu.popover.get(); }

    /** Sets or clears a step of the current pattern and plays it from then on. */
    void toggleStep(int track, int column);
    bool stepIsOn(int track, int column) const;
    /** The column the song plays now, lit on the grid; -1 while the transport stands. */
    int playingColumn() const { return mPlayingColumn; }

    /** A trigger note the loops play shows its pattern on the grid. */
    void handleMessages(const juce::MidiBuffer& messages) override;
    /** Each block of the song moves the lit column along. */
    void midiClock(int tick) override;
    void didStop() override;

    /** The machine's settings with its patterns (each track's steps as a 16-bit column mask), their
        interval and the pattern playing. */
    juce::var getDict() const override;
    /** A pattern whose stored steps are not 16 whole numbers of 16 bits keeps its steps; an interval other
        than 1 or 2 or a pattern index outside the machine's patterns changes nothing. */
    void setDict(const juce::var& dict) override;

    platform::ui::Button& patternButton() { return mPatternButton; }
    /** Once the view has loaded. */
    platform::ui::View& stepGrid() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    class StepGrid;
    class EditsShown;

    /** The pattern's steps as one column mask per track. */
    std::vector<int> stepMasks(int pattern) const;
    void setStepMasks(int pattern, const std::vector<int>& masks);
    void showPlayingColumn(int column);

    std::unique_ptr<MachineAudioProcessor> ownedProcessor;
    std::unique_ptr<InstrumentPattern> model;
    std::unique_ptr<InstrumentPatternEditing> editing;
    std::unique_ptr<EditsShown> shown;
    EditPatternMenuController::InPopover menu;
    platform::ui::Button mPatternButton{ platform::ui::Button::Type::custom };
    platform::ui::Label mTitle;
    std::unique_ptr<StepGrid> grid;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    int mPlayingColumn = -1;
};

} // namespace orvane
