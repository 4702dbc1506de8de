/*
 * Maps notes, grid lines and row lines from ticks and rows to surface pixels, keeps the visible
 * range and paints the result. A change of view first sets the time scale or row height, then
 * rebuilds what depends on it: lines, the selection's area and, for rows, the note frames. Frames
 * are in ticks across, so moving through time leaves them alone. Several lists share raw pointers
 * to events and views without owning them, so a note that goes away must leave each list. The
 * timer carries a pan on and widens notes that have no end yet.
 */
#include "sequencer/pianoroll/Sequencer.h"

#include "sequencer/pianoroll/SequencerStyles.h"
#include "ui/controls/Geometry.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

namespace
{

// Must agree with the default rowBegin and rowEnd, 36 and 96, because the constructor takes
// rowHeight from this and not from them.
constexpr float initialVisibleRows = 60.0f;
constexpr float shownTicksAtStart = 3840.0f;
/** A pan's release velocity is held to this many pixels a second either way. */
constexpr float maxReleaseVelocity = 1000.0f;
// A timer step moves the view by this many seconds' worth of velocity: 600 pixels a second gives
// 60 pixels a step.
constexpr float inertiaSeconds = 0.1f;
constexpr float decayWhileHeld = 0.8f;
// From 1000 pixels a second, the velocity drops below inertiaStopsBelow after 29 steps at this
// rate, against 14 at decayWhileHeld.
constexpr float decayFree = 0.9f;
constexpr float inertiaStopsBelow = 48.0f;

} // namespace

Sequencer::Sequencer(juce::Rectangle<float> frame) : bounds(frame.withZeroOrigin())
{
    // Comes before setViewPosition, whose refresh builds grid line frames from rowHeight.
    rowHeight = frame.getHeight() / initialVisibleRows;
    scrollOffsetY = -bounds.getHeight();
    playHead = { 0.0f, 0.0f, 1.0f, bounds.getHeight() };
    setViewPosition(0.0f, shownTicksAtStart);
    refreshRows();
    scrollToRow(rowBegin + 12.0f);
}

Sequencer::~Sequencer()
{
    clearSelection();
}

// No delegate gives the same 0 as a delegate without a grid, so refresh and addBar need one
// fallback for both cases.
float Sequencer::gridOrZero() const
{
    return delegate != nullptr ? delegate->gridValue() : 0.0f;
}

//==============================================================================
bool Sequencer::setViewPosition(float s, float e)
{
    // An empty range would make the scale infinite.
    if (!(s < e) || s < 0.0f || e > maxEnd)
        return false;
    // Set before refresh, since addBar divides by it. A width of 960 pixels over 3840 ticks gives
    // 0.25 pixels a tick, and s = 1920 then gives an offset of 480, which puts s on the left edge.
    widthScale = bounds.getWidth() / (e - s);
    scrollOffsetX = s * widthScale;
    const float oldSpan = end - start;
    start = s;
    end = e;
    // A plain scroll keeps the span, and the one-tick allowance stops rounding in s and e from
    // counting as a zoom.
    if (std::abs(std::abs(oldSpan) - std::abs(e - s)) > 1.0f)
        didScale();
    if (delegate != nullptr)
        delegate->didSetPosition(start, end);
    refresh();
    // The bracket's content area stays the same; enclosing it again places it by the new scale and
    // offset.
    encloseSelectedEvents();
    return true;
}

// e must lie above b, because rowHeight is the height divided by their difference. A range equal
// to the stored one returns early and sends the delegate nothing.
void Sequencer::setRowRangeBegin(float b, float e)
{
    // Asking for 36 to 96 stores 35.99 to 95.99, so the floor and ceil in refreshRows give lines
    // for rows 35 to 95.
    const auto newBegin = static_cast<float>(static_cast<double>(b) - 0.01);
    const auto newEnd = static_cast<float>(static_cast<double>(e) - 0.01);
    if (newBegin == rowBegin && newEnd == rowEnd)
        return;
    if (selection != nullptr)
    {
        // Measured while rowBegin still holds the old value, as rowToPixel counts from it. With
        // rows 10 pixels high, going up 12 rows gives 120, which moves the bracket down with its
        // notes.
        const float shift = rowToPixel(rowBegin) - rowToPixel(newBegin);
        selection->enclose(selection->getContentRect().translated(0.0f, shift), *this);
    }
    rowBegin = newBegin;
    rowEnd = newEnd;
    rowHeight = bounds.getHeight() / (rowEnd - rowBegin);
    refreshRows();
    refresh();
    // A frame's y depends on rowBegin and rowHeight, so views that have an event are placed again
    // once both are new.
    for (auto* v : sequencerEventViews)
        if (const auto* event = v->getSequencerEvent())
            v->setFrame(rectForEvent(*event));
    if (delegate != nullptr)
        delegate->rowsDidScrollBegin(rowBegin, rowEnd);
}

// Limits y to the range from top - h to -h. Rows 800 pixels tall in a height of 600 allow -800 to
// -600; rows that just fill the height leave only -h, with content y = 0 on the bottom edge.
float Sequencer::clipY(float y) const
{
    const float h = bounds.getHeight();
    const float t = rowHeight * (rowEnd - rowBegin);
    const float top = t >= h ? h - t : -0.0f;
    if (y > -h)
        y = -h;
    if (y < top - h)
        y = top - h;
    return y;
}

void Sequencer::scrollToRow(float row)
{
    scrollOffsetY = clipY(-bounds.getHeight() - (row - rowBegin) * rowHeight);
    encloseSelectedEvents();
}

//==============================================================================
void Sequencer::refresh()
{
    // A hidden line's index is already in the queue, so only visible ones are added; otherwise one
    // slot could be handed out twice.
    for (size_t i = 0; i < bars.size(); ++i)
        if (!bars[i].hidden)
        {
            bars[i].hidden = true;
            hiddenBarQueue.push_back(i);
        }

    double step = gridOrZero();
    // Without a grid the step is one beat: 480 ticks for a denominator of 4, 240 for 8.
    if (step == 0.0)
        step = 1920.0 / timeSigDenominator;
    // Finds a multiple of s near start. With s = 480, start = 1000 gives 1000 - 40 = 960, the line
    // at or before the left edge; a start below s, such as 100, gives the next line, 480.
    const auto firstFor = [this](double s) { return start + std::fmod(s - start, s); };
    double first = firstFor(step);
    // A grid of 120 over 61440 ticks would need 512 lines; three doublings bring it to 64 at a
    // step of 960.
    while (std::trunc((end - first) / step) > maxGridLines)
        step *= 2.0;
    // The old first line may not be a multiple of the doubled step: from start = 600, a step of
    // 480 begins at 480 but a step of 960 begins at 960.
    first = firstFor(step);
    // t is summed in double and rounded only for the line itself, so rounding errors do not add up
    // across the view.
    for (double t = first; t < end; t += step)
        addBar(std::round(static_cast<float>(t)));
}

void Sequencer::addBar(float t)
{
    // The position in quarter notes to five decimals, so bar and beat tests are exact.
    const auto q = static_cast<float>(std::trunc(static_cast<double>(t) * 208.33334) * 0.00001);
    // Beats in a quarter note: 1 in 4/4, 2 in 6/8, where a bar is 6 / 2 = 3 quarters and a beat
    // 0.5. The factor used for q lies just over 100000 / 480, so tick 480 truncates to 100000 and
    // not to 99999.
    const double g = timeSigDenominator * 0.25;
    float gs = gridOrZero();
    if (gs == 0.0f)
        gs = ticksPerQuarter;
    const bool onBar = std::fmod(static_cast<double>(q), timeSigNumerator / g) == 0.0;
    const bool onBeat = std::fmod(static_cast<double>(q), 1.0 / g) == 0.0;
    // Frames are in ticks, so pixels are divided by the scale to keep the line equally wide on
    // screen at any zoom.
    float w = 1.0f / widthScale;
    // Counts steps of the grid as set, not the doubled step refresh may be using, so a fine grid
    // seen from afar gets thin bar lines.
    if (std::trunc((end - start) / gs) <= wideBarLineSteps && onBar)
        w = barLinePixels / widthScale;

    // Reaches from one row above rowEnd down to y = 0, the bottom edge.
    const juce::Rectangle<float> frame{ t - w / 2.0f, rowToPixel(rowEnd), w,
                                        rowHeight * (rowEnd + 1.0f - rowBegin) };
    size_t index = 0;
    if (!hiddenBarQueue.empty())
    {
        index = hiddenBarQueue.back();
        hiddenBarQueue.pop_back();
    }
    else
    {
        index = bars.size();
        bars.push_back({});
    }
    // The reference is taken after any push_back, which may move the elements of bars.
    auto& line = bars[index];
    line.colour = onBar || onBeat ? SequencerStyles::barBeatColor() : SequencerStyles::subticColor();
    line.frame = frame;
    line.hidden = false;
}

// The pointers lead into bars, so they must not be kept past the next refresh or addBar, which may
// move its storage.
std::vector<const Sequencer::GridLine*> Sequencer::visibleGridLines() const
{
    std::vector<const GridLine*> result;
    for (const auto& line : bars)
        if (!line.hidden)
            result.push_back(&line);
    // Slots are reused from the back of the queue, so their order in bars says nothing about their
    // place in time.
    std::sort(result.begin(), result.end(),
              [](const GridLine* a, const GridLine* b)
              { return a->frame.getCentreX() < b->frame.getCentreX(); });
    return result;
}

void Sequencer::refreshRows()
{
    // rowHeight needs no check of its own, because the bounds are fixed and it follows from the
    // row range.
    if (rowBeginRefreshed == rowBegin && rowEndRefreshed == rowEnd)
        return;
    for (auto& row : rows)
        row.shown = false;
    size_t i = 0;
    for (float n = std::floor(rowBegin); n < std::ceil(rowEnd); n += 1.0f, ++i)
    {
        if (i == rows.size())
            rows.push_back({});
        // Slots are overwritten in order; those left from a longer range stay in the list with
        // shown false.
        rows[i] = { { 0.0f, rowToPixel(n), rowLineWidth, 1.0f }, SequencerStyles::rowColor(), true };
    }
    rowBeginRefreshed = rowBegin;
    rowEndRefreshed = rowEnd;
}

void Sequencer::didScale()
{
    for (auto* v : sequencerEventViews)
        v->setWidthScale(widthScale);
    if (delegate != nullptr)
        delegate->didScale();
}

//==============================================================================
void Sequencer::setPlayPosition(float tick)
{
    // The head is stored in surface pixels for the view of this moment, so playHeadTick reads back
    // the same tick only while start and widthScale stay as they are.
    const float x = (tick - start) * widthScale;
    playHeadHidden = x < 0.0f;
    playHead = { x, static_cast<float>(-headerHeight), 1.0f, bounds.getHeight() + headerHeight };
    // Following keeps the head in view: a page further once it leaves the right edge or lies left of it.
    if (follow && (x < 0.0f || x > bounds.getWidth()))
    {
        const float span = end - start;
        // The new page begins at the tick, but stops short of maxEnd: with a span of 3840 and
        // maxEnd at 61440, tick 60000 gives a page from 57600.
        const float s = juce::jlimit(0.0f, std::max(0.0f, maxEnd - span), tick);
        if (setViewPosition(s, s + span))
            setPlayPosition(tick);
    }
}

void Sequencer::timer()
{
    releaseVelocity = juce::jlimit(-maxReleaseVelocity, maxReleaseVelocity, releaseVelocity);
    if (releaseVelocity != 0.0f && panGestureIdle)
    {
        // A positive velocity, the content moving right, takes the view to earlier ticks.
        const float h = releaseVelocity * inertiaSeconds / widthScale;
        float s = start - h;
        float e = end - h;
        if (s < 0.0f)
        {
            // Both ends move by the overshoot so the span, and with it the zoom, is kept: -50 to
            // 3790 becomes 0 to 3840.
            e -= s;
            s = 0.0f;
        }
        if (e > maxEnd)
        {
            s = s - e + maxEnd;
            e = maxEnd;
        }
        if (panning)
            releaseVelocity *= decayWhileHeld;
        else
        {
            setViewPosition(s, e);
            releaseVelocity *= decayFree;
        }
        if (std::abs(releaseVelocity) < inertiaStopsBelow)
            releaseVelocity = 0.0f;
    }

    const float headX = playHeadTick();
    for (auto* event : incompleteNotes)
    {
        // Notes enter incompleteNotes by way of addSequencerEvent, which already uses the
        // delegate, so it must stay set while any are listed.
        auto& view = delegate->viewForEvent(*event);
        const float startTick = event->startPosition();
        if (startTick < headX - growAfterTicks)
        {
            const float w = headX - startTick;
            const auto frame = view.getFrame();
            // The frame only ever widens here, so a play head that jumps back does not shrink the
            // note.
            if (w > frame.getWidth())
                view.setFrame({ startTick, frame.getY(), w, frame.getHeight() });
        }
    }
}

//==============================================================================
void Sequencer::addSequencerEvent(SequencerEvent& event)
{
    events.push_back(&event);
    // A negative end position marks a note still being recorded; the timer then widens it until
    // completeNotes or a removal drops it from the list.
    if (event.endPosition() < 0.0f)
        incompleteNotes.push_back(&event);
    auto& view = delegate->viewForEvent(event);
    view.setWidthScale(widthScale);
    addView(view, event);
}

void Sequencer::addView(SequencerEventView& view, SequencerEvent& event)
{
    view.setFrame(rectForEvent(event));
    view.setSequencerEvent(&event);
    // A view already on the surface is only placed again.
    if (onSurface.insert(&view).second)
    {
        contentViews.push_back(&view);
        sequencerEventViews.push_back(&view);
    }
}

// A note without an end reaches to the play head. With rowBegin at 36 and rows 10 pixels high, row
// 60 has its top at y = -250.
juce::Rectangle<float> Sequencer::rectForEvent(const SequencerEvent& event) const
{
    const float s = event.startPosition();
    const float e = event.endPosition();
    const float width = e >= 0.0f ? e - s : playHeadTick() - s;
    return { s, rowToPixel(event.rowPosition()), width, rowHeight };
}

void Sequencer::clearEvents()
{
    // The bracket keeps its area; the views it listed go with the notes.
    if (selection != nullptr)
        selection->deselectViews();
    contentViews.clear();
    onSurface.clear();
    events.clear();
    sequencerEventViews.clear();
    incompleteNotes.clear();
}

void Sequencer::removeEvent(SequencerEvent& event)
{
    const auto erase = [](auto& list, auto* item)
    { list.erase(std::remove(list.begin(), list.end(), item), list.end()); };
    // Loops over a copy, because the body erases from sequencerEventViews.
    for (auto* v : std::vector<SequencerEventView*>(sequencerEventViews))
        if (v->getSequencerEvent() == &event)
        {
            // The selection lets go of the view before the lists do, so the bracket is not left
            // listing a note that is gone.
            if (selection != nullptr)
                selection->forgetView(*v);
            erase(contentViews, v);
            erase(sequencerEventViews, v);
            onSurface.erase(v);
        }
    erase(events, &event);
    erase(incompleteNotes, &event);
}

// Rebuilds the list from the end positions, so call it after those are set. Frames are not
// touched: a finished note keeps its grown width until it is placed again.
void Sequencer::completeNotes()
{
    incompleteNotes.clear();
    for (auto* e : events)
        if (e->endPosition() < 0.0f)
            incompleteNotes.push_back(e);
}

bool Sequencer::isSequencerEventOnScreen(const SequencerEvent& event) const
{
    // For a view of 1000 to 2000, a note from 900 to 1100 counts and one from 500 to 1000 does
    // not. A note still without an end counts only if it starts inside the view.
    return event.startPosition() < end && (event.startPosition() > start || event.endPosition() > start);
}

void Sequencer::showSequencerWithDefaultEventType(int type)
{
    if (delegate != nullptr)
        delegate->visualizeEvents(sequencerEventViews, type == 0 ? 2 : type);
}

SequencerEventView* Sequencer::viewAtPoint(juce::Point<float> contentPoint) const
{
    // Distances are measured in surface pixels, so the reach of a touch does not change with the
    // zoom.
    const auto p = contentToSurface(contentPoint);
    float best = hitDistance;
    std::vector<SequencerEventView*> candidates;
    for (auto* v : sequencerEventViews)
    {
        const float d = distanceFromPointToRect(p, contentToSurface(v->getFrame()));
        // A nearer view starts the candidates afresh and an equally near one joins them. A view at
        // exactly hitDistance still counts, as it equals the starting value of best.
        if (d < best)
        {
            candidates.assign(1, v);
            best = d;
        }
        else if (d == best || d == 0.0f)
            candidates.push_back(v);
    }
    SequencerEventView* front = nullptr;
    long frontIndex = -1;
    for (auto* v : candidates)
    {
        // Depth is looked up in contentViews, since bringToFront reorders that list and not
        // sequencerEventViews.
        const auto index = std::find(contentViews.begin(), contentViews.end(), v) - contentViews.begin();
        if (index > frontIndex)
        {
            frontIndex = index;
            front = v;
        }
    }
    return front;
}

//==============================================================================
void Sequencer::selectViews(const std::vector<SequencerEventView*>& views)
{
    if (views.empty())
        return;
    // An existing bracket keeps its area; only a new one is fitted to the union of the views'
    // frames.
    if (selection == nullptr)
    {
        auto area = views.front()->getFrame();
        for (const auto* v : views)
            area = area.getUnion(v->getFrame());
        selection = std::make_unique<SelectionView>(contentToSurface(area));
        selection->setGridValue(gridOrZero());
        selection->enclose(area, *this);
    }
    for (auto* v : views)
        selection->selectView(*v);
}

SelectionView& Sequencer::createSelection()
{
    if (selection == nullptr)
    {
        selection = std::make_unique<SelectionView>(juce::Rectangle<float>());
        selection->setGridValue(gridOrZero());
    }
    return *selection;
}

void Sequencer::clearSelection()
{
    selection.reset();
}

void Sequencer::encloseSelectedEvents()
{
    if (selection != nullptr)
        selection->enclose(selection->getContentRect(), *this);
}

void Sequencer::eventsMovedByRow(int rowDelta, float tickDelta)
{
    if (selection != nullptr)
        selection->enclose(
            selection->getContentRect().translated(tickDelta, -static_cast<float>(rowDelta) * rowHeight),
            *this);
}

//==============================================================================
juce::Point<float> Sequencer::contentToSurface(juce::Point<float> p) const
{
    // With scrollOffsetY at -600 in a height of 600, content y = 0 lands on 600, the bottom edge,
    // and y = -250 on 350.
    return { p.x * widthScale - scrollOffsetX, p.y * heightScale - scrollOffsetY };
}

juce::Rectangle<float> Sequencer::contentToSurface(juce::Rectangle<float> r) const
{
    const auto topLeft = contentToSurface(r.getTopLeft());
    return { topLeft.x, topLeft.y, r.getWidth() * widthScale, r.getHeight() * heightScale };
}

juce::Rectangle<float> Sequencer::surfaceToContent(juce::Rectangle<float> r) const
{
    return { (r.getX() + scrollOffsetX) / widthScale, (r.getY() + scrollOffsetY) / heightScale,
             r.getWidth() / widthScale, r.getHeight() / heightScale };
}

// Changes both the painting order and which of several equally near notes viewAtPoint picks. A
// view that is not on the surface is ignored.
void Sequencer::bringToFront(SequencerEventView& view)
{
    const auto it = std::find(contentViews.begin(), contentViews.end(), &view);
    if (it == contentViews.end())
        return;
    contentViews.erase(it);
    contentViews.push_back(&view);
}

//==============================================================================
namespace
{

/** Notes narrower than a pixel, drawn a run per row. Where such notes lie closer than their caps reach, the
    caps cover all but the last one's body, so a run is the caps' colour from the first cap to the last and
    the last note drawn whole on it. Order within a row is kept: a note drawn alone first ends its row's run.
 */
class NarrowNoteRuns
{
public:
    NarrowNoteRuns(juce::Graphics& context, float pixelsPerTick) : g(context), scale(pixelsPerTick) {}
    NarrowNoteRuns(const NarrowNoteRuns&) = delete;
    NarrowNoteRuns& operator=(const NarrowNoteRuns&) = delete;
    // Draws the runs still held, so the context and the views added must outlive this object.
    ~NarrowNoteRuns() { flushAll(); }

    void add(const SequencerEventView& v, juce::Point<float> origin)
    {
        constexpr float cap = SequencerEventView::capPixels;
        const float width = v.getBody().getWidth() * scale;
        auto* run = runAt(origin.y);
        // A note joins when its body colour matches and its left edge lies at most two caps past
        // the run's right edge.
        if (run != nullptr && run->colours.body == v.getColours().body && origin.x - cap <= run->right + cap)
        {
            run->right = std::max(run->right, origin.x + width);
            run->last = &v;
            run->lastOrigin = origin;
            ++run->count;
            return;
        }
        // The finished run is drawn before its slot is taken over, which keeps at most one open
        // run per row.
        if (run != nullptr)
            flush(*run);
        else
            run = &freeRun();
        *run = { origin.y,
                 origin.x,
                 origin.x + width,
                 v.getBody().getY(),
                 v.getBody().getHeight(),
                 v.getColours(),
                 &v,
                 origin,
                 1 };
    }

    /** Before a note drawn alone: what its row holds so far goes under it. */
    void endRowAt(float y)
    {
        if (auto* run = runAt(y))
            flush(*run);
    }

    void flushAll()
    {
        for (auto& run : runs)
            flush(run);
        runs.clear();
    }

private:
    struct Run
    {
        float y = 0.0f, left = 0.0f, right = 0.0f, bodyTop = 0.0f, bodyHeight = 0.0f;
        SequencerEventView::Colours colours;
        const SequencerEventView* last = nullptr;
        juce::Point<float> lastOrigin;
        int count = 0;
    };

    /** The row's run under way, if any. */
    Run* runAt(float y)
    {
        for (auto& run : runs)
            if (run.count > 0 && run.y == y)
                return &run;
        return nullptr;
    }

    Run& freeRun()
    {
        for (auto& run : runs)
            if (run.count == 0)
                return run;
        // Growing the list may move the runs, so pointers from runAt must not be held across this
        // call.
        return runs.emplace_back();
    }

    void flush(Run& run)
    {
        if (run.count == 0)
            return;
        // A single note needs no strip beneath it, as paintAt draws it whole.
        if (run.count > 1)
        {
            constexpr float cap = SequencerEventView::capPixels;
            g.setColour(run.colours.parameterBar);
            g.fillRoundedRectangle(
                { run.left - cap, run.y + run.bodyTop, run.right - run.left + 2.0f * cap, run.bodyHeight },
                SequencerEventView::capCorner);
        }
        run.last->paintAt(g, run.lastOrigin, scale);
        // A count of 0 marks the slot free for freeRun and keeps a second flush from drawing it
        // again.
        run.count = 0;
    }

    juce::Graphics& g;
    const float scale;
    std::vector<Run> runs;
};

} // namespace

void Sequencer::paint(juce::Graphics& g) const
{
    // Nothing outside the area being drawn: a timer tick asks only for the play head's strip.
    const auto clip = g.getClipBounds().toFloat();
    for (const auto* line : visibleGridLines())
    {
        auto r = contentToSurface(line->frame);
        // Rounding could leave a thin line just under a pixel wide, so it is held to one.
        r = r.withWidth(std::max(1.0f, r.getWidth()));
        if (!r.intersects(clip))
            continue;
        g.setColour(line->colour);
        g.fillRect(r);
    }
    for (const auto& row : rows)
        if (row.shown)
        {
            const auto r = contentToSurface(row.frame).withHeight(1.0f);
            if (!r.intersects(clip))
                continue;
            g.setColour(row.colour);
            g.fillRect(r);
        }
    // Only the notes in the area being drawn: a long loop holds thousands more off screen. The margin takes
    // in the caps drawn just outside a note.
    const auto drawn = clip.expanded(noteCapMargin);
    {
        // The enclosing block matters: leaving it draws the last runs, which puts them under the
        // bracket and the play head.
        NarrowNoteRuns narrow(g, widthScale);
        for (const auto* v : contentViews)
        {
            const auto r = contentToSurface(v->getFrame());
            if (!r.intersects(drawn))
                continue;
            // Whole pixels, as the notes have always been placed.
            const auto origin = r.getPosition().toInt().toFloat();
            if (r.getWidth() < 1.0f)
            {
                narrow.add(*v, origin);
                continue;
            }
            // Notes may overlap, so the row's pending run is drawn first to keep the back-to-front
            // order of contentViews.
            narrow.endRowAt(origin.y);
            v->paintAt(g, origin, widthScale);
        }
    }
    if (selection != nullptr)
    {
        // Restores the origin afterwards; the play head's rectangle is in surface pixels and would
        // otherwise be drawn shifted by the bracket's position.
        const juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(selection->getFrame().getPosition().toInt());
        selection->paint(g);
    }
    if (!playHeadHidden)
    {
        g.setColour(SequencerStyles::playHeadColor());
        g.fillRect(playHead);
    }
}

} // namespace orvane
