/*
 * Draws the row headers and turns touches on them into paired press and release callbacks. The
 * first finger to land on a header holds it, and further touches are ignored until that finger
 * ends or is cancelled. Sliding to another header changes nothing.
 */
#include "sequencer/pianoroll/RowHeaderView.h"

namespace orvane
{

RowHeaderView::RowHeaderView(ColumnSource c, juce::Rectangle<float> frame) : View(frame), column(std::move(c))
{
    setClipsToBounds(true);
}

std::optional<int> RowHeaderView::tagAt(juce::Point<float> point) const
{
    // Header frames are inset, so a point in the gap between two of them finds none.
    for (const auto* header : column().visibleHeaders())
        if (header->getFrame().contains(point))
            return header->getTag();
    return std::nullopt;
}

void RowHeaderView::releaseHeld()
{
    if (!held.has_value())
        return;
    // The hold is cleared before the callback runs, so a nested releaseHeld() finds nothing and
    // the row is released once.
    const int tag = *held;
    held.reset();
    heldTouch = -1;
    if (onReleaseRow)
        onReleaseRow(tag);
}

void RowHeaderView::draw(juce::Graphics& g)
{
    column().paint(g);
}

void RowHeaderView::touchesBegan(const platform::ui::TouchSet& touches)
{
    if (held.has_value())
        return;
    for (const auto* t : touches)
        if (const auto tag = tagAt(t->locationIn(this)))
        {
            held = tag;
            heldTouch = t->id;
            if (onTouchRow)
                onTouchRow(*tag);
            return;
        }
}

void RowHeaderView::touchesEnded(const platform::ui::TouchSet& touches)
{
    for (const auto* t : touches)
        if (t->id == heldTouch)
            releaseHeld();
}

void RowHeaderView::touchesCancelled(const platform::ui::TouchSet& touches)
{
    touchesEnded(touches);
}

} // namespace orvane
