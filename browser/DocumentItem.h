#pragma once

#include "browser/DocumentBrowserProtocols.h"
#include "platform/ui/View.h"

#include <optional>

namespace platform::ui
{
class LongPressRecognizer;
}

namespace orvane
{

/** One tile of a document browser. A long press starts a drag that lasts until the touch ends; a touch that
    ends without one is a tap. The layout showing the tile is its delegate. Message thread only. */
class DocumentItem : public platform::ui::View
{
public:
    /** How long a press takes to start a drag. */
    static constexpr double dragPressDuration = 0.4;

    explicit DocumentItem(juce::Rectangle<float> frame = {});
    ~DocumentItem() override;

    DocumentItemDelegate* delegate() const { return mDelegate; }
    void setDelegate(DocumentItemDelegate* newDelegate) { mDelegate = newDelegate; }
    int index() const { return mIndex; }
    void setIndex(int newIndex) { mIndex = newIndex; }
    bool wasDequeued() const { return mWasDequeued; }
    void setWasDequeued(bool dequeued) { mWasDequeued = dequeued; }
    bool isDragging() const { return mIsDragging; }
    /** Kept for the owner; the base draws nothing for it. */
    bool highlight() const { return mHighlight; }
    virtual void setHighlight(bool shouldHighlight) { mHighlight = shouldHighlight; }
    /** Where the last touch moved or ended, in window points; none before one did. */
    const std::optional<platform::ui::Touch>& lastTouch() const { return mLastTouch; }

    /** Puts the tile back to rest, animated, and ends the drag. */
    void cancelDrag();
    /** Reports one tap to the delegate. */
    void singleTapDetected();
    /** The long press, as its recogniser reports it. */
    void longPressDetected();

    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

protected:
    void storeLastTouch(const platform::ui::TouchSet& touches);
    /** The drag of this tile is in progress. */
    bool isDraggingItself() const { return mDragItem == this; }
    /** Tells the delegate a drag ended, when one was going on, and puts the tile back to rest. */
    void endOwnDrag();

private:
    DocumentItemDelegate* mDelegate = nullptr;
    DocumentItem* mDragItem = nullptr;
    std::optional<platform::ui::Touch> mLastTouch;
    int mIndex = 0;
    bool mWasDequeued = false;
    bool mIsDragging = false;
    bool mHighlight = false;
};

} // namespace orvane
