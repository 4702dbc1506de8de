/*
 * Keeps the bracket around the selected notes and resizes it by its corner handles. The content
 * rectangle holds the selected area, and enclose() derives the surface frame from it; a handle
 * drag goes the other way, changing the frame first and converting it back with the time edge
 * snapped. layout() then recomputes body, handles and colour, so it must follow each change of
 * frame or grabbed state. The note views are listed by plain pointer and belong to others, so a
 * view must be forgotten before it is destroyed.
 */
#include "sequencer/pianoroll/SelectionView.h"

#include "sequencer/pianoroll/SequencerStyles.h"
#include "ui/controls/NoteNaming.h"

#include <algorithm>

namespace orvane
{

SelectionView::SelectionView(juce::Rectangle<float> rect)
{
    frame = rect.expanded(margin);
    body = frame.withZeroOrigin().reduced(bodyInset);
    layout();
}

SelectionView::~SelectionView()
{
    // Ungrabbing walks the selected list, so it must come before deselectViews() empties it.
    setGrabbed(false);
    deselectViews();
}

void SelectionView::enclose(juce::Rectangle<float> rect, SelectionContent& newContent)
{
    contentRect = rect;
    // The content is kept for later updates and handle drags, so it must stay alive as long as
    // they can happen.
    content = &newContent;
    frame = newContent.contentToSurface(rect).expanded(margin);
    layout();
}

void SelectionView::update()
{
    if (selectedEvents.empty() || content == nullptr)
        return;
    auto u = selectedEvents.front()->getFrame();
    for (const auto* v : selectedEvents)
        u = u.getUnion(v->getFrame());
    // Only the width can change here. A union 960 wide stretches a rectangle of 480 to 960, while
    // one of 240 leaves it alone; left edge, top and height stay as they were.
    if (u.getWidth() > contentRect.getWidth())
        contentRect.setWidth(u.getWidth());
    enclose(contentRect, *content);
}

void SelectionView::layout()
{
    const float w = frame.getWidth();
    const float h = frame.getHeight();
    // The frame is the selected area grown by the margin, so taking the margin off again gives
    // that area in the bracket's own coordinates.
    body = frame.withZeroOrigin().reduced(margin);
    handles[bottomRight] = { w - handleSize, h - handleSize, handleSize, handleSize };
    handles[bottomLeft] = { 0.0f, h - handleSize, handleSize, handleSize };
    handles[topLeft] = { 0.0f, 0.0f, handleSize, handleSize };
    handles[topRight] = { w - handleSize, 0.0f, handleSize, handleSize };
    bodyColour = grabbed ? SequencerStyles::selectionGrabbed() : SequencerStyles::selectionColor();
}

void SelectionView::selectView(SequencerEventView& view)
{
    if (content != nullptr)
        content->bringToFront(view);
    // A view is listed once however often it is selected, though it is still brought to the front
    // and marked each time.
    if (std::find(selectedEvents.begin(), selectedEvents.end(), &view) == selectedEvents.end())
        selectedEvents.push_back(&view);
    view.setSelect(true);
}

void SelectionView::deselectViews()
{
    for (auto* v : selectedEvents)
        v->setSelect(false);
    selectedEvents.clear();
}

void SelectionView::forgetView(const SequencerEventView& view)
{
    selectedEvents.erase(std::remove(selectedEvents.begin(), selectedEvents.end(), &view),
                         selectedEvents.end());
}

bool SelectionView::isSelectingEvent(const SequencerEvent& event) const
{
    return std::any_of(selectedEvents.begin(), selectedEvents.end(),
                       [&event](const SequencerEventView* v) { return v->getSequencerEvent() == &event; });
}

void SelectionView::setGrabbed(bool shouldBeGrabbed)
{
    for (auto* v : selectedEvents)
        v->setGrabbed(shouldBeGrabbed);
    grabbed = shouldBeGrabbed;
    layout();
}

void SelectionView::expanderTouched(int)
{
    if (delegate != nullptr)
        delegate->selectionSizeBeginChange(*this);
}

// Each handle moves the two sides that meet at its corner and leaves the opposite corner fixed. A
// refused step changes nothing and the delegate is not told.
bool SelectionView::expanderMoved(int handle, juce::Point<float> d)
{
    const auto f = frame;
    juce::Rectangle<float> next;
    switch (handle)
    {
    case bottomRight:
        next = { f.getX(), f.getY(), f.getWidth() + d.x, f.getHeight() + d.y };
        break;
    case bottomLeft:
        next = { f.getX() + d.x, f.getY(), f.getWidth() - d.x, f.getHeight() + d.y };
        break;
    case topLeft:
        next = { f.getX() + d.x, f.getY() + d.y, f.getWidth() - d.x, f.getHeight() - d.y };
        break;
    default:
        next = { f.getX(), f.getY() + d.y, f.getWidth() + d.x, f.getHeight() - d.y };
        break;
    }
    // Growing is always allowed; shrinking stops at the minimum.
    if ((next.getWidth() < minimumSize && next.getWidth() < f.getWidth()) ||
        (next.getHeight() < minimumSize && next.getHeight() < f.getHeight()))
        return false;

    frame = next;
    if (content != nullptr)
    {
        // Only the dragged side snaps, and only in time.
        const auto r = content->surfaceToContent(enclosure());
        if (handle == bottomRight || handle == topRight)
        {
            const float right = roundToGrid(r.getRight(), gridValue);
            contentRect = { r.getX(), r.getY(), right - r.getX(), r.getHeight() };
        }
        else
        {
            const float left = roundToGrid(r.getX(), gridValue);
            // The width takes up the shift so that the right edge stays put: if a left edge of 250
            // snaps to 240, a width of 500 becomes 510 and the right edge remains 750.
            contentRect = { left, r.getY(), (r.getX() - left) + r.getWidth(), r.getHeight() };
        }
    }
    // Handles and body are brought up to date before the delegate looks at them.
    layout();
    if (delegate != nullptr)
        delegate->selectionSizeChanged(*this);
    return true;
}

void SelectionView::expanderReleased(int)
{
    if (delegate != nullptr)
        delegate->selectionSizeEndChange(*this);
}

void SelectionView::paint(juce::Graphics& g) const
{
    g.setColour(bodyColour.withAlpha(bodyAlpha));
    g.fillRect(body);
    if (grabbed)
        return;
    // Each handle is an L drawn into its corner, turned as the one corner image would be.
    g.setColour(SequencerStyles::selectionColor());
    constexpr float thickness = 4.0f;
    const float reach = handleSize - margin + 12.0f;
    for (int i = 0; i < 4; ++i)
    {
        const auto h = handles[static_cast<size_t>(i)];
        const bool right = i == bottomRight || i == topRight;
        const bool bottom = i == bottomRight || i == bottomLeft;
        // The point (cx, cy) is the body's own corner: a right handle starts 46 points before the
        // frame's edge, and 46 - 34.5 = 11.5 further on lies the body's side.
        const float cx = right ? h.getX() + handleSize - margin : h.getX() + margin;
        const float cy = bottom ? h.getY() + handleSize - margin : h.getY() + margin;
        const float sx = right ? 1.0f : -1.0f;
        const float sy = bottom ? 1.0f : -1.0f;
        // Both arms run 23.5 points back along the body's sides and lie 4 points thick just
        // outside it. The signs mirror the shape for each corner, and the rectangle sorts its two
        // points, so their order is free.
        g.fillRect(juce::Rectangle<float>({ cx, cy }, { cx - sx * reach, cy + sy * thickness }));
        g.fillRect(juce::Rectangle<float>({ cx, cy }, { cx + sx * thickness, cy - sy * reach }));
    }
}

} // namespace orvane
