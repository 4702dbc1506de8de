#pragma once

#include "host/HistoryItem.h"
#include "host/MachineClass.h"
#include "host/MachineViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ToolkitTimer.h"
#include "sequencer/LoopCell.h"
#include "sequencer/LoopCellDelegate.h"
#include "sequencer/NewCell.h"
#include "sessions/SessionNames.h"
#include "ui/controls/KeyboardTextField.h"

#include <array>
#include <memory>
#include <vector>

namespace orvane
{

class HistoryManager;

/** The loop-cell sequencer: a machine panel that arranges the loops of the whole session. Loop i is
    sequence i of every machine processor, the transport's count is the number of loops, and the panel
    shows them as a grid of cells (8 x 7 at most) with the add cell after the last one.

    Adding, cloning, deleting, moving, renaming and resizing a loop acts on every machine processor of the
    root controller and leaves an undo entry bound to this panel's surface position; undo and redo never
    leave entries of their own. In trigger mode a touched cell asks every machine for its sequence, which
    the engines switch to at the transport's trigger option; the cell flashes on each clock until the
    transport reports the switch. The panel's own processor makes no sound.

    Message thread only; the sequence edits are the processors' own operations, which hand their work to
    the block. */
class CellSequenceController : public MachineViewController,
                               public LoopCellDelegate,
                               public KeyboardTextFieldDelegate
{
public:
    static constexpr const char* className = "CellSequenceController";
    static constexpr int viewType = 0;
    static constexpr int cellswide = 8;
    static constexpr int cellshigh = 7;
    static constexpr int maximumCells = cellswide * cellshigh;
    /** A loop's length in whole 4/4 bars. */
    static constexpr int minimumBars = 1;
    static constexpr int maximumBars = 32;
    static constexpr float ticksPerBar = 1920.0f;
    static constexpr double cellAnimationDuration = 0.35;
    static constexpr double settleDuration = 0.1;
    static constexpr double switchDuration = 0.15;
    /** The length buttons repeat after this while held, each time twice as fast, never faster than the
        shortest interval. */
    static constexpr double repeatFirstInterval = 0.3;
    static constexpr double repeatShortestInterval = 0.05;
    /** A dragged cell takes a slot only when its centre comes nearer than this to the slot's. */
    static constexpr float moveSnapDistance = 50.0f;
    /** Where the trigger switch's knob stands, on and off. */
    static constexpr float knobOnY = 15.0f;
    static constexpr float knobOffY = 60.0f;
    static constexpr int nameCharacterLimit = LoopCell::nameCharacterLimit;
    /** The trigger options, as the transport numbers them. */
    static constexpr int triggerInstant = 0, triggerBeat = 1, triggerBar = 2, triggerBlock = 3;
    static constexpr int triggerOptionCount = 4;
    /** Posted by the root controller once a session has loaded. */
    static constexpr const char* sessionLoadedNotification = kOVDidFinishLoadingSession;

    // Session keys.
    static constexpr const char* triggerOptionKey = "triggerOption";
    static constexpr const char* triggerKey = "trigger";
    static constexpr const char* currentSequenceKey = "currentSequence";
    static constexpr const char* cellNamePrefix = "cellName";

    explicit CellSequenceController(int bufferSize);
    ~CellSequenceController() override;

    /** The kind of machine the root controller adds: the panel with its silent processor. */
    static MachineClass machineClass();
    /** Gives up the processor (for the graph); the panel keeps using it. nullptr once given. */
    std::unique_ptr<MachineAudioProcessor> takeProcessor() { return std::move(ownedProcessor); }

    int machineViewType() const override { return viewType; }
    juce::String machineClassName() const override { return className; }
    void removeFromTable() override;

    /** The loop index a session key names, or -1 for a key that is not "cellName" followed by a loop
        index written the way getDict writes it. */
    static int loopIndexForKey(const juce::String& key);
    /** Whole bars of a length in ticks, clamped to 1-32; a length that is no finite number gives the new
        loop's 2 bars. */
    static int barsForTicks(double ticks);

    // Commands --------------------------------------------------------------------------------------------
    /** The add cell: a new loop at the end, with an undo entry. */
    void newCell();
    LoopCell* doCreateCell(bool undoable);
    /** A copy of the selected loop right after it. */
    void cloneCell();
    void doCloneCell(int index, bool undoable);
    /** Deletes the selected loop when more than one is left. */
    void deleteCell();
    void deleteCellAtIndex(int index, bool undoable);
    /** Renames the selected loop in the keyboard entry. */
    void editToggle();
    void triggerToggle();
    /** Selects that option's button and sets the transport's trigger option; other values do nothing. */
    void triggerOptionPressed(int option);
    void changeBarLengthTouchDown(bool increment);
    void changeBarLengthDone();
    void changeBarLengthWithTimer();

    /** A cell's touch-down: it becomes the selected cell, and in trigger mode every machine is asked for
        its sequence. */
    void touchDownCell(LoopCell& cell);

    // LoopCellDelegate
    void cellMoved(LoopCell& cell) override;
    void cellRelease(LoopCell& cell) override;
    void didChangeCellLabel(LoopCell& cell, const juce::String& from, const juce::String& to) override;

    // KeyboardTextFieldDelegate
    void keyboardTextFieldWillDismiss(KeyboardTextField& entry) override;
    void keyboardTextFieldDidFinishDismiss(KeyboardTextField& entry) override;

    // The engine ------------------------------------------------------------------------------------------
    void sequenceChanged(int sequenceIndex) override;
    /** Each clock flashes the queued cell; the base handling is not used. */
    void handleMessages(const juce::MidiBuffer& messages) override;
    /** After a session load: the grid follows the transport's loops and the playing one is selected. */
    void sessionLoaded();

    // Grid --------------------------------------------------------------------------------------------------
    juce::Rectangle<float> frameForCell(int index) const;
    /** nullptr outside the grid. */
    LoopCell* cellAtIndex(int index) const;
    int cellCount() const { return static_cast<int>(cells.size()); }
    LoopCell* selectedCell() const { return mSelectedCell; }
    void setSelectedCell(LoopCell* cell);
    LoopCell* queuedCell() const { return mQueuedCell; }
    bool trigger() const { return mTrigger; }
    int touchedCellIndex() const { return mTouchedCellIndex; }
    void updateButtons();

    /** Clamps to 1-32 and rounds; the cell shows it and loop cell's sequence of every machine gets it. A
        value that is no finite number changes nothing. */
    void setBarLength(float bars, LoopCell& cell);
    void moveCell(LoopCell& cell, int toGrid);
    void updateCellLocation(LoopCell& cell, bool undoable);
    void updateCellLabel(LoopCell& cell, const juce::String& from, const juce::String& to, bool undoable);
    void updateCell(LoopCell& cell, int barLength, bool undoable);

    // Undo and redo ------------------------------------------------------------------------------------
    void undoCellAdd(HistoryItem& entry);
    void redoCellAdd(HistoryItem& entry);
    void undoCellClone(HistoryItem& entry);
    void redoCellClone(HistoryItem& entry);
    void undoCellDelete(HistoryItem& entry);
    void redoCellDelete(HistoryItem& entry);
    void undoCellMove(HistoryItem& entry);
    void redoCellMove(HistoryItem& entry);
    void undoCellLabel(HistoryItem& entry);
    void redoCellLabel(HistoryItem& entry);
    void undoCellLength(HistoryItem& entry);
    void redoCellLength(HistoryItem& entry);
    /** Where entries go: the shared history unless another is given (tests). */
    void setHistoryManager(HistoryManager* history) { mHistory = history; }

    // Session -------------------------------------------------------------------------------------------
    juce::var getDict() const override;
    void setDict(const juce::var& dict) override;

    // Views, for the layout and tests
    // ------------------------------------------------------------------------
    platform::ui::View& cellSequence() { return mCellSequence; }
    NewCell& newCellView() { return mNewCell; }
    platform::ui::Button& addButton() { return mAddButton; }
    platform::ui::Button& duplicateButton() { return mDuplicateButton; }
    platform::ui::Button& deleteButton() { return mDeleteButton; }
    platform::ui::Button& editButton() { return mEditButton; }
    platform::ui::Button& triggerButton() { return mTriggerButton; }
    platform::ui::ImageView& triggerSwitchImage() { return mTriggerSwitchImage; }
    platform::ui::Label& currentCellLbl() { return mCurrentCellLbl; }
    platform::ui::Button& triggerOptionButton(int option)
    {
        return *mOptionButtons[static_cast<size_t>(option)];
    }
    platform::ui::Button& decrementBarLengthButton() { return mDecrementButton; }
    platform::ui::Button& incrementBarLengthButton() { return mIncrementButton; }
    KeyboardTextField* nameEntry() const { return mNameEntry.get(); }
    bool isLengthRepeatRunning() const { return mTapHoldTimer.isRunning(); }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    Transport* clock() const;
    std::vector<MachineAudioProcessor*> allProcessors() const;
    /** Asks every machine for the sequence, stamped once so all switch at the same boundary. */
    void requestSequence(int index);
    LoopCell& addCell();
    LoopCell& addCellAtIndex(int index);
    std::unique_ptr<LoopCell> makeCell(int index);
    void removeCellFromGrid(LoopCell& cell);
    void renumberCells(const LoopCell* except, bool animated);
    void rebuildCells();
    void setToggleSwitch(bool on, bool animated);
    void record(const juce::String& name, const juce::var& info, HistoryAction undo, HistoryAction redo);
    HistoryManager& history() const;
    void debugInfo() const;

    std::unique_ptr<MachineAudioProcessor> ownedProcessor; // until the graph takes it

    platform::ui::Button mAddButton, mDuplicateButton, mDeleteButton, mEditButton;
    platform::ui::View mCellSequence;
    platform::ui::Button mTriggerButton;
    platform::ui::ImageView mTriggerSwitchImage;
    platform::ui::Label mCurrentCellLbl, mTriggerLabel, mLengthTitle;
    std::array<std::unique_ptr<platform::ui::Button>, triggerOptionCount> mOptionButtons;
    platform::ui::Button mDecrementButton, mIncrementButton;
    std::vector<platform::ui::Control::TargetAttachment> buttonTargets;

    platform::ui::ToolkitTimer mTapHoldTimer{ [this] { changeBarLengthWithTimer(); } };
    double mRepeatInterval = repeatFirstInterval;
    bool mIsIncrement = false;
    bool mTrigger = true;
    LoopCell* mQueuedCell = nullptr;
    NewCell mNewCell;
    /** In loop order; a cell's grid index is its place here. */
    std::vector<std::unique_ptr<LoopCell>> cells;
    /** Deleted cells shrinking away, until their animation ends. */
    std::vector<std::unique_ptr<LoopCell>> leavingCells;
    std::vector<platform::ui::Control::TargetAttachment> cellTargets;
    LoopCell* mSelectedCell = nullptr;
    int mTouchedCellIndex = 0;
    int mSelectedBarLength = LoopCell::newCellBars;
    LoopCell* mEditingCell = nullptr;
    std::unique_ptr<KeyboardTextField> mNameEntry;
    int cellwidth = 0, cellheight = 0;
    /** Names of a loaded session, applied to the cells the grid has once the session is in. */
    juce::StringArray storedNames;

    HistoryManager* mHistory = nullptr;
    platform::ui::NotificationCenter::Observation sessionObservation;

    JUCE_DECLARE_NON_COPYABLE(CellSequenceController)
};

} // namespace orvane
