#pragma once

#include "host/HistoryManager.h"
#include "host/HistoryManagerDelegate.h"
#include "host/HostServices.h"
#include "host/SequenceProtocol.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/ViewController.h"
#include "sequencer/pianoroll/MidiMessageSequencer.h"

#include <functional>
#include <memory>
#include <vector>

namespace orvane
{

class MachineViewController;
class PianoRollRulerView;
class RowHeaderView;
class SequencerView;

/** The piano-roll editor as the player meets it: a screen laid over the instrument that edits the current
    loop of one machine panel. It opens with a zoom-in, follows the loop playing with a play head, keeps the
    transport looping while open, takes its grid from the panel's quantize note and hands it back on
    closing, and records every edit in the panel's undo list.

    The open editor is the panel's to keep: done() closes it, and onClosed is told once the screen has
    gone, after which the owner may let it go. Main thread. */
class SequencerViewController : public MidiMessageSequencer,
                                public platform::ui::ViewController,
                                public SequenceProtocol,
                                public SequencerViewLink,
                                public HistoryManagerDelegate,
                                public platform::ui::Popover::Delegate
{
public:
    static constexpr double timerInterval = 0.02;
    static constexpr double showDuration = 0.4;
    static constexpr float hiddenScale = 0.9f;
    /** Where the screen sits below the top of the root view. */
    static constexpr float topOffset = 63.0f;
    static constexpr float defaultGrid = 120.0f;
    static constexpr int wholeNoteTicks = 1920;
    /** The factor that makes a triplet grid: a third, as stored. */
    static constexpr float tripletFactor = 0.33333334f;
    /** The editor opens showing this many bars, or the whole loop when it is shorter. */
    static constexpr float openingBars = 4.0f;
    static constexpr float doneButtonWidth = 72.0f;

    /** The history is the shared one unless one is given. */
    explicit SequencerViewController(CopyManager& clipboard, HistoryManager* history = nullptr);
    ~SequencerViewController() override;

    //==============================================================================
    // Opening and closing
    /** Opens on the panel with piano-key row headers. */
    void editWithKeyboard(MachineViewController& machine, const juce::String& name, int begin, int end,
                          int min, int max);
    /** Opens on the panel with titled rows, titles[0] for row min. */
    void edit(MachineViewController& machine, const juce::String& name, std::vector<juce::String> titles,
              int begin, int end, int min, int max);
    /** Zooms the screen in (from 0.9 and clear) or out; completion runs when it has finished. */
    void show(bool shouldShow, bool animated, std::function<void()> completion);
    /** Closes: gestures in flight are dropped and any held note let go, the grid goes back to the panel and
        looping to what it was. */
    void done() override;
    /** Told when the closed screen has gone; the owner may destroy the editor from here. */
    std::function<void()> onClosed;
    bool isOpen() const { return open; }
    bool isAnimated() const { return animated; }
    void setAnimated(bool shouldAnimate) { animated = shouldAnimate; }

    //==============================================================================
    // From the panel while open
    void sequenceChanged(int index);

    //==============================================================================
    // SequenceProtocol
    void setSequenceQuantizeNote(int note) { setSequenceQuantizeNote(note, false); }
    void setSequenceQuantizeNote(int note, bool triplet) override;
    int sequenceQuantizeNote() const override;
    bool tripletSelected() const override { return mTripletSelected; }
    void setSequenceQuantizeAmount(float) override {}
    float sequenceQuantizeAmount() const override { return 0.0f; }
    void setSequenceOverdub(bool) override {}
    bool isSequenceOverdub() const override { return false; }
    void sequenceCopy() override {}
    void sequenceCut() override {}
    void sequencePaste() override {}
    void sequencePasteToFillLoop() override {}
    bool hasSequenceClipboard() const override { return false; }
    void sequenceClear() override {}
    void sequenceClearPitchForLoop() override {}
    void sequenceClearForTable() override {}
    void quantize(double, double) override {}

    /** The note value of a grid: the whole part of 1920 / grid, 0 for no grid. */
    static int noteValueOfGrid(float grid);

    //==============================================================================
    MachineAudioProcessor* audioProcessorToEdit() const;
    /** Another processor to edit than the panel's (none by default). */
    void setAudioProcessor(MachineAudioProcessor* processor) { audioProcessorOverride = processor; }
    MachineViewController* machineViewController() const { return panel; }

    void makeUndo(const juce::String& name, std::unique_ptr<MidiMessageSequence> previous,
                  std::unique_ptr<MidiMessageSequence> current) override;
    void historyChanged() override {}
    void didSelectHistory() override;

    void timerCallback();
    void updateState();
    void gridPressed();
    /** The whole loop in view. */
    void zoomPressed();
    bool isScaled();
    void didScale() override;
    /** Told when the zoom state may have changed (the transport bar's zoom button shows it). */
    std::function<void()> onScaleChanged;
    /** Makes the grid menu shown by the grid button, given the editor to drive; without one the button does
        nothing. */
    std::function<std::unique_ptr<platform::ui::ViewController>(SequenceProtocol&)> gridMenuFactory;

    bool popoverShouldDismiss(platform::ui::Popover& popover) override;

    //==============================================================================
    const platform::ui::ToolkitTimer* timer() const { return mTimer.get(); }
    bool isLoopingRestore() const { return mLoopingRestore; }
    platform::ui::Label* gridLabel() const { return mGridLabel; }
    platform::ui::Button* gridButton() const { return mGridButton; }
    /** The header's done button, made where no transport bar closes the editor. */
    platform::ui::Button* doneButton() const { return mDoneButton; }
    platform::ui::Popover* gridMenuPopover() const { return mGridMenuPopover.get(); }
    SequencerView* surfaceView() const { return mSurfaceView; }
    RowHeaderView* rowHeaderView() const { return mRowHeaders; }
    PianoRollRulerView* rulerView() const { return mRuler; }

protected:
    void loadView() override;

private:
    void configure();
    void dismissGridMenu(bool animatedly);
    void redraw();

    HistoryManager& history;
    HistoryManager::DelegateAttachment historyAttachment;
    MachineViewController* panel = nullptr;
    MachineAudioProcessor* audioProcessorOverride = nullptr;
    bool mTripletSelected = false;
    bool mLoopingRestore = false;
    bool animated = true;
    bool open = false;
    std::unique_ptr<platform::ui::ToolkitTimer> mTimer;

    std::vector<std::unique_ptr<platform::ui::View>> parts;
    platform::ui::View* mBackground = nullptr;
    platform::ui::View* mTopImage = nullptr;
    platform::ui::View* mLeftImage = nullptr;
    platform::ui::Button* mGridButton = nullptr;
    platform::ui::Label* mGridLabel = nullptr;
    platform::ui::Control::TargetAttachment gridTarget;
    platform::ui::Button* mDoneButton = nullptr;
    platform::ui::Control::TargetAttachment doneTarget;
    SequencerView* mSurfaceView = nullptr;
    RowHeaderView* mRowHeaders = nullptr;
    PianoRollRulerView* mRuler = nullptr;
    std::unique_ptr<platform::ui::ViewController> gridMenu;
    std::unique_ptr<platform::ui::Popover> mGridMenuPopover;
};

} // namespace orvane
