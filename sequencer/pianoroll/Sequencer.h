#pragma once

#include "sequencer/pianoroll/SelectionView.h"
#include "sequencer/pianoroll/SequencerDelegate.h"
#include "sequencer/pianoroll/SequencerEventView.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace orvane
{

/** The piano-roll surface's model: notes as bars on rows (one per note number, higher notes higher up)
    against time in ticks, with grid lines, row lines, a play head and the selection bracket. It holds no
    musical data: notes arrive as SequencerEvents and every edit leaves as a SequencerDelegate message.

    Coordinates. Content coordinates are ticks across and pixels up from the bottom edge (rows lie at
    negative y); the surface's are pixels from its top-left corner. Content x = start lies on the left edge
    and content y = 0 on the bottom edge; the content layer is scaled by widthScale across. Rows scroll by
    re-basing rowBegin and rowEnd. Main thread. */
class Sequencer : public SelectionContent
{
public:
    /** A grid line: its frame in content coordinates (ticks across). */
    struct GridLine
    {
        juce::Rectangle<float> frame;
        juce::Colour colour;
        bool hidden = true;
    };

    /** A row line: its frame in content coordinates. */
    struct RowLine
    {
        juce::Rectangle<float> frame;
        juce::Colour colour;
        bool shown = false;
    };

    static constexpr float ticksPerQuarter = 480.0f;
    /** The grid lines are kept near this many at most by doubling their step. */
    static constexpr int maxGridLines = 96;
    /** Bar lines are drawn wider while at most this many grid steps are visible. */
    static constexpr int wideBarLineSteps = 131;
    static constexpr float barLinePixels = 3.0f;
    /** How near, in pixels, a touch must come to a note to hit it. */
    static constexpr float hitDistance = 15.0f;
    /** A recorded note starts growing once the play head is this many ticks past its start. */
    static constexpr float growAfterTicks = 32.0f;
    static constexpr float rowLineWidth = 61440.0f;
    /** How far a note's drawing may reach outside its frame, in pixels. */
    static constexpr float noteCapMargin = 8.0f;

    explicit Sequencer(juce::Rectangle<float> frame);
    ~Sequencer() override;
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    void setDelegate(SequencerDelegate* newDelegate) { delegate = newDelegate; }
    SequencerDelegate* getDelegate() const { return delegate; }

    juce::Rectangle<float> getBounds() const { return bounds; }

    //==============================================================================
    // Time and rows
    /** Shows [s, e); a range with s >= e, s < 0 or e > maxEnd is refused. Returns whether it was taken. */
    bool setViewPosition(float s, float e);
    void didScrollTo(float s, float e)
    {
        start = s;
        end = e;
    }
    /** Shows rows [b, e), both stored 0.01 below what was asked. */
    void setRowRangeBegin(float b, float e);
    void scrollToRow(float row);
    float clipY(float y) const;
    float getScrollOffsetY() const { return scrollOffsetY; }

    float rowToPixel(float row) const { return -rowHeight * (row + 1.0f - rowBegin); }
    float pixelToRow(float y) const { return rowBegin - 1.0f - y / rowHeight; }

    float getStart() const { return start; }
    float getEnd() const { return end; }
    void setStart(float s) { start = s; }
    void setEnd(float e) { end = e; }
    float getMaxEnd() const { return maxEnd; }
    void setMaxEnd(float e) { maxEnd = e; }
    float getRowMin() const { return rowMin; }
    void setRowMin(float r) { rowMin = r; }
    float getRowMax() const { return rowMax; }
    void setRowMax(float r) { rowMax = r; }
    float getRowBegin() const { return rowBegin; }
    float getRowEnd() const { return rowEnd; }
    float getRowHeight() const { return rowHeight; }
    float getWidthScale() const { return widthScale; }
    /** Not fully zoomed out. */
    bool isScaled() const { return widthScale != bounds.getWidth() / maxEnd; }

    void setTimeSigNumerator(float n) { timeSigNumerator = n; }
    void setTimeSigDenominator(float d) { timeSigDenominator = d; }
    float getTimeSigNumerator() const { return timeSigNumerator; }
    float getTimeSigDenominator() const { return timeSigDenominator; }
    void setHeaderHeight(int h) { headerHeight = h; }
    int getHeaderHeight() const { return headerHeight; }
    void setLastEventType(int type) { lastEventType = type; }
    int getLastEventType() const { return lastEventType; }

    //==============================================================================
    // Grid and row lines
    void refresh();
    void addBar(float tick);
    void refreshRows();
    void didScale();
    const std::vector<GridLine>& getGridLines() const { return bars; }
    std::vector<const GridLine*> visibleGridLines() const;
    const std::vector<RowLine>& getRowLines() const { return rows; }

    //==============================================================================
    // Play head and timer
    void setPlayPosition(float tick);
    /** The play head's left edge in surface pixels. */
    float playPosition() const { return playHead.getX(); }
    juce::Rectangle<float> getPlayHead() const { return playHead; }
    bool isPlayHeadHidden() const { return playHeadHidden; }
    /** The play head's left edge in ticks. */
    float playHeadTick() const { return playHead.getX() / widthScale + start; }
    void setFollow(bool shouldFollow) { follow = shouldFollow; }
    bool isFollowing() const { return follow; }

    /** One step of the editor's 0.02 s timer: pan inertia and the growth of notes being recorded. */
    void timer();
    /** Pixels per second across, left by a pan that ended. */
    void setReleaseVelocity(float v) { releaseVelocity = v; }
    float getReleaseVelocity() const { return releaseVelocity; }
    /** A pan that still holds: inertia only decays. */
    void setPanning(bool isPanning) { panning = isPanning; }
    /** False while a pan gesture is under way: no inertia then. */
    void setPanGestureIdle(bool idle) { panGestureIdle = idle; }

    //==============================================================================
    // Notes
    void addSequencerEvent(SequencerEvent& event);
    void addView(SequencerEventView& view, SequencerEvent& event);
    juce::Rectangle<float> rectForEvent(const SequencerEvent& event) const;
    void clearEvents();
    /** Takes one note off the surface (a note that went away), leaving the others. */
    void removeEvent(SequencerEvent& event);
    void completeNotes();
    bool isSequencerEventOnScreen(const SequencerEvent& event) const;
    void showSequencerWithDefaultEventType(int type);
    /** The note view nearest a content point within hitDistance pixels; the frontmost among equals. */
    SequencerEventView* viewAtPoint(juce::Point<float> contentPoint) const;

    const std::vector<SequencerEvent*>& getEvents() const { return events; }
    const std::vector<SequencerEventView*>& getSequencerEventViews() const { return sequencerEventViews; }
    const std::vector<SequencerEvent*>& getIncompleteNotes() const { return incompleteNotes; }
    /** The content layer's note views, back to front. */
    const std::vector<SequencerEventView*>& getContentViews() const { return contentViews; }

    //==============================================================================
    // Selection
    /** Selects the views, making the bracket around them when there is none. */
    void selectViews(const std::vector<SequencerEventView*>& views);
    /** The bracket, made empty with a zero frame when there is none. */
    SelectionView& createSelection();
    void clearSelection();
    void encloseSelectedEvents();
    /** The bracket follows notes moved by rows and ticks. */
    void eventsMovedByRow(int rowDelta, float tickDelta);
    SelectionView* getSelection() const { return selection.get(); }

    //==============================================================================
    // SelectionContent
    juce::Rectangle<float> contentToSurface(juce::Rectangle<float> r) const override;
    juce::Rectangle<float> surfaceToContent(juce::Rectangle<float> r) const override;
    juce::Point<float> contentToSurface(juce::Point<float> p) const;
    void bringToFront(SequencerEventView& view) override;

    /** Draws lines, notes, the bracket and the play head into a context the size of the bounds. */
    void paint(juce::Graphics& g) const;

private:
    float gridOrZero() const;

    SequencerDelegate* delegate = nullptr;
    juce::Rectangle<float> bounds;
    float scrollOffsetX = 0.0f;
    float scrollOffsetY = 0.0f;

    std::vector<SequencerEventView*> sequencerEventViews;
    std::vector<SequencerEventView*> contentViews;
    /** The views in contentViews, for a quick look-up. */
    std::unordered_set<const SequencerEventView*> onSurface;
    std::vector<SequencerEvent*> events;
    std::vector<SequencerEvent*> incompleteNotes;
    std::vector<GridLine> bars;
    std::vector<size_t> hiddenBarQueue;
    std::vector<RowLine> rows;
    std::unique_ptr<SelectionView> selection;

    float releaseVelocity = 0.0f;
    bool panning = false;
    bool panGestureIdle = true;

    float rowBegin = 36.0f, rowEnd = 96.0f;
    float rowBeginRefreshed = 0.0f, rowEndRefreshed = 0.0f;
    float rowMin = 0.0f, rowMax = 96.0f;
    float rowHeight = 1.0f;
    float start = 0.0f, end = 7680.0f;
    float maxEnd = 61440.0f;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    juce::Rectangle<float> playHead;
    bool playHeadHidden = false;
    bool follow = false;
    int headerHeight = 0;
    int lastEventType = 0;
    float timeSigNumerator = 4.0f, timeSigDenominator = 4.0f;
};

} // namespace orvane
