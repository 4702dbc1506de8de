/*
 * Drives a grid of loop cells in which the cell at place i stands for sequence i in every
 * machine's processor. Adding, cloning, deleting, moving and resizing a loop therefore change the
 * cell list and the processors together, and where the number of loops changes the transport is
 * told the new count. A touch on a cell either asks the processors for that sequence or merely
 * selects the cell; sequenceChanged later marks the one that plays. Undoable commands push a
 * record of indices and old values, and the undo and redo handlers replay the same helpers with
 * undoable false, so that replaying adds no new history. Session data may arrive before the cells
 * exist, so loop names wait in storedNames until rebuildCells makes the grid from the transport's
 * count.
 */
#include "sequencer/CellSequenceController.h"

#include "engine/EngineMessage.h"
#include "engine/Transport.h"
#include "host/HistoryItem.h"
#include "host/HistoryManager.h"
#include "host/HostRoot.h"
#include "host/OVMachineView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using Rect = juce::Rectangle<float>;

namespace
{

// The panel's layout, in its 1004 x 688 points.
const Rect addFrame{ 20.0f, 24.0f, 90.0f, 44.0f };
const Rect duplicateFrame{ 118.0f, 24.0f, 90.0f, 44.0f };
const Rect deleteFrame{ 216.0f, 24.0f, 90.0f, 44.0f };
const Rect editFrame{ 314.0f, 24.0f, 90.0f, 44.0f };
const Rect currentCellFrame{ 430.0f, 14.0f, 150.0f, 36.0f };
const Rect lengthTitleFrame{ 430.0f, 52.0f, 150.0f, 14.0f };
const Rect decrementFrame{ 430.0f, 68.0f, 70.0f, 36.0f };
const Rect incrementFrame{ 510.0f, 68.0f, 70.0f, 36.0f };
const Rect triggerSwitchFrame{ 610.0f, 10.0f, 44.0f, 96.0f };
const Rect triggerLabelFrame{ 660.0f, 14.0f, 120.0f, 16.0f };
constexpr float knobWidth = 44.0f, knobHeight = 30.0f;
// The option buttons stand in one row, each 82 points right of the one before: option 3 starts at
// 660 + 3 * 82 = 906 and ends at 986, inside the panel's 1004.
constexpr float optionTop = 40.0f, optionLeft = 660.0f, optionWidth = 80.0f, optionGap = 2.0f;
constexpr float optionHeight = 44.0f;
const Rect gridFrame{ 10.0f, 116.0f, 984.0f, 564.0f };
// Near zero but not zero: a transform scaled by zero has no inverse.
constexpr float hiddenScale = 0.0001f;

// Indexed by the option number that also goes to the transport and into the session, so the order
// here must follow those numbers and not just the look of the row.
const char* const optionTitles[] = { "NOW", "BEAT", "BAR", "LOOP" };
constexpr const char* buttonFace = "btn-transparent-led-small.png";
constexpr const char* litButtonFace = "btn-transparent-led-small-activepress.png";

juce::Image picture(const char* name)
{
    return platform::ui::ImageLibrary::shared().image(name);
}

/** A finite number stored under the key; strings, arrays and the rest are not numbers here. */
bool numberFrom(const juce::var& dict, const juce::Identifier& key, double& out)
{
    // Booleans count as numbers because getDict stores the trigger switch as one; true reads as
    // 1.0. A missing key, or a dict that is no object, gives a void value and is refused here.
    const auto& value = dict[key];
    if (!(value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return false;
    const auto number = static_cast<double>(value);
    // Infinity and NaN stop here, so callers can compare and limit the result. On any refusal out
    // keeps its old value, which lets a caller set its default beforehand.
    if (!std::isfinite(number))
        return false;
    out = number;
    return true;
}

/** A whole number in [low, high] stored under the key. */
bool indexFrom(const juce::var& dict, const juce::Identifier& key, int low, int high, int& out)
{
    // The range is checked while the value is still a double, since casting one that does not fit
    // an int is undefined. With the range 0 to 5, 3.0 gives 3, while 3.5 and 6.0 are refused. When
    // high is below low, as with cellCount() - 1 on an empty grid, nothing passes.
    double number = 0.0;
    if (!numberFrom(dict, key, number) || number < low || number > high || number != std::floor(number))
        return false;
    out = static_cast<int>(number);
    return true;
}

void setUpButton(Button& button, const juce::String& title)
{
    button.setTitle(title);
    button.setTitleColour(platform::ui::Style::text);
    button.setTitleColour(LoopCell::unselectedTextColour.brighter(0.4f), Control::selected);
    button.setFont(platform::ui::Fonts::boldSystem(13.0f));
    button.setBackgroundImage(picture(buttonFace));
    button.setBackgroundImage(picture(litButtonFace), Control::highlighted);
}

} // namespace

// The panel makes its own processor and hands the base class a plain pointer to it. Ownership can
// leave later through takeProcessor, as machineClass does.
CellSequenceController::CellSequenceController(int bufferSize)
    : MachineViewController(bufferSize), ownedProcessor(std::make_unique<MachineAudioProcessor>())
{
    setAudioProcessor(ownedProcessor.get());
}

CellSequenceController::~CellSequenceController()
{
    // The observer, the timer and the name entry can all call back into this object, so each is
    // cut off before the members go.
    sessionObservation = {};
    mTapHoldTimer.stop();
    if (mNameEntry != nullptr)
        mNameEntry->setDelegate(nullptr);
    removeFromTable();
}

void CellSequenceController::removeFromTable()
{
    // A length button may still be held when the panel leaves the table; its repeat must not go on
    // changing the loop.
    mTapHoldTimer.stop();
    MachineViewController::removeFromTable();
}

MachineClass CellSequenceController::machineClass()
{
    return { className, [](int bufferSize)
             {
                 // The processor is taken out before the panel is moved into the parts, because
                 // the local pointer is null after the move.
                 auto panel = std::make_unique<CellSequenceController>(bufferSize);
                 auto processor = panel->takeProcessor();
                 return MachineClass::Parts{ std::move(panel), std::move(processor) };
             } };
}

// Turns a session key into a loop index, or -1 when the key is not a loop name. With the prefix
// removed, "7" gives 7, while "07", "+7" and "7a" give -1.
int CellSequenceController::loopIndexForKey(const juce::String& key)
{
    if (!key.startsWith(cellNamePrefix))
        return -1;
    // Only the form getDict writes: no sign, no spaces, no leading zeros, no trailing text.
    const auto digits = key.substring(juce::String(cellNamePrefix).length());
    // At most two digits reach getIntValue, so the number is 99 at most and cannot overflow;
    // numSequences sets the real limit below.
    if (digits.isEmpty() || digits.length() > 2 || !digits.containsOnly("0123456789"))
        return -1;
    const int index = digits.getIntValue();
    // Writing the number back and comparing catches a leading zero: "07" parses to 7, which prints
    // as "7".
    if (juce::String(index) != digits || index >= numSequences)
        return -1;
    return index;
}

// Whole bars contained in a tick length, held between minimumBars and maximumBars: two and a half
// bars count as 2. A length that is not finite gives the length of a new cell.
int CellSequenceController::barsForTicks(double ticks)
{
    if (!std::isfinite(ticks))
        return LoopCell::newCellBars;
    // Floor and limits are applied as doubles, so a huge stored length is cut down before the cast
    // to int.
    const double bars = std::floor(ticks / static_cast<double>(ticksPerBar));
    return static_cast<int>(
        juce::jlimit(static_cast<double>(minimumBars), static_cast<double>(maximumBars), bars));
}

//==============================================================================
// Machines

Transport* CellSequenceController::clock() const
{
    // The panel's own transport comes first and the host's is the fallback. With neither the
    // result is null, so callers test it and carry on with the grid alone.
    if (auto* own = transport())
        return own;
    return orvane() != nullptr ? orvane()->transport() : nullptr;
}

std::vector<MachineAudioProcessor*> CellSequenceController::allProcessors() const
{
    // With a host, a loop command reaches the processors of all its machines; without one, just
    // this panel's own, or none if it has no processor. Callers loop over the result and need no
    // special case for an empty list.
    if (auto* root = orvane())
        return root->machineAudioProcessors();
    std::vector<MachineAudioProcessor*> own;
    if (auto* processor = audioProcessor())
        own.push_back(processor);
    return own;
}

// Asks for a sequence but marks nothing as playing; that happens in sequenceChanged. The message
// is stamped once, outside the loop, so every processor gets the same stamp.
void CellSequenceController::requestSequence(int index)
{
    const auto request = EngineMessage::stamped(EngineMessage::sequencePosition(index));
    for (auto* processor : allProcessors())
        processor->postMessageToEngine(request);
}

HistoryManager& CellSequenceController::history() const
{
    // A history set on the panel wins over the shared one.
    return mHistory != nullptr ? *mHistory : HistoryManager::sharedHistoryManager();
}

// Pushes one history entry whose info is what the undo and redo handlers get back through
// userInfo. The property names written by the commands must therefore match those the handlers
// read.
void CellSequenceController::record(const juce::String& name, const juce::var& info, HistoryAction undo,
                                    HistoryAction redo)
{
    auto entry = HistoryItem::itemWithName(name, *this, undo, redo, true);
    entry->setUserInfo(info);
    history().pushHistoryItem(std::move(entry));
}

void CellSequenceController::debugInfo() const
{
    for (auto* processor : allProcessors())
        std::cerr << processor->currentSequence.load() << " ";
    std::cerr << std::endl;
}

//==============================================================================
// View

void CellSequenceController::loadView()
{
    setView(std::make_unique<OVMachineView>());
}

// Builds the panel in an order that matters: the grid's frame gives the cell size, the cell size
// gives every cell's frame, and only then can rebuildCells place cells.
void CellSequenceController::viewDidLoad()
{
    auto* machine = machineView();
    auto& panelView = view();
    if (machine != nullptr)
    {
        machine->setController(this);
        machine->setType(viewType);
    }
    panelView.setBackgroundColour(platform::ui::Style::panel);
    panelView.setCornerRadius(platform::ui::Style::mediumRadius);
    mTrigger = true;

    // The three arrays run in parallel: entry i of commands, titles and names describes the same
    // button. A new button needs an entry in each, at the same place.
    const std::pair<Button*, Rect> commands[] = { { &mAddButton, addFrame },
                                                  { &mDuplicateButton, duplicateFrame },
                                                  { &mDeleteButton, deleteFrame },
                                                  { &mEditButton, editFrame },
                                                  { &mDecrementButton, decrementFrame },
                                                  { &mIncrementButton, incrementFrame } };
    const char* const titles[] = { "ADD", "CLONE", "DELETE", "RENAME", "-", "+" };
    // What touch scripts find the buttons by.
    const char* const names[] = { "cells-add",    "cells-clone",   "cells-delete",
                                  "cells-rename", "cells-shorter", "cells-longer" };
    for (size_t i = 0; i < std::size(commands); ++i)
    {
        const auto& [button, frame] = commands[i];
        button->setFrame(frame);
        setUpButton(*button, titles[i]);
        button->setComponentID(names[i]);
        panelView.addSubview(*button);
    }
    // Wires a control to an action without arguments. What addTarget returns is kept in
    // buttonTargets, apart from the cells' own targets, which rebuildCells clears.
    auto on = [this](Control& control, Control::Events events, std::function<void()> action)
    {
        buttonTargets.push_back(
            control.addTarget([action = std::move(action)](Control&, Control::Event) { action(); }, events));
    };
    on(mAddButton, Control::touchUpInside, [this] { newCell(); });
    on(mDuplicateButton, Control::touchUpInside, [this] { cloneCell(); });
    on(mDeleteButton, Control::touchUpInside, [this] { deleteCell(); });
    on(mEditButton, Control::touchUpInside, [this] { editToggle(); });
    // The length buttons act on touch down, so that holding one can repeat. Every way the touch
    // can end, inside, outside or cancelled, goes to changeBarLengthDone; without one of them the
    // repeat would run on and the new length would never reach the processors.
    on(mDecrementButton, Control::touchDown, [this] { changeBarLengthTouchDown(false); });
    on(mIncrementButton, Control::touchDown, [this] { changeBarLengthTouchDown(true); });
    for (auto* lengthButton : { &mDecrementButton, &mIncrementButton })
        on(*lengthButton, Control::touchUpInside | Control::touchUpOutside | Control::touchCancel,
           [this] { changeBarLengthDone(); });

    mCurrentCellLbl.setFrame(currentCellFrame);
    mCurrentCellLbl.setFont(platform::ui::Fonts::named("DSEG7Classic-Regular", 24.0f));
    mCurrentCellLbl.setTextColour(LoopCell::unselectedTextColour.brighter(0.5f));
    mCurrentCellLbl.setBackgroundColour(platform::ui::Style::ledBezel);
    mCurrentCellLbl.setCornerRadius(platform::ui::Style::smallRadius);
    mCurrentCellLbl.setAlignment(platform::ui::TextAlignment::centre);
    panelView.addSubview(mCurrentCellLbl);
    mLengthTitle.setFrame(lengthTitleFrame);
    mLengthTitle.setText("LENGTH");
    mLengthTitle.setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::captionSize));
    mLengthTitle.setTextColour(platform::ui::Style::dimText);
    mLengthTitle.setAlignment(platform::ui::TextAlignment::centre);
    panelView.addSubview(mLengthTitle);

    mTriggerButton.setFrame(triggerSwitchFrame);
    mTriggerButton.setBackgroundImage(picture("cells-trigger-switch.png"));
    panelView.addSubview(mTriggerButton);
    on(mTriggerButton, Control::touchUpInside, [this] { triggerToggle(); });
    mTriggerSwitchImage.setImage(picture("cells-trigger-knob.png"));
    mTriggerSwitchImage.setFrame({ triggerSwitchFrame.getX(), knobOnY, knobWidth, knobHeight });
    // The knob lies over the switch button, so it must let touches through to it.
    mTriggerSwitchImage.setUserInteractionEnabled(false);
    panelView.addSubview(mTriggerSwitchImage);
    mTriggerLabel.setFrame(triggerLabelFrame);
    mTriggerLabel.setText("TRIGGER");
    mTriggerLabel.setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::captionSize));
    mTriggerLabel.setTextColour(platform::ui::Style::dimText);
    panelView.addSubview(mTriggerLabel);

    for (int option = 0; option < triggerOptionCount; ++option)
    {
        auto& button = mOptionButtons[static_cast<size_t>(option)];
        button = std::make_unique<Button>();
        button->setFrame({ optionLeft + static_cast<float>(option) * (optionWidth + optionGap), optionTop,
                           optionWidth, optionHeight });
        setUpButton(*button, optionTitles[option]);
        // The lit face is set for selected and for selected while pressed, so the chosen option
        // does not go dark under the finger.
        button->setBackgroundImage(picture(litButtonFace), Control::selected);
        button->setBackgroundImage(picture(litButtonFace), Control::highlighted | Control::selected);
        panelView.addSubview(*button);
        on(*button, Control::touchUpInside, [this, option] { triggerOptionPressed(option); });
    }

    mCellSequence.setFrame(gridFrame);
    mCellSequence.setBackgroundColour(juce::Colours::transparentBlack);
    panelView.addSubview(mCellSequence);
    // Cell sizes are cut to whole points, and any remainder is left over at the right and bottom
    // of the grid. frameForCell multiplies by these, so they must be set before any cell is
    // placed.
    cellwidth = static_cast<int>(mCellSequence.bounds().getWidth() / static_cast<float>(cellswide));
    cellheight = static_cast<int>(mCellSequence.bounds().getHeight() / static_cast<float>(cellshigh));

    // The tile for a new loop starts in slot 0; updateButtons, called at the end of rebuildCells,
    // moves it behind the last cell.
    mNewCell.setFrame(frameForCell(0));
    mCellSequence.addSubview(mNewCell);
    on(mNewCell, Control::touchDown, [this] { newCell(); });

    mSelectedCell = nullptr;
    rebuildCells();

    // The switch shows off until first used, wherever its knob stands.
    mTriggerButton.setSelected(false);
    triggerOptionPressed(triggerInstant);
    updateButtons();
    // Listens for the session-loaded notification of this panel's own host. The callback holds
    // this, which is why the destructor drops the observation first.
    sessionObservation = platform::ui::NotificationCenter::defaultCenter().addObserver(
        sessionLoadedNotification, orvane(), [this](const platform::ui::Notification&) { sessionLoaded(); });
    MachineViewController::viewDidLoad();
}

// Slots fill row by row from the top left: index cellswide - 1 ends the first row and index
// cellswide starts the second at column 0.
juce::Rectangle<float> CellSequenceController::frameForCell(int index) const
{
    const int column = index % cellswide;
    const int row = index / cellswide;
    return { static_cast<float>(column * cellwidth), static_cast<float>(row * cellheight),
             static_cast<float>(cellwidth), static_cast<float>(cellheight) };
}

// Null for an index outside the grid. The pointer is good only until that cell is deleted or the
// grid is rebuilt.
LoopCell* CellSequenceController::cellAtIndex(int index) const
{
    if (index < 0 || index >= cellCount())
        return nullptr;
    return cells[static_cast<size_t>(index)].get();
}

// Records which cell the commands act on and shows its position. It does not change the cell's
// highlight; callers set that themselves with setSelected. Null blanks the display.
void CellSequenceController::setSelectedCell(LoopCell* cell)
{
    mSelectedCell = cell;
    mCurrentCellLbl.setText(cell != nullptr ? LoopCell::positionText(cell->gridIndex()) : juce::String());
}

// Must follow each change in the number of cells. The new-loop tile moves to the first free slot,
// and at maximumCells it is hidden and disabled along with ADD and CLONE; DELETE needs at least
// two cells.
void CellSequenceController::updateButtons()
{
    mNewCell.setFrame(frameForCell(cellCount()));
    mDeleteButton.setEnabled(cellCount() > 1);
    const bool room = cellCount() < maximumCells;
    mNewCell.setHidden(!room);
    mNewCell.setEnabled(room);
    mAddButton.setEnabled(room);
    mDuplicateButton.setEnabled(room);
}

// Makes a cell, hooks it up and shows it in the grid, but does not put it in cells. The caller
// must store the result there at the place that matches index.
std::unique_ptr<LoopCell> CellSequenceController::makeCell(int index)
{
    auto cell = std::make_unique<LoopCell>(frameForCell(index));
    cell->setDelegate(this);
    cell->setGridIndex(index);
    // The cast holds because this target is attached to nothing but the LoopCell made above.
    cellTargets.push_back(cell->addTarget([this](Control& control, Control::Event)
                                          { touchDownCell(static_cast<LoopCell&>(control)); },
                                          Control::touchDown));
    mCellSequence.addSubview(*cell);
    return cell;
}

// Appends a cell that grows in from almost nothing. It does not check for room; doCreateCell does
// so before calling it.
LoopCell& CellSequenceController::addCell()
{
    // cellCount() is read before the list grows, so the new cell gets the next free index: 4 when
    // there are cells 0 to 3.
    cells.push_back(makeCell(cellCount()));
    auto& cell = *cells.back();
    cell.setTransform(juce::AffineTransform::scale(hiddenScale));
    platform::ui::View::animate(cellAnimationDuration,
                                [this, &cell]
                                {
                                    cell.setTransform({});
                                    updateButtons();
                                });
    return cell;
}

// Inserts a cell and moves the later ones up by one. With five cells, inserting at 3 makes the old
// 3 and 4 into 4 and 5.
LoopCell& CellSequenceController::addCellAtIndex(int index)
{
    // An index equal to the count is allowed and appends.
    index = juce::jlimit(0, cellCount(), index);
    auto made = makeCell(index);
    auto& cell = *made;
    cells.insert(cells.begin() + index, std::move(made));
    cell.setTransform(juce::AffineTransform::scale(hiddenScale));
    platform::ui::View::animate(cellAnimationDuration,
                                [this, &cell]
                                {
                                    cell.setTransform({});
                                    // The new cell was already made at its own slot, so only the
                                    // others need a new frame.
                                    renumberCells(&cell, true);
                                });
    return cell;
}

// Brings each cell's index back in line with its place in the list. Frames change only when
// animated is true, and never for except, which is a cell just inserted or one that must stay
// under the finger. Call it inside an animate block if the frames should glide.
void CellSequenceController::renumberCells(const LoopCell* except, bool animated)
{
    for (int i = 0; i < cellCount(); ++i)
    {
        auto& cell = *cells[static_cast<size_t>(i)];
        cell.setGridIndex(i);
        if (&cell != except && animated)
            cell.setFrame(frameForCell(i));
    }
}

// Throws the grid away and makes it again from the transport's loop count, lengths and names. Used
// when the view loads and after a session has loaded.
void CellSequenceController::rebuildCells()
{
    auto* t = clock();
    // Between 1 and maximumCells whatever the transport says, and 1 without a transport, so there
    // is always a cell to mark as playing below.
    const int wanted = juce::jlimit(1, maximumCells, t != nullptr ? t->getNumSequences() : 1);
    juce::StringArray names;
    // The names live in the cells, so they are copied out before the cells are destroyed.
    for (const auto& cell : cells)
        names.add(cell->name());
    for (const auto& cell : cells)
        cell->removeFromSuperview();
    cells.clear();
    cellTargets.clear();
    // These three point into the list just cleared and would dangle.
    mQueuedCell = nullptr;
    mEditingCell = nullptr;
    mSelectedCell = nullptr;

    for (int i = 0; i < wanted; ++i)
    {
        cells.push_back(makeCell(i));
        auto& cell = *cells.back();
        // The old name at this place comes first and a name waiting from the session then replaces
        // it; a blank waiting name replaces nothing.
        if (i < names.size())
            cell.setName(names[i]);
        if (i < storedNames.size() && storedNames[i].isNotEmpty())
            cell.setName(storedNames[i]);
        const double ticks = t != nullptr ? static_cast<double>(t->getSequence(i).length)
                                          : static_cast<double>(LoopCell::newCellBars * ticksPerBar);
        // The cell shows whole bars. A stored length within the limits but between bars, such as
        // 2.5 shown as 2, stays as it is in the processors. The test below is written as a negated
        // range so that NaN, which fails every comparison, is also rewritten.
        const int bars = barsForTicks(ticks);
        cell.setLength(bars);
        // A length the grid cannot show is brought into its range on every machine.
        if (!(ticks >= minimumBars * ticksPerBar && ticks <= maximumBars * ticksPerBar))
            setBarLength(static_cast<float>(bars), cell);
    }
    // The session's names are used once; kept, they would overwrite later renames at the next
    // rebuild.
    storedNames.clear();
    // The transport hears back only if its count had to be limited, for instance 0 raised to 1.
    if (t != nullptr && t->getNumSequences() != wanted)
        t->setNumSequences(wanted);

    // An index without a cell falls back to 0 for display; the processor's own value is not
    // changed.
    int current = audioProcessor() != nullptr ? audioProcessor()->currentSequence.load() : 0;
    if (current < 0 || current >= cellCount())
        current = 0;
    auto& playingCell = *cells[static_cast<size_t>(current)];
    playingCell.setPlaying(true);
    playingCell.setSelected(true);
    setSelectedCell(&playingCell);
    updateButtons();
}

//==============================================================================
// Commands

void CellSequenceController::newCell()
{
    // Null at the most cells a sequence holds: no cell is added.
    (void)doCreateCell(true);
}

// Appends a loop in the grid, the transport and the processors, and returns its cell, or null when
// the grid is full. Redo of an add and undo of a delete call it with undoable false.
LoopCell* CellSequenceController::doCreateCell(bool undoable)
{
    if (cellCount() >= maximumCells)
        return nullptr;
    auto& cell = addCell();
    // Counted after the cell was added, so the new loop's index is count - 1. The first loop has
    // none before it to copy controls from.
    const int count = cellCount();
    if (auto* t = clock())
        t->setNumSequences(count);
    // The new loop starts with the controller settings of the loop before it.
    if (count > 1)
        for (auto* processor : allProcessors())
            processor->copyPreviousSequenceControls(count - 1);
    updateButtons();
    if (undoable)
    {
        juce::var info(new juce::DynamicObject());
        // undoCellAdd deletes whatever cell stands at this index.
        info.getDynamicObject()->setProperty("index", cell.gridIndex());
        record("Add Loop", info, machineHistoryAction<&CellSequenceController::undoCellAdd>,
               machineHistoryAction<&CellSequenceController::redoCellAdd>);
    }
    return &cell;
}

void CellSequenceController::cloneCell()
{
    if (mSelectedCell != nullptr)
        doCloneCell(mSelectedCell->gridIndex(), true);
}

// Puts a copy of the loop directly after it: cloning 2 gives a new cell 3. An index without a
// cell, or a full grid, changes nothing.
void CellSequenceController::doCloneCell(int index, bool undoable)
{
    auto* source = cellAtIndex(index);
    if (source == nullptr || cellCount() >= maximumCells)
        return;
    const int length = source->length();
    const auto name = source->name();
    auto& copy = addCellAtIndex(index + 1);
    copy.setLength(length);
    copy.setName(name);
    // The processors are given the source's index, whereas the grid's insert was given the place
    // after it. Only the cell's length and name are set here; the sequences themselves are left to
    // insertSequence.
    for (auto* processor : allProcessors())
        processor->insertSequence(index);
    if (auto* t = clock())
        t->setNumSequences(cellCount());
    updateButtons();
    if (undoable)
    {
        // Undo deletes the copy at "index"; redo clones "from_index" again and so finds the copy's
        // place anew.
        juce::var info(new juce::DynamicObject());
        info.getDynamicObject()->setProperty("from_index", index);
        info.getDynamicObject()->setProperty("index", copy.gridIndex());
        record("Clone Loop", info, machineHistoryAction<&CellSequenceController::undoCellClone>,
               machineHistoryAction<&CellSequenceController::redoCellClone>);
    }
}

void CellSequenceController::deleteCell()
{
    if (cellCount() > 1 && mSelectedCell != nullptr)
        deleteCellAtIndex(mSelectedCell->gridIndex(), true);
}

// Removes a loop from the processors, the grid and the transport's count, in that order. The cell
// is read for the history entry before it leaves the grid.
void CellSequenceController::deleteCellAtIndex(int index, bool undoable)
{
    auto* cell = cellAtIndex(index);
    // The grid always keeps one loop.
    if (cell == nullptr || cellCount() <= 1)
        return;

    // The loop's data in every machine is gathered first, because the next loop clears it and undo
    // would have nothing to put back. A redo passes undoable false and takes no snapshot, since
    // its entry still holds the first one.
    juce::Array<juce::var> snapshot;
    if (undoable)
        if (auto* root = orvane())
            for (const auto& panel : root->machines())
            {
                if (panel->audioProcessor() == nullptr)
                    continue;
                juce::var entry(new juce::DynamicObject());
                // The surface position is how undoCellDelete finds the machine again, so no
                // pointer to a panel is kept in the history.
                entry.getDynamicObject()->setProperty("surface_position", panel->surfacePosition());
                entry.getDynamicObject()->setProperty("sequence", panel->getDataForSequence(index));
                snapshot.add(entry);
            }

    // The loop's notes go and the emptied sequence moves to the end of the loops in use.
    const int count = cellCount();
    // After the move the emptied sequence is at count - 1, which is why its controls are reset
    // there and not at index. Deleting 1 of four: sequence 1 is cleared and sent to 3, the old 2
    // and 3 become 1 and 2, and the count then drops to 3, leaving the empty one outside the loops
    // in use.
    for (auto* processor : allProcessors())
    {
        processor->clearSequenceNotes(index);
        processor->moveSequence(index, count - 1);
        processor->resetSequenceControls(count - 1);
    }
    if (undoable)
    {
        juce::var info(new juce::DynamicObject());
        auto* fields = info.getDynamicObject();
        fields->setProperty("label", cell->name());
        fields->setProperty("length", cell->length());
        fields->setProperty("index", index);
        fields->setProperty("sequences", snapshot);
        record("Delete Loop", info, machineHistoryAction<&CellSequenceController::undoCellDelete>,
               machineHistoryAction<&CellSequenceController::redoCellDelete>);
    }
    removeCellFromGrid(*cell);
    if (auto* t = clock())
        t->setNumSequences(cellCount());
    updateButtons();
}

// Takes the cell out of the list at once but keeps it alive while it shrinks away, and hands its
// selected and playing roles to a neighbour. The processors' sequences must already have been
// moved.
void CellSequenceController::removeCellFromGrid(LoopCell& cell)
{
    // Read now, because the pointers are cleared and the other cells renumbered further down.
    const bool wasPlaying = cell.playing();
    const bool wasSelected = cell.isSelected() || mSelectedCell == &cell;
    const int removedIndex = cell.gridIndex();
    auto found =
        std::find_if(cells.begin(), cells.end(), [&cell](const auto& c) { return c.get() == &cell; });
    if (found == cells.end())
        return;
    // Ownership moves to leavingCells, so the reference used by the animation stays valid until
    // the completion drops the cell.
    leavingCells.push_back(std::move(*found));
    cells.erase(found);
    if (mQueuedCell == &cell)
        mQueuedCell = nullptr;
    if (mEditingCell == &cell)
        mEditingCell = nullptr;
    if (mSelectedCell == &cell)
        mSelectedCell = nullptr;

    juce::Component::SafePointer<LoopCell> leaving(&cell);
    platform::ui::ViewController::WeakRef self(this);
    platform::ui::View::animate(
        cellAnimationDuration,
        [this, &cell, wasPlaying, wasSelected, removedIndex]
        {
            // Renumbering comes first: the neighbour's gridIndex is sent to the engine below and
            // must be its new one. The neighbour is the loop that slid into the gap, or the new
            // last one: removing 1 of four gives 1, removing 3 gives min(3, 2) = 2.
            renumberCells(nullptr, true);
            LoopCell* neighbour = cellAtIndex(juce::jmin(removedIndex, cellCount() - 1));
            if (neighbour != nullptr && wasSelected)
            {
                neighbour->setSelected(true);
                setSelectedCell(neighbour);
            }
            if (neighbour != nullptr && wasPlaying)
            {
                // The loop that was playing is gone, so its neighbour is queued and requested,
                // just as if it had been touched.
                neighbour->setQueued(true);
                mQueuedCell = neighbour;
                requestSequence(neighbour->gridIndex());
            }
            cell.setTransform(juce::AffineTransform::scale(hiddenScale));
            updateButtons();
        },
        [self, leaving](bool)
        {
            // The panel may have gone meanwhile, and the cell with it.
            auto* panel = dynamic_cast<CellSequenceController*>(self.get());
            if (panel == nullptr || leaving == nullptr)
                return;
            // Erasing the entry destroys the cell, whose animation is over.
            auto& list = panel->leavingCells;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&leaving](const auto& c)
                                      { return c.get() == leaving.getComponent(); }),
                       list.end());
        });
}

// Changes the grid only; callers move the processors' sequences themselves. The moved cell keeps
// its frame, so that it stays under the finger, and updateCellLocation later settles it in its
// slot.
void CellSequenceController::moveCell(LoopCell& cell, int toGrid)
{
    toGrid = juce::jlimit(0, cellCount() - 1, toGrid);
    auto found =
        std::find_if(cells.begin(), cells.end(), [&cell](const auto& c) { return c.get() == &cell; });
    if (found == cells.end())
        return;
    auto owned = std::move(*found);
    // The cell is taken out before it is put back, so toGrid is its final place: moving B to 3 in
    // A B C D E gives A C D B E.
    cells.erase(found);
    cells.insert(cells.begin() + toGrid, std::move(owned));
    // The indices must be right at once, since a drag may ask for gridIndex again before the slide
    // is over; the frames follow in the animation.
    renumberCells(nullptr, false);
    platform::ui::View::animate(cellAnimationDuration, [this, &cell] { renumberCells(&cell, true); });
}

// With the trigger on, a touch queues the cell and asks the engine for its sequence. With it off,
// the touch only selects the cell for editing and playback is left alone.
void CellSequenceController::touchDownCell(LoopCell& cell)
{
    // The start of a possible drag; updateCellLocation compares it with the index at release.
    mTouchedCellIndex = cell.gridIndex();
    if (mTrigger)
    {
        for (const auto& each : cells)
            if (each.get() != &cell)
                each->setQueued(false);
        if (mQueuedCell != &cell)
            mQueuedCell = nullptr;
        // Must be tested before the selection changes below. A cell already selected is not shown
        // as queued, but its sequence is still requested.
        if (!cell.isSelected())
        {
            cell.setQueued(true);
            mQueuedCell = &cell;
        }
        requestSequence(cell.gridIndex());
    }
    for (const auto& each : cells)
        each->setSelected(each.get() == &cell);
    setSelectedCell(&cell);
}

// While a cell is dragged, finds the nearest other slot whose centre is closer than
// moveSnapDistance and moves the loop there straight away, in the processors and in the grid. With
// no slot that near, nothing changes. Equal distances go to the lower index.
void CellSequenceController::cellMoved(LoopCell& cell)
{
    float best = moveSnapDistance;
    int slot = -1;
    const auto centre = cell.center();
    for (int i = 0; i < cellCount(); ++i)
    {
        if (i == cell.gridIndex())
            continue;
        const float distance = frameForCell(i).getCentre().getDistanceFrom(centre);
        if (distance < best)
        {
            best = distance;
            slot = i;
        }
    }
    if (slot < 0)
        return;
    // Read before moveCell, which gives the cell its new index.
    const int from = cell.gridIndex();
    for (auto* processor : allProcessors())
        processor->moveSequence(from, slot);
    moveCell(cell, slot);
}

void CellSequenceController::cellRelease(LoopCell& cell)
{
    updateCellLocation(cell, true);
}

// Lets a moved cell glide into its slot and, at the end of a drag, records the move. However many
// slots were passed there is one entry: a drag from 1 over 2 to 3 is stored as 1 to 3, and one
// that ends where it began is not stored.
void CellSequenceController::updateCellLocation(LoopCell& cell, bool undoable)
{
    if (undoable && mTouchedCellIndex != cell.gridIndex())
    {
        juce::var info(new juce::DynamicObject());
        info.getDynamicObject()->setProperty("from_index", mTouchedCellIndex);
        info.getDynamicObject()->setProperty("to_index", cell.gridIndex());
        record("Move Loop", info, machineHistoryAction<&CellSequenceController::undoCellMove>,
               machineHistoryAction<&CellSequenceController::redoCellMove>);
    }
    const auto frame = frameForCell(cell.gridIndex());
    auto* settling = &cell;
    platform::ui::View::animate(settleDuration, [settling, frame] { settling->setFrame(frame); });
    // The selected cell is the same but its position may not be, so the display is refreshed here.
    if (cell.isSelected())
        mCurrentCellLbl.setText(LoopCell::positionText(cell.gridIndex()));
}

void CellSequenceController::didChangeCellLabel(LoopCell& cell, const juce::String& from,
                                                const juce::String& to)
{
    updateCellLabel(cell, from, to, true);
}

// Renames a cell and records it unless the shortened name equals the old one.
void CellSequenceController::updateCellLabel(LoopCell& cell, const juce::String& from, const juce::String& to,
                                             bool undoable)
{
    // The entry keeps the name the cell will show, so that redo gives back exactly that.
    const auto name = LoopCell::limitedName(to);
    if (undoable && from != name)
    {
        juce::var info(new juce::DynamicObject());
        info.getDynamicObject()->setProperty("from_label", from);
        info.getDynamicObject()->setProperty("to_label", name);
        info.getDynamicObject()->setProperty("index", cell.gridIndex());
        record("Rename Loop", info, machineHistoryAction<&CellSequenceController::undoCellLabel>,
               machineHistoryAction<&CellSequenceController::redoCellLabel>);
    }
    cell.setName(name);
}

// Opens the keyboard entry for the selected cell's name. Nothing opens without a selected cell or
// while an entry is already there.
void CellSequenceController::editToggle()
{
    mEditingCell = nullptr;
    for (const auto& cell : cells)
        if (cell->isSelected())
        {
            mEditingCell = cell.get();
            break;
        }
    if (mEditingCell == nullptr || mNameEntry != nullptr)
        return;
    mNameEntry = KeyboardTextField::create();
    mNameEntry->setCharLimit(nameCharacterLimit);
    mNameEntry->setDelegate(this);
    mNameEntry->textField().setText(mEditingCell->name());
    auto* root = orvane();
    // The host's view is preferred as parent so the entry is not confined to this panel; the
    // panel's own view serves when the host has none loaded.
    mNameEntry->setParentView(root != nullptr && root->isViewLoaded() ? &root->view() : &view());
    mNameEntry->showWithKeyboard();
}

// mEditingCell is null if the cell was deleted or the grid rebuilt while the entry was open; the
// text is then dropped.
void CellSequenceController::keyboardTextFieldWillDismiss(KeyboardTextField& entry)
{
    // Confirmed or not, the entry's text is the name; no undo entry for it.
    if (mEditingCell != nullptr)
        mEditingCell->setName(entry.text());
}

void CellSequenceController::keyboardTextFieldDidFinishDismiss(KeyboardTextField& entry)
{
    // The entry moves to a local, so mNameEntry is free for the next rename while the object
    // itself lives until this function ends. The calls below still use it.
    const std::unique_ptr<KeyboardTextField> done = std::move(mNameEntry);
    entry.setDelegate(nullptr);
    entry.removeFromSuperview();
    mEditingCell = nullptr;
}

void CellSequenceController::triggerToggle()
{
    mTrigger = !mTrigger;
    setToggleSwitch(mTrigger, true);
}

// Shows the switch's state and leaves mTrigger to the caller. A session load places the knob
// without animation.
void CellSequenceController::setToggleSwitch(bool on, bool animated)
{
    mTriggerButton.setSelected(on);
    auto frame = mTriggerSwitchImage.frame();
    frame.setY(on ? knobOnY : knobOffY);
    auto* knob = &mTriggerSwitchImage;
    if (animated)
        platform::ui::View::animate(switchDuration, [knob, frame] { knob->setFrame(frame); });
    else
        knob->setFrame(frame);
}

// Lights the chosen option, puts out the others and tells the transport. Numbers outside the
// options are ignored.
void CellSequenceController::triggerOptionPressed(int option)
{
    if (option < 0 || option >= triggerOptionCount)
        return;
    for (int i = 0; i < triggerOptionCount; ++i)
        if (auto& button = mOptionButtons[static_cast<size_t>(i)])
            button->setSelected(i == option);
    if (auto* t = clock())
        t->setTriggerOption(option);
    if (option == triggerBeat)
        debugInfo();
}

// Makes the first step at once and starts the repeat. Until release only the cell's displayed
// length changes; the processors get the final value from changeBarLengthDone.
void CellSequenceController::changeBarLengthTouchDown(bool increment)
{
    mTapHoldTimer.stop();
    if (mSelectedCell == nullptr)
        return;
    // The length before the press, kept as the undo value for the whole hold.
    mSelectedBarLength = mSelectedCell->length();
    mIsIncrement = increment;
    mSelectedCell->setLength(
        juce::jlimit(minimumBars, maximumBars, mSelectedBarLength + (increment ? 1 : -1)));
    mRepeatInterval = repeatFirstInterval;
    mTapHoldTimer.start(mRepeatInterval, false);
}

// One further step of a held button. The timer is started afresh after each step with half the
// wait, never below repeatShortestInterval: an interval of 0.4 would be followed by 0.2 and 0.1 if
// the limit allows.
void CellSequenceController::changeBarLengthWithTimer()
{
    if (mSelectedCell == nullptr)
        return;
    const int next = mSelectedCell->length() + (mIsIncrement ? 1 : -1);
    if (next < minimumBars || next > maximumBars)
        return; // the repeat stops at the limits
    mSelectedCell->setLength(next);
    mRepeatInterval = juce::jmax(repeatShortestInterval, mRepeatInterval / 2.0);
    mTapHoldTimer.start(mRepeatInterval, false);
}

// Release writes the length to the processors and records the hold as a single change.
void CellSequenceController::changeBarLengthDone()
{
    mTapHoldTimer.stop();
    if (mSelectedCell != nullptr)
        updateCell(*mSelectedCell, mSelectedCell->length(), true);
}

// Held from 4 to 7 bars, this stores one entry, 4 to 7. If the length ends where it began, at a
// limit for instance, nothing is stored. The undoable case needs mSelectedBarLength from the touch
// down.
void CellSequenceController::updateCell(LoopCell& cell, int barLength, bool undoable)
{
    if (undoable && barLength != mSelectedBarLength)
    {
        juce::var info(new juce::DynamicObject());
        info.getDynamicObject()->setProperty("from_length", mSelectedBarLength);
        info.getDynamicObject()->setProperty("to_length", barLength);
        info.getDynamicObject()->setProperty("index", cell.gridIndex());
        record("Changed Loop Length to " + juce::String(barLength), info,
               machineHistoryAction<&CellSequenceController::undoCellLength>,
               machineHistoryAction<&CellSequenceController::redoCellLength>);
    }
    setBarLength(static_cast<float>(barLength), cell);
}

// The one place in this controller that writes a loop's length to the processors. The value is
// limited first and then rounded, so 2.6 within the limits becomes 3 bars, or 3 * ticksPerBar
// ticks. A value that is not finite is ignored, as it could not be cast to an int.
void CellSequenceController::setBarLength(float bars, LoopCell& cell)
{
    if (!std::isfinite(bars))
        return;
    const int whole = static_cast<int>(
        std::round(juce::jlimit(static_cast<float>(minimumBars), static_cast<float>(maximumBars), bars)));
    cell.setLength(whole);
    // The cell's index selects the sequence, so a cell about to move must have its length set
    // before the sequences are moved, or after both have been.
    const int index = cell.gridIndex();
    for (auto* processor : allProcessors())
    {
        // The block reads the length while it plays; it never sees it half written under the lock.
        const juce::ScopedLock lock(processor->getSequenceLock());
        processor->getSequence(index).length = static_cast<float>(whole) * ticksPerBar;
    }
    // Panels are told after the loop, when every processor has the new length and no lock taken
    // here is still held.
    if (auto* root = orvane())
        for (const auto& panel : root->machines())
            panel->sequenceLengthChanged();
}

//==============================================================================
// The engine

void CellSequenceController::sequenceChanged(int sequenceIndex)
{
    for (const auto& cell : cells)
    {
        const bool isPlaying = cell->gridIndex() == sequenceIndex;
        cell->setPlaying(isPlaying);
        if (mTrigger)
            cell->setSelected(isPlaying);
        if (isPlaying && mTrigger)
            setSelectedCell(cell.get());
    }
    if (mQueuedCell != nullptr)
        mQueuedCell->setQueued(false);
    mQueuedCell = nullptr;
}

// MIDI clock comes 24 times per quarter note, so the queued cell pulses in step with the tempo.
// The buffer is scanned even when nothing is queued, but no cell is touched then.
void CellSequenceController::handleMessages(const juce::MidiBuffer& messages)
{
    for (const auto metadata : messages)
        if (metadata.getMessage().isMidiClock() && mQueuedCell != nullptr)
            mQueuedCell->pulse();
}

void CellSequenceController::sessionLoaded()
{
    // Without a view there are no cells yet; viewDidLoad builds them and picks up the waiting
    // names.
    if (!isViewLoaded())
        return;
    for (const auto& cell : cells)
    {
        cell->setSelected(false);
        cell->setPlaying(false);
        cell->setQueued(false);
    }
    rebuildCells();
}

//==============================================================================
// Undo and redo: each reads only what it can use; an entry whose numbers no longer fit the grid does nothing.

void CellSequenceController::undoCellAdd(HistoryItem& entry)
{
    int index = 0;
    if (indexFrom(entry.userInfo(), "index", 0, cellCount() - 1, index))
        deleteCellAtIndex(index, false);
}

void CellSequenceController::redoCellAdd(HistoryItem&)
{
    // The undone add left room for the cell it brings back.
    (void)doCreateCell(false);
}

void CellSequenceController::undoCellClone(HistoryItem& entry)
{
    int index = 0;
    if (indexFrom(entry.userInfo(), "index", 0, cellCount() - 1, index))
        deleteCellAtIndex(index, false);
}

// The clone is made from whatever now stands at the source's index.
void CellSequenceController::redoCellClone(HistoryItem& entry)
{
    int from = 0;
    if (indexFrom(entry.userInfo(), "from_index", 0, cellCount() - 1, from))
        doCloneCell(from, false);
}

// Rebuilds a deleted loop in steps: a new one at the end, its name and length, the move back to
// its old place, then each machine's data. It needs a free cell in the grid.
void CellSequenceController::undoCellDelete(HistoryItem& entry)
{
    const auto& info = entry.userInfo();
    int index = 0;
    // The grid is one shorter than when the entry was made, so cellCount() itself is a valid
    // index: deleting the last of four stored 3, and three cells remain.
    if (!indexFrom(info, "index", 0, cellCount(), index) || cellCount() >= maximumCells)
        return;
    auto* cell = doCreateCell(false);
    if (cell == nullptr)
        return;
    if (info["label"].isString())
        cell->setName(info["label"].toString());
    double length = LoopCell::newCellBars;
    // A record without a length keeps a new cell's.
    (void)numberFrom(info, "length", length);
    // Done while the cell is still last, since setBarLength writes to the sequence at the cell's
    // index; the move below then carries the length along.
    setBarLength(static_cast<float>(length), *cell);
    // gridIndex is still the end of the grid here, and moveCell changes it only afterwards. The
    // stored data is written to index, so the sequence has to be there first.
    for (auto* processor : allProcessors())
        processor->moveSequence(cell->gridIndex(), index);
    if (auto* root = orvane())
        if (const auto* machines = info["sequences"].getArray())
            for (const auto& stored : *machines)
            {
                // A record without a usable position, or for a machine no longer found there, is
                // passed over and the rest are still restored.
                int position = 0;
                if (!indexFrom(stored, "surface_position", -1, std::numeric_limits<int>::max(), position))
                    continue;
                if (auto* panel = root->getMachineWithSurfacePosition(position))
                    panel->setDataForSequence(stored["sequence"], index);
            }
    moveCell(*cell, index);
    // moveCell leaves the moved cell's frame alone, so this brings it to its slot.
    updateCellLocation(*cell, false);
}

void CellSequenceController::redoCellDelete(HistoryItem& entry)
{
    int index = 0;
    if (indexFrom(entry.userInfo(), "index", 0, cellCount() - 1, index))
        deleteCellAtIndex(index, false);
}

// Plays the move backwards, from "to_index" to "from_index", in the processors and the grid alike.
// Both indices are checked against the grid before anything changes, so the cell looked up below
// exists.
void CellSequenceController::undoCellMove(HistoryItem& entry)
{
    int from = 0, to = 0;
    const auto& info = entry.userInfo();
    if (!indexFrom(info, "from_index", 0, cellCount() - 1, from) ||
        !indexFrom(info, "to_index", 0, cellCount() - 1, to))
        return;
    auto* cell = cellAtIndex(to);
    for (auto* processor : allProcessors())
        processor->moveSequence(to, from);
    moveCell(*cell, from);
    updateCellLocation(*cell, false);
}

void CellSequenceController::redoCellMove(HistoryItem& entry)
{
    int from = 0, to = 0;
    const auto& info = entry.userInfo();
    if (!indexFrom(info, "from_index", 0, cellCount() - 1, from) ||
        !indexFrom(info, "to_index", 0, cellCount() - 1, to))
        return;
    auto* cell = cellAtIndex(from);
    for (auto* processor : allProcessors())
        processor->moveSequence(from, to);
    moveCell(*cell, to);
    updateCellLocation(*cell, false);
}

// Sets the name directly and not through updateCellLabel, so no further entry is made.
void CellSequenceController::undoCellLabel(HistoryItem& entry)
{
    int index = 0;
    if (indexFrom(entry.userInfo(), "index", 0, cellCount() - 1, index))
        cellAtIndex(index)->setName(entry.userInfo()["from_label"].toString());
}

void CellSequenceController::redoCellLabel(HistoryItem& entry)
{
    int index = 0;
    if (indexFrom(entry.userInfo(), "index", 0, cellCount() - 1, index))
        cellAtIndex(index)->setName(entry.userInfo()["to_label"].toString());
}

// Goes through setBarLength, so a stored length outside the limits is brought into range and the
// processors change with the cell.
void CellSequenceController::undoCellLength(HistoryItem& entry)
{
    int index = 0;
    double length = 0.0;
    if (indexFrom(entry.userInfo(), "index", 0, cellCount() - 1, index) &&
        numberFrom(entry.userInfo(), "from_length", length))
        setBarLength(static_cast<float>(length), *cellAtIndex(index));
}

void CellSequenceController::redoCellLength(HistoryItem& entry)
{
    int index = 0;
    double length = 0.0;
    if (indexFrom(entry.userInfo(), "index", 0, cellCount() - 1, index) &&
        numberFrom(entry.userInfo(), "to_length", length))
        setBarLength(static_cast<float>(length), *cellAtIndex(index));
}

//==============================================================================
// Session

juce::var CellSequenceController::getDict() const
{
    // The base class's entries come first and the loop settings are added to the same object; if
    // it returned no object there is nothing to add to.
    auto dict = MachineViewController::getDict();
    auto* fields = dict.getDynamicObject();
    if (fields == nullptr)
        return dict;
    auto* t = clock();
    fields->setProperty(triggerOptionKey, t != nullptr ? t->getTriggerOption() : triggerInstant);
    fields->setProperty(triggerKey, mTrigger);
    fields->setProperty(currentSequenceKey,
                        audioProcessor() != nullptr ? audioProcessor()->currentSequence.load() : 0);
    // Names are written for loops that both the grid and the transport count: with 3 cells and a
    // transport at 5, three at most. Empty names are left out. The key is the prefix and a plain
    // index, the form loopIndexForKey accepts.
    const int named = juce::jmin(cellCount(), t != nullptr ? t->getNumSequences() : cellCount());
    for (int i = 0; i < named; ++i)
    {
        const auto name = cells[static_cast<size_t>(i)]->name();
        if (name.isNotEmpty())
            fields->setProperty(juce::String(cellNamePrefix) + juce::String(i), name);
    }
    return dict;
}

// Each setting is read by itself: a key that is missing or out of range leaves the present value
// alone and does not stop the others.
void CellSequenceController::setDict(const juce::var& dict)
{
    MachineViewController::setDict(dict);

    int option = 0;
    if (indexFrom(dict, triggerOptionKey, 0, triggerOptionCount - 1, option))
    {
        if (auto* t = clock())
            t->setTriggerOption(option);
        // The option buttons are null until the view has loaded, and the transport is set either
        // way.
        for (int i = 0; i < triggerOptionCount; ++i)
            if (auto& button = mOptionButtons[static_cast<size_t>(i)])
                button->setSelected(i == option);
    }
    double trigger = 0.0;
    if (numberFrom(dict, triggerKey, trigger))
    {
        mTrigger = trigger != 0.0;
        if (isViewLoaded())
            setToggleSwitch(mTrigger, false);
    }
    int current = 0;
    // Checked against numSequences and not the number of cells, because the grid may not match the
    // session yet; rebuildCells deals with an index that has no cell.
    if (indexFrom(dict, currentSequenceKey, 0, numSequences - 1, current) && audioProcessor() != nullptr)
        audioProcessor()->currentSequence = current;

    if (auto* fields = dict.getDynamicObject())
        for (const auto& property : fields->getProperties())
        {
            const int index = loopIndexForKey(property.name.toString());
            if (index < 0 || !property.value.isString())
                continue;
            // Blanks fill the gap up to the index: for index 3 and an empty list, four are added
            // and the last is replaced. rebuildCells ignores the ones left blank.
            while (storedNames.size() <= index)
                storedNames.add({});
            storedNames.set(index, property.value.toString());
            // A cell already in the grid shows the name now; one made later gets it from
            // storedNames.
            if (auto* cell = cellAtIndex(index))
                cell->setName(property.value.toString());
        }
}

} // namespace orvane
