#pragma once

#include "browser/DocumentLayout.h"
#include "platform/ui/ScrollView.h"

namespace platform::ui
{
class PinchRecognizer;
class GestureRecognizer;
} // namespace platform::ui

namespace orvane
{

/** A scroll view that takes touches anywhere over its parent, so the peeking neighbours outside its frame
    reach it and their tiles. */
class CustomScrollView final : public platform::ui::ScrollView
{
public:
    using platform::ui::ScrollView::ScrollView;
    bool pointInside(juce::Point<float>) const override { return true; }
};

/** The linear layout: a strip of pages, one tile each, the current one centred and its neighbours peeking
    in at the sides. Only the tiles within two pages of the current one stay on screen. Inserts slide the
    following tiles right and grow the new one; removals shrink the tile and slide the following ones left.
    The settled page is the browser's selected document. Message thread only. */
class DocumentLayoutLinear final : public DocumentLayout,
                                   private platform::ui::ScrollView::Delegate,
                                   private DocumentItemDelegate
{
public:
    static constexpr double insertDuration = 0.3;
    static constexpr double removeDuration = 0.3;
    /** A pinch below this scale opens the grid, above the other the solo layout. */
    static constexpr float gridScale = 0.7f;
    static constexpr float soloScale = 1.3f;

    explicit DocumentLayoutLinear(juce::Rectangle<float> frame);
    ~DocumentLayoutLinear() override;

    void refresh() override;
    void makeItemAtIndexVisible(int index, bool animated) override;
    juce::Rectangle<float> rectForItemAtIndex(int index, const platform::ui::View* view) override;
    DocumentItem* getItemAtIndex(int index) override;
    bool isItemVisible(int index) override { return getItemAtIndex(index) != nullptr; }
    bool isScrolling() override;
    /** In index order; empty when no tile is on screen. */
    std::vector<DocumentItem*> visibleItems() override;
    void insertItemAtIndex(int index) override;
    void removeItemAtIndex(int index) override;
    void refreshItemAtIndex(int index) override;

    juce::Point<float> convertPointToView(juce::Point<float> point, const platform::ui::View* view) const;
    void repositionItems();
    DocumentItem* addItemAtIndex(int index);
    void insertNewItemAtIndex(int index);
    void addOnscreenItemsForIndex(int index);
    void removeOffscreenItems();
    /** An owner may attach a pinch or a tap recogniser and send its reports here. */
    void pinchDetected(platform::ui::PinchRecognizer& pinch);
    void tapsDetected(platform::ui::GestureRecognizer& tap);

    /** The tile rectangle of a document in the strip's coordinates, whose origin is the left edge of page 0.
     */
    juce::Rectangle<float> tileRectForIndex(int index) const;
    /** Where the strip's current page lies in the layout: a page wide and a tile high, centred. */
    juce::Rectangle<float> stripFrame() const;
    float pageWidth() const;
    int pageIndex() const;
    int gap() const { return spacing; }
    int peek() const { return overlap; }
    int lastMadeVisible() const { return selectionIndex; }
    CustomScrollView& scrollView() { return *mScrollView; }

    void layoutSubviews() override;

private:
    void computeGeometry(float height);
    int documentCount() const;
    void repositionAfterRemoval(int index);
    /** Left of the strip's page 0 in the scroll view's content: the scroll view spans the whole layout so the
        neighbours are drawn, and its content starts this far left of page 0. */
    float stripOrigin() const;
    void setStripContentSize(float height);
    void settleOnPage();

    // ScrollView::Delegate
    void didScroll(platform::ui::ScrollView&) override;
    void willBeginDragging(platform::ui::ScrollView&) override;
    void didEndDragging(platform::ui::ScrollView&, bool willDecelerate) override;
    void didEndDecelerating(platform::ui::ScrollView&) override;
    void didEndScrollingAnimation(platform::ui::ScrollView&) override;
    // DocumentItemDelegate
    void documentItemWasTapped(DocumentItem& item, int tapCount) override;

    std::unique_ptr<CustomScrollView> mScrollView;
    juce::Point<float> startPt;
    int currentIndex = 0;
    int selectionIndex = -1;
    int spacing = 0;
    int overlap = 0;
    DocumentItem* pinchItem = nullptr;
    /** Moves made by the layout itself leave the tiles as they are. */
    bool movingItself = false;
    std::shared_ptr<char> lifetime = std::make_shared<char>(0);
};

} // namespace orvane
