/*
 * Runs the full-screen note editor over a machine's panel, from opening to closing. Both opening
 * calls store the panel first, then configure() finds the processor, attaches the screen to the
 * root, sets up the sequencer and stacks the views, and show() brings them in. While the editor is
 * open, a timer carries the transport's position to the play head, and changes of sequence or undo
 * history are taken up by the surface. done() reverses the opening: it ends gestures, gives the
 * grid back to the panel and restores the transport's looping. The open flag links these steps,
 * and clearing it makes later notifications and repeated closes do nothing.
 */
#include "sequencer/pianoroll/SequencerViewController.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"
#include "host/HostRoot.h"
#include "host/MachineViewController.h"
#include "host/SequenceHistory.h"
#include "platform/ui/Style.h"
#include "sequencer/pianoroll/PianoRollRulerView.h"
#include "sequencer/pianoroll/RowHeaderView.h"
#include "sequencer/pianoroll/SequencerView.h"
#include "ui/controls/OVPopoverBackgroundView.h"

#include <cmath>
#include <limits>

namespace orvane
{

using Rect = juce::Rectangle<float>;
using platform::ui::Control;

namespace
{

// Only a starting size, for use until configure() fits the screen to the root view. Together with
// the offset above it, the screen takes up 768 in height.
constexpr float defaultWidth = 1024.0f, defaultHeight = 768.0f - SequencerViewController::topOffset;

// Puts a view under its parent and hands its ownership to the list, returning the concrete type so
// that callers can keep a typed pointer to it.
template <typename Part>
Part& addPart(std::vector<std::unique_ptr<platform::ui::View>>& parts, platform::ui::View& parent,
              std::unique_ptr<Part> part)
{
    auto& ref = *part;
    parent.addSubview(ref);
    // The reference is taken before this move because the pointer is null afterwards. The view
    // itself stays where it is, even when the vector grows.
    parts.push_back(std::move(part));
    return ref;
}

/** The editor's screen: Escape in the window closes the open editor, as its done button does. */
class EditorScreen final : public platform::ui::View
{
public:
    using View::View;
    std::function<bool()> onEscape;
    bool closeOnEscape() override { return onEscape && onEscape(); }
};

} // namespace

// A null history manager means the shared one. The manager chosen here both notifies this
// controller and receives its undo steps.
SequencerViewController::SequencerViewController(CopyManager& clipboard, HistoryManager* h)
    : MidiMessageSequencer(clipboard), history(h != nullptr ? *h : HistoryManager::sharedHistoryManager())
{
    historyAttachment = history.addDelegate(*this);
}

SequencerViewController::~SequencerViewController()
{
    // The popover holds this controller as its delegate, so it is detached before the controller
    // goes.
    if (mGridMenuPopover != nullptr)
        mGridMenuPopover->setDelegate(nullptr);
    // Covers destruction while still open, since done() clears the flag and unregisters by itself.
    // The comparison keeps a controller registered later from being removed by this one.
    if (panel != nullptr && open)
        if (auto* root = panel->orvane(); root != nullptr && root->sequencerController() == this)
            root->setSequencerController(nullptr);
}

void SequencerViewController::loadView()
{
    auto screen = std::make_unique<EditorScreen>(Rect(0.0f, topOffset, defaultWidth, defaultHeight));
    screen->onEscape = [this]
    {
        // Returning false leaves Escape unclaimed once closing has begun, including while the
        // screen is still animating out.
        if (!open)
            return false;
        done();
        return true;
    };
    setView(std::move(screen));
}

//==============================================================================
// Opening and closing

void SequencerViewController::editWithKeyboard(MachineViewController& machine, const juce::String& name,
                                               int begin, int end, int min, int max)
{
    juce::ignoreUnused(name); // the screen shows no name
    // Must come before configure(), which reads the panel for its root and quantize value, and
    // normally gets the processor through it.
    panel = &machine;
    configure();
    getSequencer().setRowMin(static_cast<float>(min));
    getSequencer().setRowMax(static_cast<float>(max));
    getSequencer().setRowRangeBegin(static_cast<float>(begin), static_cast<float>(end));
    redraw();
    show(true, animated, {});
}

// Opens in the same order as editWithKeyboard(), but also passes on a list of row titles, after
// the row limits and before the visible row range.
void SequencerViewController::edit(MachineViewController& machine, const juce::String& name,
                                   std::vector<juce::String> titles, int begin, int end, int min, int max)
{
    juce::ignoreUnused(name); // the screen shows no name
    panel = &machine;
    configure();
    getSequencer().setRowMin(static_cast<float>(min));
    getSequencer().setRowMax(static_cast<float>(max));
    setTitles(std::move(titles));
    getSequencer().setRowRangeBegin(static_cast<float>(begin), static_cast<float>(end));
    redraw();
    show(true, animated, {});
}

// An override wins over the panel's own processor. The result is null when there is neither an
// override nor a panel, and callers check for that.
MachineAudioProcessor* SequencerViewController::audioProcessorToEdit() const
{
    if (audioProcessorOverride != nullptr)
        return audioProcessorOverride;
    return panel != nullptr ? panel->audioProcessor() : nullptr;
}

// Builds the whole editor for the current panel. Without a processor it returns before starting
// the timer or setting the open flag.
void SequencerViewController::configure()
{
    auto* processor = audioProcessorToEdit();
    if (processor == nullptr)
        return;
    mTimer = std::make_unique<platform::ui::ToolkitTimer>([this] { timerCallback(); });
    mTimer->start(timerInterval, true);

    auto& screen = view();
    if (auto* root = panel->orvane())
    {
        const auto area = root->view().bounds();
        screen.setFrame({ 0.0f, topOffset, area.getWidth(), area.getHeight() - topOffset });
        root->view().addSubview(screen);
        root->setSequencerController(this);
        root->transportBarLink().setSequencer(panel);
    }
    open = true;

    auto* transport = processor->getTransport();
    float loopLength = 0.0f;
    // The loop is read from the transport when there is one, otherwise from the machine itself. A
    // length still at 0 after the read counts as unknown and is replaced further down.
    MachineAudioProcessor* lengthSource = transport != nullptr ? transport : processor;
    lengthSource->readLoop(lengthSource->currentSequence.load(),
                           [&loopLength](const Sequence& loop) { loopLength = loop.length; });

    setupWithAudioProcessor(*processor, screen.bounds());
    auto& surface = getSequencer();

    // The screen: background, decorations, ruler, row headers, the surface and the grid button.
    const auto bounds = screen.bounds();
    mBackground = &addPart(parts, screen, std::make_unique<platform::ui::View>(bounds));
    mBackground->setBackgroundColour(platform::ui::Style::background);
    mTopImage = &addPart(parts, screen,
                         std::make_unique<platform::ui::View>(Rect(0, 0, bounds.getWidth(), headerHeight)));
    mTopImage->setBackgroundColour(platform::ui::Style::raised);
    mLeftImage = &addPart(parts, screen,
                          std::make_unique<platform::ui::View>(
                              Rect(0, headerHeight, leftColumnWidth, bounds.getHeight() - headerHeight)));
    mLeftImage->setBackgroundColour(platform::ui::Style::raised);
    mRuler = &addPart(
        parts, screen,
        std::make_unique<PianoRollRulerView>(
            getRuler(), Rect(leftColumnWidth, 0, bounds.getWidth() - leftColumnWidth, headerHeight)));
    // The header view gets a function rather than a reference, so it asks for the current column
    // whenever it needs one.
    mRowHeaders = &addPart(parts, screen,
                           std::make_unique<RowHeaderView>(
                               [this]() -> const RowHeaderColumn& { return getLeftColumn(); },
                               Rect(0, headerHeight, leftColumnWidth, bounds.getHeight() - headerHeight)));
    mRowHeaders->onTouchRow = [this](int tag) { didTouchRow(tag); };
    mRowHeaders->onReleaseRow = [this](int tag) { didReleaseRow(tag); };
    mSurfaceView = &addPart(parts, screen, std::make_unique<SequencerView>(surface));
    // Keeps the size the surface model worked out and moves only the origin, to the right of the
    // row headers and below the ruler.
    mSurfaceView->setFrame(surface.getBounds().withPosition(leftColumnWidth, headerHeight));
    mSurfaceView->onChange = [this] { redraw(); };
    mGridButton = &addPart(parts, screen,
                           std::make_unique<platform::ui::Button>(platform::ui::Button::Type::custom,
                                                                  Rect(0, 0, leftColumnWidth, headerHeight)));
    gridTarget =
        mGridButton->addTarget([this](Control&, Control::Event) { gridPressed(); }, Control::touchUpInside);
    mGridLabel =
        &addPart(parts, *mGridButton,
                 std::make_unique<platform::ui::Label>(Rect(6, 0, leftColumnWidth - 12, headerHeight)));
    mGridLabel->setTextColour(platform::ui::Style::accent);
    // The label covers most of the button, so it must let touches through for the button to get
    // them.
    mGridLabel->setUserInteractionEnabled(false);

    // A host's transport bar closes the editor; where there is none (the instrument alone) the header
    // offers a way back to the panel and its keyboard.
    const auto* root = panel->orvane();
    const bool hasBar =
        root != nullptr && dynamic_cast<const NullTransportBarLink*>(&root->transportBarLink()) == nullptr;
    if (!hasBar)
    {
        mDoneButton = &addPart(
            parts, screen,
            std::make_unique<platform::ui::Button>(platform::ui::Button::Type::roundedRect,
                                                   Rect(bounds.getWidth() - doneButtonWidth - 6.0f, 4.0f,
                                                        doneButtonWidth, headerHeight - 8.0f)));
        mDoneButton->setTitle("DONE");
        mDoneButton->setComponentID("sequencer-done");
        doneTarget =
            mDoneButton->addTarget([this](Control&, Control::Event) { done(); }, Control::touchUpInside);
    }

    // The default survives only if the panel answers with a negative note, which the next call
    // does not turn into a grid. Zero switches the grid off and a positive note replaces it.
    setGridValue(defaultGrid);
    setSequenceQuantizeNote(panel->sequenceQuantizeNote());

    // The opening range is a number of whole bars, cut to the loop. At 480 ticks to the quarter, a
    // 4/4 bar is 4 * 480 / 1 = 1920 ticks and a 6/8 bar is 6 * 480 / 2 = 1440.
    const float n = surface.getTimeSigNumerator();
    const float d = surface.getTimeSigDenominator();
    if (loopLength <= 0.0f)
        loopLength = surface.getMaxEnd();
    surface.setMaxEnd(loopLength);
    // Answers whether the view moved; a range it refuses leaves it as it was.
    (void)surface.setViewPosition(0.0f, std::min(n * 480.0f * openingBars / (d * 0.25f), loopLength));

    updateState();

    if (transport != nullptr)
    {
        // The previous looping state is kept so that done() can put it back; the transport loops
        // for as long as the editor is open.
        mLoopingRestore = transport->isLooping();
        transport->setLooping(true);
    }

    // The decorations lie under the ruler and the headers, the background under everything.
    screen.sendSubviewToBack(*mSurfaceView);
    // Each view sent back lands beneath the one before, so the calls run from top to bottom. The
    // result, from the back, is background, top and left decorations, ruler, surface, with the row
    // headers and buttons in front.
    screen.sendSubviewToBack(*mRuler);
    screen.sendSubviewToBack(*mLeftImage);
    screen.sendSubviewToBack(*mTopImage);
    screen.sendSubviewToBack(*mBackground);
    didScale();
}

void SequencerViewController::show(bool shouldShow, bool isAnimated, std::function<void()> completion)
{
    auto& screen = view();
    const auto endTransform =
        shouldShow ? juce::AffineTransform() : juce::AffineTransform::scale(hiddenScale);
    const float endAlpha = shouldShow ? 1.0f : 0.0f;
    // Without animation the completion runs before this method returns, so a caller must be ready
    // for it at once.
    if (!isAnimated)
    {
        screen.setTransform(endTransform);
        screen.setAlpha(endAlpha);
        if (completion)
            completion();
        return;
    }
    // Only showing needs a start state. Hiding animates from whatever scale and alpha the screen
    // has now.
    if (shouldShow)
    {
        screen.setTransform(juce::AffineTransform::scale(hiddenScale));
        screen.setAlpha(0.0f);
    }
    platform::ui::View::animate(
        showDuration,
        [&screen, endTransform, endAlpha]
        {
            screen.setTransform(endTransform);
            screen.setAlpha(endAlpha);
        },
        [completion = std::move(completion)](bool)
        {
            // Runs whatever flag the animation reports, so closing is completed even if the
            // animation was cut short.
            if (completion)
                completion();
        });
}

void SequencerViewController::done()
{
    if (!open)
        return;
    // Cleared before the teardown, so that a sequence or history notification arriving during it
    // is ignored and a second call returns at once.
    open = false;
    // Nothing under way may outlive the screen: a grabbed drag ends where it is, a held row lets go.
    if (mSurfaceView != nullptr)
        mSurfaceView->cancelGestures();
    if (mRowHeaders != nullptr)
        mRowHeaders->releaseHeld();
    dismissGridMenu(false);
    historyAttachment.reset();
    mTimer.reset();
    if (panel != nullptr)
    {
        // The panel keeps the grid as a note value, and configure() reads it back at the next
        // opening.
        panel->setSequenceQuantizeNote(noteValueOfGrid(gridValue()));
        if (auto* processor = audioProcessorToEdit())
            if (auto* transport = processor->getTransport())
                transport->setLooping(mLoopingRestore);
        // Another editor may have registered with the root meanwhile; its registration and
        // transport link are then left alone.
        if (auto* root = panel->orvane(); root != nullptr && root->sequencerController() == this)
        {
            root->setSequencerController(nullptr);
            root->transportBarLink().removeSequencer();
        }
    }
    show(false, animated,
         [this]
         {
             // Waits for the hide to finish, so the screen stays attached while it fades. The
             // callback comes last, and this handler does not use the controller after it.
             view().removeFromSuperview();
             if (onClosed)
                 onClosed();
         });
}

//==============================================================================
// Following the machine

void SequencerViewController::sequenceChanged(int index)
{
    auto* processor = audioProcessorToEdit();
    if (processor == nullptr || !open)
        return;
    auto& surface = getSequencer();
    // The bracket goes before the notes are exchanged, because it encloses events of the sequence
    // being left.
    surface.clearSelection();
    editSequence(index);
    float length = 0.0f;
    processor->readLoop(processor->currentSequence.load(),
                        [&length](const Sequence& loop) { length = loop.length; });
    // An empty or unread loop leaves the current range and end as they are.
    if (length > 0.0f)
    {
        // Answers whether the view moved; a range it refuses leaves it as it was.
        (void)surface.setViewPosition(0.0f, std::min(length, surface.getMaxEnd()));
        surface.setMaxEnd(length);
    }
    refreshAll();
    didScale();
    redraw();
}

//==============================================================================
// Grid

int SequencerViewController::noteValueOfGrid(float grid)
{
    // No grid has no note value; anything finer than a tick is no grid either.
    if (!(grid >= 1.0f))
        return 0;
    // The cast drops any fraction. With 1920 ticks to the whole note, a grid of 120 gives 16 and
    // one of 80 gives 24. The negated test above also turns away NaN.
    return static_cast<int>(static_cast<float>(wholeNoteTicks) / grid);
}

// Takes a note value such as 16 for sixteenths and turns it into a grid in ticks. Zero means no
// grid; a negative note keeps the present grid but still updates the triplet flag and the display.
void SequencerViewController::setSequenceQuantizeNote(int note, bool triplet)
{
    mTripletSelected = triplet;
    if (note > 0)
    {
        // Whole ticks first, as the rest of the system reads a note value.
        const int ticks = wholeNoteTicks / note;
        // The integer division has already dropped any remainder: 1920 / 16 is exactly 120, while
        // 1920 / 7 becomes 274. The triplet factor is applied to that whole number.
        auto grid = static_cast<float>(ticks);
        if (triplet)
            grid *= tripletFactor;
        setGridValue(grid);
    }
    else if (note == 0)
        setGridValue(0.0f);
    // A standing selection bracket is given the grid separately, so that it does not go on with
    // the old one.
    if (auto* b = getSequencer().getSelection())
        b->setGridValue(gridValue());
    dismissGridMenu(true);
    updateState();
    getSequencer().refresh();
    didSetPosition(getSequencer().getStart(), getSequencer().getEnd());
    redraw();
}

int SequencerViewController::sequenceQuantizeNote() const
{
    return noteValueOfGrid(const_cast<SequencerViewController*>(this)->gridValue());
}

void SequencerViewController::updateState()
{
    if (mGridLabel == nullptr)
        return;
    // A grid between 0 and 1 gets an empty label, because its note value would be 0, which divides
    // by three and would be shown as a triplet.
    const float grid = gridValue();
    if (grid == 0.0f)
        mGridLabel->setText("NONE");
    else if (grid < 1.0f)
        mGridLabel->setText({});
    else
    {
        const int x = noteValueOfGrid(grid);
        mGridLabel->setText(x % 3 == 0 ? juce::String::formatted("1/%dT NOTE", x / 3)
                                       : juce::String::formatted("1/%d NOTE", x));
    }
}

void SequencerViewController::gridPressed()
{
    if (!gridMenuFactory || mGridButton == nullptr)
        return;
    // The old popover was built on the menu about to be replaced, so it is taken down without
    // animation first.
    dismissGridMenu(false);
    gridMenu = gridMenuFactory(*this);
    if (gridMenu == nullptr)
        return;
    mGridMenuPopover = std::make_unique<platform::ui::Popover>(*gridMenu);
    mGridMenuPopover->setDelegate(this);
    const auto size = gridMenu->view().bounds();
    mGridMenuPopover->setPopoverContentSize({ size.getWidth(), size.getHeight() });
    mGridMenuPopover->setBackgroundFactory([] { return std::make_unique<OVPopoverBackgroundView>(); });
    // With the screen outside a window there is nothing to present in; the popover is then created
    // but not shown.
    if (view().window() != nullptr)
        mGridMenuPopover->presentFromRect(mGridButton->frame(), view(), platform::ui::ArrowDirection::up,
                                          true);
}

bool SequencerViewController::popoverShouldDismiss(platform::ui::Popover& popover)
{
    // Dismisses the popover here without animation, then answers false so that the popover does
    // not go on to dismiss itself a second time.
    popover.dismiss(false);
    return false;
}

void SequencerViewController::dismissGridMenu(bool animatedly)
{
    if (mGridMenuPopover != nullptr && mGridMenuPopover->isVisible())
        mGridMenuPopover->dismiss(animatedly);
}

//==============================================================================
// Time

void SequencerViewController::timerCallback()
{
    auto& surface = getSequencer();
    auto* processor = audioProcessorToEdit();
    auto* transport = processor != nullptr ? processor->getTransport() : nullptr;
    // Copies of the state before the tick, compared after surface.timer() to decide how much has
    // to be drawn again.
    const auto headBefore = surface.getPlayHead();
    const bool headWasHidden = surface.isPlayHeadHidden();
    const float startBefore = surface.getStart(), endBefore = surface.getEnd();
    SongPosition position;
    // The conditions run in order, so the position is used only after the transport has filled it
    // in. Ticks are rounded to whole ones, and a stopped or absent transport sends the head to 0.
    if (transport != nullptr && transport->isPlaying() && transport->getCurrentPosition(position))
        surface.setPlayPosition(static_cast<float>(std::round(position.songPositionTicks)));
    else
        surface.setPlayPosition(0.0f);
    surface.timer();
    // Most ticks only move the play head: only its old and new strips are drawn again.
    if (surface.getStart() != startBefore || surface.getEnd() != endBefore ||
        !surface.getIncompleteNotes().empty())
        redraw();
    else if (mSurfaceView != nullptr &&
             (surface.getPlayHead() != headBefore || surface.isPlayHeadHidden() != headWasHidden))
    {
        // The old strip is drawn again to erase the head and the new one to show it. Each is
        // widened by one unit and rounded outwards so that partly covered edge pixels are
        // included.
        mSurfaceView->repaint(headBefore.expanded(1.0f).getSmallestIntegerContainer());
        mSurfaceView->repaint(surface.getPlayHead().expanded(1.0f).getSmallestIntegerContainer());
    }
}

void SequencerViewController::zoomPressed()
{
    // Answers whether the view moved; a range it refuses leaves it as it was.
    (void)getSequencer().setViewPosition(0.0f, getSequencer().getMaxEnd());
    redraw();
}

bool SequencerViewController::isScaled()
{
    return getSequencer().isScaled();
}

void SequencerViewController::didScale()
{
    if (onScaleChanged)
        onScaleChanged();
}

void SequencerViewController::redraw()
{
    // The list type is spelled out because the three pointers have different classes. They are
    // null until configure() has built the views, so an early redraw does nothing.
    for (platform::ui::View* v :
         std::initializer_list<platform::ui::View*>{ mSurfaceView, mRuler, mRowHeaders })
        if (v != nullptr)
            v->setNeedsDisplay();
}

//==============================================================================
// Undo

void SequencerViewController::makeUndo(const juce::String& name,
                                       std::unique_ptr<MidiMessageSequence> previous,
                                       std::unique_ptr<MidiMessageSequence> current)
{
    if (panel == nullptr)
        return;
    // Both note lists are handed over to the history along with the sequence index. Without a
    // panel the method has already returned, and they are freed unrecorded.
    SequenceHistory::makeUndo(name, *panel, std::move(previous), std::move(current), getSequenceIndex(),
                              &history);
}

void SequencerViewController::didSelectHistory()
{
    // A history change that arrives once closing has begun leaves the surface alone.
    if (!open)
        return;
    // An undo put another list in the loop: take it up. Its notes get new views, so no bracket stands over
    // the old ones.
    getSequencer().clearSelection();
    newEvent();
    refreshAll();
    redraw();
}

} // namespace orvane
