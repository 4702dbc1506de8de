/*
 * Turns touches on the piano roll into selection, scrolling, zooming and note edits. Recognisers
 * and raw touches feed handlers that change the view range and the selection bracket kept by the
 * surface, while changes to the notes themselves go to the surface's delegate. The edit menu and
 * the parameter popover act on the same bracket. The bracket may be absent, and code that calls
 * the delegate often asks for it again afterwards instead of keeping the old pointer. Handlers
 * work in view pixels and convert to content coordinates, or to ticks and rows, before they call
 * the delegate.
 */
#include "sequencer/pianoroll/SequencerView.h"

#include "ui/controls/GrabGestureRecognizer.h"
#include "ui/controls/PluckGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvane
{

using platform::ui::GestureRecognizer;
using platform::ui::TouchSet;
using State = GestureRecognizer::State;
using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

namespace
{

bool listHolds(const std::vector<SequencerEventView*>& views, const SequencerEventView* v)
{
    return std::find(views.begin(), views.end(), v) != views.end();
}

// Lets selectedEvents() return a reference even without a bracket; it has to outlive the call, so
// it cannot be a local.
const std::vector<SequencerEventView*> noViews;

} // namespace

SequencerView::SequencerView(Sequencer& model) : View(model.getBounds()), surface(model)
{
    setClipsToBounds(true);
    mPinch = &addGestureRecognizer<platform::ui::PinchRecognizer>();
    // The handler runs first and changed() after it, so the redraw request and onChange follow the
    // new state. The other recognisers keep the same order.
    mPinch->addTarget(
        [this](GestureRecognizer& r)
        {
            handlePinch(r);
            changed();
        });
    mPinch->setDelegate(this);

    mLongPress = &addGestureRecognizer<GrabGestureRecognizer>();
    mLongPress->minimumPressDuration = grabPressDuration;
    mLongPress->allowableMovement = grabAllowableMovement;
    mLongPress->addTarget(
        [this](GestureRecognizer& r)
        {
            longPressed(r);
            changed();
        });
    mLongPress->setDelegate(this);

    mTap = &addGestureRecognizer<platform::ui::TapRecognizer>();
    mTap->addTarget(
        [this](GestureRecognizer& r)
        {
            tapPressed(r);
            changed();
        });

    mPan = &addGestureRecognizer<platform::ui::PanRecognizer>();
    mPan->maximumNumberOfTouches = maxPanTouches;
    mPan->addTarget(
        [this](GestureRecognizer& r)
        {
            handlePan(r);
            changed();
        });
    mPan->setDelegate(this);

    mPluck = &addGestureRecognizer<PluckGestureRecognizer>();
    mPluck->addTarget(
        [this](GestureRecognizer& r)
        {
            handlePluck(r);
            changed();
        });
    mPluck->setDelegate(this);
}

SequencerView::~SequencerView()
{
    // The close handler captures this and writes to its flags, so it is detached before the
    // members are destroyed. The popover's link back to this view is cut for the same reason.
    if (menu != nullptr)
        menu->onClose = nullptr;
    if (paramController != nullptr && paramController->containingPopover() != nullptr)
        paramController->containingPopover()->setDelegate(nullptr);
}

Point SequencerView::toContent(Point s) const
{
    // The surface converts rectangles, so the point travels as one of zero size and comes back as
    // its position.
    return surface.surfaceToContent(Rect(s.x, s.y, 0.0f, 0.0f)).getPosition();
}

const std::vector<SequencerEventView*>& SequencerView::selectedEvents() const
{
    return bracket() != nullptr ? bracket()->getSelectedEvents() : noViews;
}

// Finds a point in view coordinates from a name: "selection", "note-60" or "note-60-row-64". The
// last splits into "60", "row" and "64" and gives the horizontal centre of the earliest note on
// row 60 at the height of row 64, such as the target of a drag. An unknown form, a missing note or
// bracket, or a point outside the bounds gives nullopt.
std::optional<Point> SequencerView::namedPlace(const juce::String& name) const
{
    // The selection's bracket, where a tap opens the edit menu.
    if (name == "selection")
    {
        if (bracket() == nullptr)
            return std::nullopt;
        const auto at = surface.contentToSurface(bracket()->getContentRect()).getCentre();
        return bounds().contains(at) ? std::optional<Point>(at) : std::nullopt;
    }
    if (!name.startsWith("note-"))
        return std::nullopt;
    const auto words =
        juce::StringArray::fromTokens(name.fromFirstOccurrenceOf("note-", false, false), "-", "");
    const bool toRow = words.size() == 3 && words[1] == "row";
    if (words.size() != 1 && !toRow)
        return std::nullopt;
    const int note = words[0].getIntValue();
    const SequencerEventView* earliest = nullptr;
    // Earliest means the smallest left edge; the strict comparison keeps the first one found when
    // two notes start together.
    for (const auto* v : surface.getContentViews())
        if (const auto* event = v->getSequencerEvent();
            event != nullptr && juce::roundToInt(event->rowPosition()) == note &&
            (earliest == nullptr || v->getFrame().getX() < earliest->getFrame().getX()))
            earliest = v;
    if (earliest == nullptr)
        return std::nullopt;
    auto at = surface.contentToSurface(earliest->getFrame()).getCentre();
    if (toRow)
    {
        const float row = static_cast<float>(words[2].getIntValue());
        at.y = surface.contentToSurface(Rect(0.0f, surface.rowToPixel(row), 1.0f, surface.getRowHeight()))
                   .getCentreY();
    }
    if (!bounds().contains(at))
        return std::nullopt;
    return at;
}

//==============================================================================
// Gestures

void SequencerView::tapPressed(GestureRecognizer& r)
{
    if (r.state() != State::ended)
        return;
    const auto s = r.locationIn(this);
    const auto p = toContent(s);
    // Both flags are read before anything changes: hideMenu() resets selectAllShowing, and the
    // code below may drop the bracket.
    const bool menuWasShowing = selectAllShowing;
    const bool hadSelection = bracket() != nullptr;
    hideMenu();
    // A tap that closes the menu opened without a selection does nothing else, so it does not also
    // reach the note or the empty spot under it.
    if (menuWasShowing)
        return;
    auto* v = surface.viewAtPoint(p);
    if (auto* b = bracket())
    {
        // The enclosure is compared in view pixels, hence s, while the note lookup used the
        // content point p. A selected note counts as a hit even where it sticks out of the
        // enclosure.
        if (b->enclosure().contains(s) || (v != nullptr && listHolds(b->getSelectedEvents(), v)))
        {
            showMenu();
            return;
        }
        // A grabbed selection survives the tap, so that a second finger can add notes to it below;
        // one that is not held is replaced or dropped.
        if (!b->isGrabbed())
        {
            clearSelection();
            hideMenu();
        }
    }
    if (v != nullptr)
    {
        if (auto* b = bracket(); b != nullptr && b->isGrabbed())
        {
            b->selectView(*v);
            encloseSelectedEvents();
        }
        else
        {
            createSelection();
            bracket()->selectView(*v);
            bracket()->enclose(v->getFrame(), surface);
        }
        return;
    }
    // A tap on empty space that has just dropped a selection ends here; the delegate hears of a
    // touched point only when nothing was selected before.
    if (hadSelection)
        return;
    if (auto* d = surface.getDelegate())
        d->surfaceTouchedAtPoint(p);
}

// Drives the hold-and-drag of notes. A hold on the bracket or on a note grabs it, movement drags
// it, and the end hands the result to the delegate. A hold on empty space drops the selection, or
// opens the menu if there is none.
void SequencerView::longPressed(GestureRecognizer& r)
{
    const auto s = r.locationIn(this);
    const auto p = toContent(s);
    auto* d = surface.getDelegate();
    switch (r.state())
    {
    case State::began:
    {
        // The bracket is tested before the notes, so holding a note inside it moves the whole
        // selection instead of reducing it to that note.
        if (auto* b = bracket())
            for (const auto* t : r.touches())
                if (b->getFrame().contains(t->locationIn(this)))
                {
                    b->setGrabbed(true);
                    selectionTouched(*b, p);
                    return;
                }
        if (auto* v = surface.viewAtPoint(p))
        {
            clearSelection();
            createSelection();
            bracket()->selectView(*v);
            bracket()->enclose(v->getFrame(), surface);
            // The grab has to come before selectionTouched(), which ignores a bracket that is not
            // grabbed.
            bracket()->setGrabbed(true);
            touchStart = s;
            selectionTouched(*bracket(), p);
            return;
        }
        // Kept in view coordinates: showMenu() places the menu here, and a later paste takes its
        // start from the same point.
        longPressAt = s;
        if (bracket() != nullptr)
            clearSelection();
        else
            showMenu();
        return;
    }
    case State::changed:
    {
        auto* b = bracket();
        if (b == nullptr || !b->isGrabbed())
            return;
        if (const auto* latest = mLongPress->latestDown(); latest == nullptr)
        {
            // With two fingers down handlePinch() stretches the notes, and moving them from here
            // as well would apply the same fingers twice.
            if (mPinch->numberOfTouches() > 1)
                return;
            hideMenu();
            selectionDragged(*b, p);
        }
        else if (auto* v = surface.viewAtPoint(toContent(latest->locationIn(this))))
        {
            // While mLongPress reports a latestDown() touch, the note under that touch joins the
            // held selection and nothing is dragged. The area starts from the current bracket, so
            // the bracket can grow here but not shrink.
            v->setGrabbed(true);
            b->selectView(*v);
            auto area = b->getContentRect();
            for (const auto* selected : b->getSelectedEvents())
                area = area.getUnion(selected->getFrame());
            b->enclose(area, surface);
        }
        return;
    }
    case State::ended:
        if (auto* b = bracket(); b != nullptr && b->isGrabbed())
        {
            if (d != nullptr)
                d->eventsDragComplete(b->getSelectedEvents(), p);
            // The bracket is asked for again, so one that was dropped during the delegate's call
            // is not touched.
            if (auto* still = bracket())
                still->setGrabbed(false);
        }
        return;
    case State::possible:
    case State::cancelled:
    case State::failed:
        return;
    }
}

// Scrolls the view by one finger. Each change is measured from the previous position in
// touchStart, turned into rows and ticks, and limited so that the visible span keeps its size at
// the edges.
void SequencerView::handlePan(GestureRecognizer& r)
{
    const auto s = r.numberOfTouches() > 0 ? r.touches().front()->locationIn(this) : r.locationIn(this);
    // Two fingers belong to the pinch. Clearing panning here makes the next one-finger call start
    // afresh from its own position, so the view does not jump when a finger lifts.
    if (r.numberOfTouches() == 2)
    {
        panning = false;
        surface.setPanning(false);
        surface.setReleaseVelocity(0.0f);
        touchStart = s;
        return;
    }
    if (!panning)
    {
        panning = true;
        surface.setPanning(true);
        surface.setReleaseVelocity(0.0f);
        touchStart = s;
        hideMenu();
        return;
    }
    if (r.state() == State::changed)
    {
        // A held selection is being dragged by the long press; scrolling underneath it would move
        // the notes relative to the finger a second time.
        if (auto* b = bracket(); b != nullptr && b->isGrabbed())
        {
            surface.setReleaseVelocity(0.0f);
            return;
        }
        // Only the horizontal speed is kept for the release.
        surface.setReleaseVelocity(mPan->velocityIn(this).x);
        const float dy = touchStart.y - s.y;
        const float dx = touchStart.x - s.x;
        const float rowHeight = surface.getRowHeight();
        const float span = surface.getRowEnd() - surface.getRowBegin();
        // Rows count upwards while pixels count downwards, so a finger moving down raises the
        // range. With rows 48 to 60 at 20 pixels each, 40 pixels down gives 50 to 62; if the
        // highest row is 61, the range is moved back to 49 to 61.
        float b = surface.getRowBegin() - dy / rowHeight;
        float e = surface.getRowEnd() - dy / rowHeight;
        if (b < surface.getRowMin())
        {
            b = surface.getRowMin();
            e = surface.getRowMin() + span;
        }
        if (e > surface.getRowMax())
        {
            b = surface.getRowMax() - span;
            e = surface.getRowMax();
        }
        surface.setRowRangeBegin(b, e);

        const float scale = surface.getWidthScale();
        // Pixels divided by the scale give ticks. At 0.5 pixels per tick, a finger going right by
        // 30 pixels moves a view of 40 to 440 back by 60 ticks; the start would be -20, so the
        // view becomes 0 to 400.
        float t0 = surface.getStart() + dx / scale;
        float t1 = surface.getEnd() + dx / scale;
        if (t0 < 0.0f)
        {
            t0 = 0.0f;
            t1 = surface.getEnd() - surface.getStart();
        }
        if (t1 > surface.getMaxEnd())
        {
            // The start moves back by as much as the end overshot, which keeps the span.
            t0 = t0 - t1 + surface.getMaxEnd();
            t1 = surface.getMaxEnd();
        }
        // Answers whether the view moved; a range it refuses leaves it as it was.
        (void)surface.setViewPosition(t0, t1);
        touchStart = s;
    }
    else if (r.state() == State::ended || r.state() == State::cancelled)
    {
        panning = false;
        surface.setPanning(false);
        if (auto* b = bracket())
            b->setDragging(false);
    }
}

// Serves two gestures: with a grabbed selection two fingers stretch its notes, otherwise they zoom
// the time axis. Once a stretch has begun, changingLength keeps the same gesture from turning into
// a zoom if the grab ends first.
void SequencerView::handlePinch(GestureRecognizer& r)
{
    surface.setReleaseVelocity(0.0f);
    const float scale = mPinch->scale();
    const auto location = toContent(r.locationIn(this));
    // Orders the fingers by tick so that left and right do not depend on which one landed first.
    // It reads two touches, so the caller must check the count before calling it.
    const auto twoFingers = [this, &r]() -> std::pair<Point, Point>
    {
        const auto a = toContent(r.touches()[0]->locationIn(this));
        const auto b = toContent(r.touches()[1]->locationIn(this));
        return b.x < a.x ? std::pair{ b, a } : std::pair{ a, b };
    };
    switch (r.state())
    {
    case State::began:
    {
        changingLength = false;
        pinchCenter = location;
        pstart = surface.getStart();
        pend = surface.getEnd();
        pscale = scale;
        hideMenu();
        pinchDiff = 0.0f;
        if (r.numberOfTouches() >= 2)
        {
            std::tie(pinchLeft, pinchRight) = twoFingers();
            if (auto* d = surface.getDelegate())
                pinchMoveDelta = d->startPoint() - pinchLeft;
            pinchDiff = pinchRight.x - pinchLeft.x;
        }
        return;
    }
    case State::changed:
    {
        auto* b = bracket();
        if (b != nullptr && b->isGrabbed() && r.numberOfTouches() >= 2)
        {
            changingLength = true;
            const auto [left, right] = twoFingers();
            const float w = right.x - left.x;
            // Zero means there is no reference width yet. Taking the present width makes the first
            // change zero rather than the whole gap between the fingers.
            if (pinchDiff == 0.0f)
                pinchDiff = w;
            if (auto* d = surface.getDelegate();
                d != nullptr && d->eventsChangeLength(b->getSelectedEvents(), w - pinchDiff))
            {
                // The reference width moves on only when the delegate accepts the change, so
                // refused steps add up. From 200, a width of 230 asks for 30; if that is refused,
                // a width of 250 asks for 50.
                pinchDiff = w;
                // The height comes from the stored finger position, not the current one, so an
                // uneven stretch does not push the notes to another row.
                if (auto* still = bracket())
                    selectionDragged(*still, { left.x + pinchMoveDelta.x, pinchLeft.y });
            }
            if (std::abs(std::abs(left.y - right.y) - std::abs(pinchLeft.y - pinchRight.y)) >
                stretchRestartDistance)
            {
                pinchLeft = left;
                pinchRight = right;
            }
            encloseSelectedEvents();
        }
        else if (r.numberOfTouches() >= 2 && !changingLength)
        {
            const double x = location.x;
            const double start = surface.getStart();
            const double end = surface.getEnd();
            const double oldSpan = static_cast<double>(pend) - static_cast<double>(pstart);
            // The difference in scale since the last step acts as the zoom factor, since pscale,
            // pstart and pend are renewed after every step. Going from 1.0 to 1.25 divides the
            // span by 1.25.
            const double divisor = (static_cast<double>(scale) - static_cast<double>(pscale)) + 1.0;
            // Fingers that closed by a whole scale step in one move would ask for an endless span.
            if (end > start && divisor > 0.0)
            {
                const double frac = (x - start) / (end - start);
                const double newSpan = oldSpan / divisor;
                const double delta = newSpan - oldSpan;
                // The change in span is shared out so that the tick between the fingers stays in
                // place. For a view of 1000 to 2000 and fingers at 1250, frac is 0.25; a span of
                // 800 gives 1050 to 1850, where 1250 is again a quarter of the way in.
                double s = pstart - delta * frac;
                double e = pend + delta * (1.0 - frac);
                if (s < 0.0)
                {
                    // Below zero the whole range shifts right and keeps its span: -100 to 900
                    // becomes 0 to 1000. At the far end the range is cut short instead.
                    e -= s;
                    s = 0.0;
                }
                e = std::min(e, static_cast<double>(surface.getMaxEnd()));
                // Answers whether the view moved; a range it refuses leaves it as it was.
                if (e - s >= static_cast<double>(minimumSpan))
                    (void)surface.setViewPosition(static_cast<float>(s), static_cast<float>(e));
            }
            pscale = scale;
            pinchCenter = location;
            // Read back from the surface rather than taken from s and e, so the next step starts
            // from what is really shown even if this range was refused.
            pstart = surface.getStart();
            pend = surface.getEnd();
        }
        pinchCenter = location;
        return;
    }
    case State::ended:
        changingLength = false;
        pinchDiff = 0.0f;
        return;
    case State::possible:
    case State::cancelled:
    case State::failed:
        return;
    }
}

void SequencerView::handlePluck(GestureRecognizer& r)
{
    if (r.state() != State::ended || mPluck->recentArea() <= 0.0f)
        return;
    // The ratio is above 1 when the fingers closed and below 1 when they opened: 9000 down to 3000
    // gives 3, and the reverse gives about 0.33. Between pasteRatio and cutRatio nothing happens.
    // The test above keeps the divisor positive.
    const float ratio = mPluck->startArea() / mPluck->recentArea();
    if (ratio > cutRatio)
    {
        if (bracket() != nullptr)
            cut();
    }
    else if (ratio < pasteRatio)
    {
        auto* d = surface.getDelegate();
        if (d != nullptr && d->canPaste())
        {
            // paste() takes its position from longPressAt, so the centre of the fingers has to be
            // stored there first.
            longPressAt = mPluck->center();
            paste();
        }
    }
}

void SequencerView::cancelGestures()
{
    // A held bracket corner ends as a release, so the recognisers come back on.
    endHandleDrag();
    auto* b = bracket();
    // Remembered before the recognisers are switched, because handlers may run while that happens.
    const bool wasGrabbed = b != nullptr && b->isGrabbed();
    for (GestureRecognizer* r :
         std::initializer_list<GestureRecognizer*>{ mPinch, mLongPress, mTap, mPan, mPluck })
        if (r->isEnabled())
        {
            r->setEnabled(false);
            r->setEnabled(true);
        }
    panning = false;
    changingLength = false;
    pinchDiff = 0.0f;
    surface.setPanning(false);
    surface.setPanGestureIdle(true);
    surface.setReleaseVelocity(0.0f);
    if (wasGrabbed && bracket() != nullptr)
    {
        // The notes already moved; the drag ends where it is, with its undo entry.
        if (auto* d = surface.getDelegate())
            d->eventsDragComplete(bracket()->getSelectedEvents(), {});
        if (auto* still = bracket())
            still->setGrabbed(false);
    }
}

//==============================================================================
// Selection

void SequencerView::createSelection()
{
    // The bracket reports size changes to its delegate, so without this link dragging a corner
    // would not update the selection here. The grid value is handed over at creation.
    auto& b = surface.createSelection();
    b.setDelegate(this);
    if (auto* d = surface.getDelegate())
        b.setGridValue(d->gridValue());
}

void SequencerView::clearSelection()
{
    heldHandle.reset();
    surface.clearSelection();
}

void SequencerView::encloseSelectedEvents()
{
    surface.encloseSelectedEvents();
}

void SequencerView::selectAll()
{
    const auto& views = surface.getSequencerEventViews();
    // With no notes the method leaves before createSelection(), so an existing bracket is not
    // replaced by an empty one.
    if (views.empty())
        return;
    createSelection();
    auto* b = bracket();
    Rect area;
    bool first = true;
    for (auto* v : views)
    {
        b->selectView(*v);
        area = first ? v->getFrame() : area.getUnion(v->getFrame());
        first = false;
    }
    b->enclose(area, surface);
    encloseSelectedEvents();
}

// Opens a drag on a grabbed bracket. Its dragging flag is what selectionDragged() checks, so no
// drag reaches the delegate without this call first. The height is converted to a row, so the
// delegate receives ticks and rows rather than pixels.
void SequencerView::selectionTouched(SelectionView& selectionView, Point contentPoint)
{
    if (!selectionView.isGrabbed())
        return;
    selectionView.setDragging(true);
    const Point tickAndRow{ contentPoint.x, surface.pixelToRow(contentPoint.y) };
    selectionView.setTouchDown(tickAndRow);
    if (auto* d = surface.getDelegate())
        d->eventsBeginDrag(selectionView.getSelectedEvents(), tickAndRow);
}

void SequencerView::selectionDragged(SelectionView& selectionView, Point contentPoint)
{
    if (!selectionView.isDragging())
        return;
    if (auto* d = surface.getDelegate())
        d->eventsDrag(selectionView.getSelectedEvents(),
                      { contentPoint.x, surface.pixelToRow(contentPoint.y) });
    // The bracket is fitted again from where the notes now are, which need not be where the finger
    // is.
    encloseSelectedEvents();
}

// While a corner is held its finger must not also count as a tap, a long press or a scroll. The
// pinch and pluck recognisers are left as they are.
void SequencerView::setResizeRecognizersEnabled(bool enabled)
{
    mTap->setEnabled(enabled);
    mLongPress->setEnabled(enabled);
    mPan->setEnabled(enabled);
}

void SequencerView::selectionSizeBeginChange(SelectionView&)
{
    setResizeRecognizersEnabled(false);
    hideMenu();
}

void SequencerView::selectionSizeChanged(SelectionView& b)
{
    const auto area = surface.surfaceToContent(b.enclosure());
    for (auto* v : surface.getSequencerEventViews())
    {
        // A note belongs to the selection when its centre is inside the enclosure, so one reaching
        // from tick 100 to 200 joins once tick 150 is covered and its row's middle is too.
        if (area.contains(v->getFrame().getCentre()))
            b.selectView(*v);
        else
            v->setSelect(false);
    }
    if (b.getSelectedEvents().empty())
        clearSelection();
}

void SequencerView::selectionSizeEndChange(SelectionView& b)
{
    setResizeRecognizersEnabled(true);
    if (!b.getSelectedEvents().empty())
    {
        const float rowHeight = surface.getRowHeight();
        // The grid of rows is shifted by the part of a row scrolled off. With the range starting
        // at 48.25 and rows of 20 pixels the offset is 5, so a top edge at 47 goes to 45 and a
        // height of 52 to 60.
        const float offset = rowHeight * std::fmod(surface.getRowBegin(), 1.0f);
        const auto c = b.getContentRect();
        const float y = std::round((c.getY() - offset) / rowHeight) * rowHeight + offset;
        const float h = std::round(c.getHeight() / rowHeight) * rowHeight;
        float x = c.getX();
        float w = c.getWidth();
        // Taken before the bracket is fitted below, so membership follows the area that was
        // dragged and not the rounded one.
        const auto area = surface.surfaceToContent(b.enclosure());
        b.deselectViews();
        for (auto* v : surface.getSequencerEventViews())
        {
            const auto f = v->getFrame();
            if (!area.contains(f.getCentre()))
                continue;
            b.selectView(*v);
            // The bracket widens to cover its notes whole. With x 100 and width 200, a note from
            // 80 to 350 first makes the width 250; the left edge then adds 20, giving 80 to 350.
            // The right edge goes first because it is measured from the old x.
            if (f.getRight() > x + w)
                w = f.getRight() - x;
            if (f.getX() < x)
            {
                w += x - f.getX();
                x = f.getX();
            }
        }
        b.enclose({ x, y, w, h }, surface);
    }
    if (b.getSelectedEvents().empty())
    {
        clearSelection();
        hideMenu();
    }
}

//==============================================================================
// Edit menu

bool SequencerView::canPerformAction(Command command) const
{
    // Decides what the menu offers. Paste needs the absence of a selection and the other edits
    // need one, while Select All fits both cases. perform() does not ask again, so the commands
    // check the bracket and delegate they need themselves.
    const bool selected = bracket() != nullptr;
    auto* d = surface.getDelegate();
    switch (command)
    {
    case Command::paste:
        return !selected && d != nullptr && d->canPaste();
    case Command::snap:
        return selected && d != nullptr && d->canSnapEventsToGrid(bracket()->getSelectedEvents());
    case Command::selectAll:
        return true;
    case Command::cut:
    case Command::copy:
    case Command::deleteSelection:
    case Command::tuneEdit:
    case Command::velocityEdit:
    case Command::resonanceEdit:
    case Command::filterEdit:
    case Command::duplicate:
        return selected;
    }
    return false;
}

// Builds the entries in the order the menu lists them. Unavailable commands are left out rather
// than shown disabled: without a selection and with nothing to paste, Select All stands alone.
std::vector<SequencerView::MenuEntry> SequencerView::menuEntries() const
{
    std::vector<MenuEntry> entries;
    const auto offer = [this, &entries](const char* title, Command command)
    {
        if (canPerformAction(command))
            entries.push_back({ title, command });
    };
    if (bracket() != nullptr)
    {
        auto* d = surface.getDelegate();
        if (d != nullptr && d->usingAdvancedNotes())
        {
            offer("Tune...", Command::tuneEdit);
            offer("Velocity...", Command::velocityEdit);
            offer("Resonance...", Command::resonanceEdit);
            offer("Filter...", Command::filterEdit);
        }
        else
            offer("Velocity...", Command::velocityEdit);
        offer("Fix to Grid", Command::snap);
        offer("Duplicate", Command::duplicate);
        offer("Cut", Command::cut);
        offer("Copy", Command::copy);
        offer("Delete", Command::deleteSelection);
        offer("Select All", Command::selectAll);
    }
    else
    {
        offer("Select All", Command::selectAll);
        offer("Paste", Command::paste);
    }
    return entries;
}

void SequencerView::changed()
{
    setNeedsDisplay();
    // The callback is optional, and it is called after the redraw has been requested.
    if (onChange)
        onChange();
}

// The path taken by menu items. One changed() after the command covers them all, so the commands
// need not announce themselves.
void SequencerView::perform(Command command)
{
    performCommand(command);
    changed();
}

void SequencerView::performCommand(Command command)
{
    switch (command)
    {
    case Command::tuneEdit:
        parameterEdit(tuneType);
        return;
    case Command::velocityEdit:
        parameterEdit(velocityType);
        return;
    case Command::resonanceEdit:
        parameterEdit(resonanceType);
        return;
    case Command::filterEdit:
        parameterEdit(filterType);
        return;
    case Command::snap:
        snap();
        return;
    case Command::duplicate:
        duplicate();
        return;
    case Command::cut:
        cut();
        return;
    case Command::copy:
        copy();
        return;
    case Command::paste:
        paste();
        return;
    case Command::deleteSelection:
        deleteSelection();
        return;
    case Command::selectAll:
        selectAll();
        return;
    }
}

void SequencerView::showMenu()
{
    if (menuShowing)
        return;
    std::vector<platform::ui::MenuItem> items;
    // The command is captured by value because entry is gone once the loop moves on, long before
    // an item is chosen.
    for (const auto& entry : menuEntries())
        items.push_back({ entry.title, [this, c = entry.command] { perform(c); } });
    Point at = longPressAt;
    if (auto* b = bracket())
        at = { b->getFrame().getCentreX(), b->getFrame().getY() };
    else
        selectAllShowing = true;
    menuShowing = true;
    // The old menu's handler would clear the flags just set if it ran while the menu is being
    // replaced, so it is removed first.
    if (menu != nullptr)
        menu->onClose = nullptr;
    menu = std::make_unique<platform::ui::Menu>(std::move(items));
    menu->onClose = [this]
    {
        menuShowing = false;
        selectAllShowing = false;
    };
    if (window() != nullptr)
        menu->showAt(at, *this);
}

void SequencerView::hideMenu()
{
    // The flags are cleared here and not left to onClose, since a menu built without a window was
    // not opened and has nothing to close.
    selectAllShowing = false;
    menuShowing = false;
    if (menu != nullptr && menu->isOpen())
        menu->close();
}

void SequencerView::snap()
{
    auto* d = surface.getDelegate();
    auto* b = bracket();
    if (b == nullptr || d == nullptr)
        return;
    const auto notesSpan = [b]
    {
        // Stays empty when no note is selected, so an empty selection is not mistaken for a
        // rectangle at the origin.
        std::optional<Rect> span;
        for (const auto* v : b->getSelectedEvents())
            span = span ? span->getUnion(v->getFrame()) : v->getFrame();
        return span;
    };
    const auto before = notesSpan();
    d->snapEventsToGrid(b->getSelectedEvents());
    // The bracket goes with its notes; left behind, a tap where they were would still open the menu.
    if (const auto after = notesSpan(); before && after)
        b->enclose(b->getContentRect().translated(after->getX() - before->getX(), 0.0f), surface);
    encloseSelectedEvents();
}

void SequencerView::cut()
{
    auto* d = surface.getDelegate();
    if (bracket() == nullptr || d == nullptr)
        return;
    // A copy of the list, since the delegate may alter the selection while it removes the notes.
    // The bracket is cleared only after the call, and deleteSelection() follows the same order.
    const auto views = bracket()->getSelectedEvents();
    d->eventsCut(views);
    clearSelection();
}

void SequencerView::copy()
{
    if (auto* d = surface.getDelegate(); d != nullptr && bracket() != nullptr)
        d->eventsCopy(bracket()->getSelectedEvents());
}

void SequencerView::deleteSelection()
{
    auto* d = surface.getDelegate();
    if (bracket() == nullptr || d == nullptr)
        return;
    const auto views = bracket()->getSelectedEvents();
    d->eventsDelete(views);
    clearSelection();
}

void SequencerView::duplicate()
{
    auto* d = surface.getDelegate();
    auto* b = bracket();
    if (b == nullptr || d == nullptr)
        return;
    // The width of the enclosure in pixels becomes ticks: 200 pixels at 0.5 pixels per tick moves
    // the copies by 400, directly behind the originals.
    const float moveBy = b->enclosure().getWidth() / surface.getWidthScale();
    const auto previous = b->getContentRect();
    // The list is copied before deselectViews() runs, because the delegate needs the original
    // notes afterwards.
    const auto views = b->getSelectedEvents();
    b->deselectViews();
    const auto copies = d->eventsDuplicate(views, moveBy);
    if ((b = bracket()) == nullptr)
        return;
    for (auto* event : copies)
    {
        auto& v = d->viewForEvent(*event);
        // Each copy gets its view on the surface before it is selected, and the bracket then moves
        // by the same distance as the notes.
        surface.addView(v, *event);
        b->selectView(v);
    }
    b->enclose(previous.translated(moveBy, 0.0f), surface);
    encloseSelectedEvents();
}

void SequencerView::paste()
{
    auto* d = surface.getDelegate();
    if (d == nullptr)
        return;
    clearSelection();
    createSelection();
    // Only the tick is passed on; the height of the press plays no part in the paste.
    const auto pasted = d->pasteAt(toContent(longPressAt).x);
    auto* b = bracket();
    if (b == nullptr)
        return;
    Rect area;
    bool first = true;
    for (auto* event : pasted)
    {
        auto& v = d->viewForEvent(*event);
        area = first ? v.getFrame() : area.getUnion(v.getFrame());
        first = false;
        surface.addView(v, *event);
        b->selectView(v);
    }
    b->enclose(area, surface);
    encloseSelectedEvents();
}

//==============================================================================
// Note-parameter popover

void SequencerView::parameterEdit(int type)
{
    hideMenu();
    // The old popover is closed while its controller still exists; the next line replaces that
    // controller.
    dismissParameterPopover();
    paramController = SequencerParameterController::parameterControllerInPopover(this);
    paramController->setParameterType(type);
    // The tag is what sequencerParameterControllerValueChanged() switches on, so it must be set
    // before a step can arrive.
    paramController->view().setTag(type);
    Rect anchor{ 0.0f, 0.0f, 1.0f, 1.0f };
    if (auto* b = bracket())
    {
        anchor = b->getFrame();
        // A bracket larger than the window in both directions leaves no edge to point at, so a
        // one-pixel corner is used. In a window of 1000 by 700, one of 1500 by 900 is replaced but
        // one of 1500 by 500 is kept.
        if (auto* root = window(); root != nullptr && anchor.getWidth() > root->bounds().getWidth() &&
                                   anchor.getHeight() > root->bounds().getHeight())
            anchor = { 0.0f, 0.0f, 1.0f, 1.0f };
    }
    if (auto* d = surface.getDelegate())
        d->visualizeEvents(surface.getSequencerEventViews(), type);
    auto* popover = paramController->containingPopover();
    popover->setDelegate(this);
    if (window() != nullptr)
        popover->presentFromRect(anchor, *this, platform::ui::ArrowDirection::any, true);
    surface.setLastEventType(type);
}

void SequencerView::sequencerParameterControllerValueChanged(SequencerParameterController& c, float value)
{
    auto* d = surface.getDelegate();
    if (d == nullptr)
        return;
    const auto& views = selectedEvents();
    // Runs changed() on whichever return is taken below, after the delegate has applied the step.
    const juce::ScopeGuard redraw{ [this] { changed(); } };
    switch (c.view().tag())
    {
    case velocityType:
        // The slots are velocity, filter, resonance and tune, in that order. Each case fills its
        // own and sends zero in the rest, which as a change adds nothing.
        d->eventsSetParameter(views, value, 0.0f, 0.0f, 0.0f);
        return;
    case tuneType:
        // Tune counts in semitones, so the step of 0.01 is multiplied before it is sent.
        d->eventsSetParameter(views, 0.0f, 0.0f, 0.0f, value * tuneSemitonesPerUnit);
        return;
    case resonanceType:
        d->eventsSetParameter(views, 0.0f, 0.0f, value, 0.0f);
        return;
    case filterType:
        d->eventsSetParameter(views, 0.0f, value, 0.0f, 0.0f);
        return;
    default:
        return;
    }
}

bool SequencerView::popoverShouldDismiss(platform::ui::Popover& popover)
{
    // Closed here without the fade; the controller stays until the next popover or the surface goes.
    popover.dismiss(false);
    // The answer is false because the popover has already been dismissed by the line above.
    return false;
}

void SequencerView::popoverDidDismiss(platform::ui::Popover&)
{
}

void SequencerView::dismissParameterPopover()
{
    if (paramController == nullptr)
        return;
    if (auto* popover = paramController->containingPopover())
    {
        // Detached before closing, so this dismissal is not reported back here.
        popover->setDelegate(nullptr);
        if (popover->isVisible())
            popover->dismiss(false);
    }
}

//==============================================================================
// Recogniser delegate

bool SequencerView::gestureShouldReceiveTouch(GestureRecognizer& r, const platform::ui::Touch& touch)
{
    // A new finger changes the distance the pinch measures, so its references are taken again from
    // the present view. The zero pinchDiff makes handlePinch() pick a new width at its next
    // stretch. No touch is refused.
    if (&r == mPinch)
    {
        pinchDiff = 0.0f;
        pinchCenter = toContent(touch.locationIn(this));
        pstart = surface.getStart();
        pend = surface.getEnd();
        pscale = mPinch->scale();
    }
    return true;
}

bool SequencerView::gestureShouldRecognizeSimultaneously(GestureRecognizer& a, GestureRecognizer& b)
{
    // These three have to run side by side: a held selection is stretched by the pinch, and the
    // pan has to notice a second finger. Both recognisers must be in the group.
    const auto together = [this](const GestureRecognizer& r)
    { return &r == mPinch || &r == mLongPress || &r == mPan; };
    return together(a) && together(b);
}

//==============================================================================
// View

void SequencerView::draw(juce::Graphics& g)
{
    surface.paint(g);
}

// Looks for a corner of the bracket under the new touches. The first hit takes the corner and its
// touch id, and further touches are ignored until it is released.
void SequencerView::touchesBegan(const TouchSet& touches)
{
    surface.setReleaseVelocity(0.0f);
    auto* b = bracket();
    if (b == nullptr || b->areHandlesHidden() || heldHandle.has_value())
        return;
    for (const auto* t : touches)
    {
        const auto at = t->locationIn(this);
        // Handle frames are relative to the bracket: with its frame at 100, 50, a touch at 104, 53
        // is tested as 4, 3.
        const auto local = at - b->getFrame().getPosition();
        for (int h = 0; h < 4; ++h)
            if (b->getHandleFrame(h).contains(local))
            {
                heldHandle = h;
                handleTouchId = t->id;
                handleLast = at;
                b->setDelegate(this);
                b->expanderTouched(h);
                return;
            }
    }
}

void SequencerView::touchesMoved(const TouchSet& touches)
{
    if (!heldHandle.has_value())
        return;
    auto* b = bracket();
    // The bracket may have gone since the last move, so the held corner is forgotten rather than
    // used.
    if (b == nullptr)
    {
        heldHandle.reset();
        return;
    }
    for (const auto* t : touches)
        if (t->id == handleTouchId)
        {
            const auto at = t->locationIn(this);
            // A refused step keeps the old reference, so the finger must make up the difference.
            if (b->expanderMoved(*heldHandle, at - handleLast))
                handleLast = at;
            changed();
            return;
        }
}

void SequencerView::touchesEnded(const TouchSet& touches)
{
    for (const auto* t : touches)
        if (heldHandle.has_value() && t->id == handleTouchId)
            endHandleDrag();
}

void SequencerView::touchesCancelled(const TouchSet& touches)
{
    // A cancelled touch counts as a release, so the bracket keeps the size it had reached.
    touchesEnded(touches);
}

void SequencerView::endHandleDrag()
{
    // Makes the call harmless when no corner is held, which cancelGestures() relies on.
    if (!heldHandle.has_value())
        return;
    const int handle = *heldHandle;
    // Cleared before the bracket is told, so that callbacks made during the release find no corner
    // held; the number is kept in handle for the call.
    heldHandle.reset();
    handleTouchId = -1;
    if (auto* b = bracket())
        b->expanderReleased(handle);
    else
        setResizeRecognizersEnabled(true);
    changed();
}

} // namespace orvane
