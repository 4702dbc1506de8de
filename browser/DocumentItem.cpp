/*
 * Turns raw touches on a tile into either one tap or one drag, reported to the delegate. The long
 * press recogniser opens the drag, touch moves feed it, and the end or cancellation of the touch
 * closes it and resets the tile. The drag pointer and the dragging flag together decide which of
 * these applies.
 */
#include "browser/DocumentItem.h"

#include "platform/ui/GestureRecognizers.h"

namespace orvane
{

DocumentItem::DocumentItem(juce::Rectangle<float> frame) : platform::ui::View(frame)
{
    auto& press = addGestureRecognizer<platform::ui::LongPressRecognizer>();
    press.minimumPressDuration = dragPressDuration;
    // The tile still follows its touch while the press is held.
    press.cancelsTouchesInView = false;
    press.addTarget(
        [this](platform::ui::GestureRecognizer& recognizer)
        {
            if (recognizer.state() == platform::ui::GestureRecognizer::State::began)
                longPressDetected();
        });
}

DocumentItem::~DocumentItem() = default;

void DocumentItem::cancelDrag()
{
    platform::ui::View::animate(0.2,
                                [this]
                                {
                                    setTransform({});
                                    setAlpha(1.0f);
                                });
    mIsDragging = false;
    mDragItem = nullptr;
}

void DocumentItem::singleTapDetected()
{
    if (mDelegate != nullptr)
        mDelegate->documentItemWasTapped(*this, 1);
}

void DocumentItem::longPressDetected()
{
    // A second report during a drag is ignored, so the delegate hears one beginning per drag.
    if (mDragItem != nullptr)
        return;
    mDragItem = this;
    mIsDragging = true;
    if (mDelegate != nullptr)
        mDelegate->documentItemDidBeginDragging(*this);
}

void DocumentItem::storeLastTouch(const platform::ui::TouchSet& touches)
{
    if (!touches.empty())
    {
        // A copy is kept, because the delegate reads the location after this touch event, for
        // example from a timer.
        mLastTouch = *touches.front();
        mLastTouch->view = nullptr; // kept for its locations only
    }
}

void DocumentItem::touchesMoved(const platform::ui::TouchSet& touches)
{
    if (mDragItem != this)
        return;
    storeLastTouch(touches);
    if (mDelegate != nullptr)
        mDelegate->documentItemDragging(*this);
}

void DocumentItem::touchesEnded(const platform::ui::TouchSet& touches)
{
    storeLastTouch(touches);
    // The tap test must come before endOwnDrag, which clears the state it reads.
    if (mDragItem == nullptr && !mIsDragging)
        singleTapDetected();
    endOwnDrag();
}

void DocumentItem::endOwnDrag()
{
    if (mDragItem != this)
        return;
    // The delegate is told while isDragging() is still true; cancelDrag resets it afterwards.
    if (mIsDragging && mDelegate != nullptr)
        mDelegate->documentItemDidEndDragging(*this);
    cancelDrag();
}

void DocumentItem::touchesCancelled(const platform::ui::TouchSet&)
{
    if (mIsDragging && mDelegate != nullptr)
        mDelegate->documentItemDidEndDragging(*this);
    cancelDrag();
}

} // namespace orvane
