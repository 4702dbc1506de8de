/*
 * Routes touches for the learn layer: the banner is asked first, then the layer claims the touch
 * unless zoomed out, and touchesBegan reports only the first touch of a set.
 */
#include "host/MidiLearnScreenView.h"

#include "platform/ui/Touch.h"

namespace orvane
{

platform::ui::View* MidiLearnScreenView::hitTest(juce::Point<float> point)
{
    if (isHidden() || !isUserInteractionEnabled() || !pointInside(point))
        return nullptr;
    if (mBannerView != nullptr && mBannerView->frame().contains(point))
        return mBannerView->hitTest(convertPointTo(point, mBannerView));
    if (mIsZoomedOut)
        return nullptr;
    return this;
}

void MidiLearnScreenView::touchesBegan(const platform::ui::TouchSet& touches)
{
    if (!touches.empty() && onTouchBegan)
        onTouchBegan(touches.front()->locationIn(this));
}

} // namespace orvane
