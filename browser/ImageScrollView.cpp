/*
 * Zooms a single tile by pinch, keeps it centred and tells its owner when the user wants to leave.
 * The page is its own scroll delegate: the scroll view asks it which view to zoom, and both
 * zooming and layout end in centreItem(). Taps and finished pinches arrive through gesture targets
 * and are passed on to the zoom delegate, at once or after a short timer.
 */
#include "browser/ImageScrollView.h"

#include "browser/DocumentItem.h"
#include "platform/ui/GestureRecognizers.h"

namespace orvane
{

ImageScrollView::ImageScrollView(juce::Rectangle<float> frame)
    : platform::ui::ScrollView(frame), zoomOutTimer(
                                           [this]
                                           {
                                               // The delegate is checked when the timer fires, as
                                               // the owner may have cleared it since the pinch
                                               // ended.
                                               if (mZoomDelegate != nullptr)
                                                   mZoomDelegate->doZoomOut(*this);
                                           })
{
    showsHorizontalScrollIndicator = false;
    showsVerticalScrollIndicator = false;
    setBounces(false);
    setDecelerationRate(fastDecelerationRate);
    setMinimumZoomScale(minimumScale);
    setMaximumZoomScale(maximumScale);
    setZoomScale(1.0f);
    setDelegate(this);
    auto& doubleTap = addGestureRecognizer<platform::ui::TapRecognizer>();
    doubleTap.numberOfTapsRequired = 2;
    doubleTap.cancelsTouchesInView = false;
    doubleTap.addTarget(
        [this](platform::ui::GestureRecognizer& tap)
        {
            if (tap.state() == platform::ui::GestureRecognizer::State::ended)
                tapGestureDetected();
        });
    pinchRecognizer().addTarget(
        [this](platform::ui::GestureRecognizer& pinch)
        {
            // A cancelled pinch counts as a finished one, so a scale it left below normal still
            // leads to zooming out.
            if (pinch.state() == platform::ui::GestureRecognizer::State::ended ||
                pinch.state() == platform::ui::GestureRecognizer::State::cancelled)
                scrollViewDidEndZooming();
        });
}

ImageScrollView::~ImageScrollView()
{
    setDelegate(nullptr);
}

void ImageScrollView::setItem(DocumentItem* tile)
{
    mItem = tile;
    if (tile == nullptr)
        return;
    tile->setFrame({ 0.0f, 0.0f, bounds().getWidth(), bounds().getHeight() });
    addSubview(*tile);
}

void ImageScrollView::resetToFrame(juce::Rectangle<float> newFrame)
{
    setFrame(newFrame);
    // The scale goes back to 1 first, so that the content size and tile frame set next are those
    // of normal size.
    setZoomScale(1.0f);
    setContentSize({ bounds().getWidth(), bounds().getHeight() });
    if (mItem != nullptr)
        mItem->setFrame({ 0.0f, 0.0f, bounds().getWidth(), bounds().getHeight() });
}

platform::ui::View* ImageScrollView::viewForZooming(platform::ui::ScrollView&)
{
    return mItem;
}

void ImageScrollView::didZoom(platform::ui::ScrollView&)
{
    centreItem();
}

void ImageScrollView::layoutSubviews()
{
    platform::ui::ScrollView::layoutSubviews();
    centreItem();
}

void ImageScrollView::centreItem()
{
    if (mItem == nullptr)
        return;
    const auto page = bounds();
    const auto tile = mItem->frame();
    // Each axis is centred by itself, and only while the tile is smaller than the page. On a 1024
    // by 768 page, a tile at scale 0.75 measures 768 by 576 and goes to x = 128, y = 96; at scale
    // 2 both are 0.
    const float x = page.getWidth() > tile.getWidth() ? (page.getWidth() - tile.getWidth()) * 0.5f : 0.0f;
    const float y = page.getHeight() > tile.getHeight() ? (page.getHeight() - tile.getHeight()) * 0.5f : 0.0f;
    if (tile.getPosition() != juce::Point<float>(x, y))
        mItem->setFrame(tile.withPosition(x, y));
}

void ImageScrollView::tapGestureDetected()
{
    // Only a scale above 1 is brought back to normal; at 1 or below, the double tap asks to leave.
    if (zoomScale() > 1.0f)
        setZoomScale(1.0f, true);
    else if (mZoomDelegate != nullptr)
        mZoomDelegate->doZoomOut(*this);
}

void ImageScrollView::scrollViewDidEndZooming()
{
    // The owner hears of every finished pinch, before any request to leave. Ending at 0.8 calls
    // didZoom() now and doZoomOut() once the delay has passed; ending at 1.5 calls didZoom()
    // alone.
    if (mZoomDelegate != nullptr)
        mZoomDelegate->didZoom(*this);
    if (zoomScale() < 1.0f)
        zoomOutTimer.start(zoomOutDelay, false);
}

} // namespace orvane
