#pragma once

#include "browser/DocumentLayout.h"
#include "browser/ImageScrollView.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <vector>

namespace orvane
{

/** The solo layout: one zoomable page per document over the whole screen, side by side in a paging scroll
    view. Zooming in locks paging; a double tap at normal size, or a pinch let go below it, goes back to the
    linear layout on the current document. Pages stay once made. Message thread only. */
class DocumentLayoutSolo final : public DocumentLayout,
                                 private platform::ui::ScrollView::Delegate,
                                 private ImageZoomDelegate
{
public:
    explicit DocumentLayoutSolo(juce::Rectangle<float> frame);
    ~DocumentLayoutSolo() override;

    void refresh() override;
    juce::Rectangle<float> rectForItemAtIndex(int index, const platform::ui::View* view) override;
    DocumentItem* getItemAtIndex(int index) override;
    void makeItemAtIndexVisible(int index, bool animated) override;

    juce::Rectangle<float> convertRectToView(juce::Rectangle<float> rect,
                                             const platform::ui::View* view) const;
    void addItemAtIndex(int index);
    int getCurrentIndex() const;
    void zoomOut();
    /** The page of a document, or nullptr before it is made. */
    ImageScrollView* pageAtIndex(int index) const;
    platform::ui::ScrollView& scrollView() { return *mScrollView; }

    void layoutSubviews() override;

private:
    juce::Rectangle<float> pageFrame(int index) const;
    int documentCount() const;

    void didScroll(platform::ui::ScrollView&) override;
    void doZoomOut(ImageScrollView& page) override;
    void didZoom(ImageScrollView& page) override;

    std::unique_ptr<platform::ui::ScrollView> mScrollView;
    std::vector<std::unique_ptr<ImageScrollView>> pages;
    int currentIndex = 0;
};

} // namespace orvane
