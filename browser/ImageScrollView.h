#pragma once

#include "platform/ui/ScrollView.h"
#include "platform/ui/ToolkitTimer.h"

namespace orvane
{

class DocumentItem;
class ImageScrollView;

/** What a zoomable page asks of its owner. */
class ImageZoomDelegate
{
public:
    virtual ~ImageZoomDelegate() = default;
    /** Leave the page's view. */
    virtual void doZoomOut(ImageScrollView& page) = 0;
    /** A zoom gesture ended. */
    virtual void didZoom(ImageScrollView& page) = 0;
};

/** One page of the solo layout: a tile that zooms between 0.75 and 4 times and stays centred while smaller
    than the page. A double tap at normal size, or a pinch let go below it, asks to leave. Message thread
    only. */
class ImageScrollView final : public platform::ui::ScrollView, private platform::ui::ScrollView::Delegate
{
public:
    static constexpr float minimumScale = 0.75f;
    static constexpr float maximumScale = 4.0f;
    /** How long after a pinch let go below normal size the page asks to leave. */
    static constexpr double zoomOutDelay = 0.1;

    explicit ImageScrollView(juce::Rectangle<float> frame);
    ~ImageScrollView() override;

    ImageZoomDelegate* zoomDelegate() const { return mZoomDelegate; }
    void setZoomDelegate(ImageZoomDelegate* newDelegate) { mZoomDelegate = newDelegate; }
    DocumentItem* item() const { return mItem; }
    /** Shows the tile (owned elsewhere) filling the page. */
    void setItem(DocumentItem* tile);
    /** Back to normal size with the tile filling the page. */
    void resetToFrame(juce::Rectangle<float> frame);

    void tapGestureDetected();
    void scrollViewDidEndZooming();
    void layoutSubviews() override;

private:
    platform::ui::View* viewForZooming(platform::ui::ScrollView&) override;
    void didZoom(platform::ui::ScrollView&) override;
    void centreItem();

    ImageZoomDelegate* mZoomDelegate = nullptr;
    DocumentItem* mItem = nullptr;
    platform::ui::ToolkitTimer zoomOutTimer;
};

} // namespace orvane
