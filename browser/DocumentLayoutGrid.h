#pragma once

#include "browser/DocumentLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ToolkitTimer.h"

namespace platform::ui
{
class PinchRecognizer;
}

namespace orvane
{

/** The grid: tiles in rows and columns in a vertical scroll view, only the rows near the visible part
    populated. A long press drags a tile to reorder the documents (the view scrolls by itself near the top
    and bottom edges); two fingers spread over a tile open the linear layout around it. Message thread only.
 */
class DocumentLayoutGrid final : public DocumentLayout,
                                 private platform::ui::ScrollView::Delegate,
                                 private DocumentItemDelegate,
                                 private platform::ui::GestureRecognizer::Delegate
{
public:
    /** Each step of the automatic scroll, and how often it comes. */
    static constexpr float autoScrollStep = 15.0f;
    static constexpr double autoScrollInterval = 0.01;
    /** A pinch that ends above this scale opens the linear layout. */
    static constexpr float pinchOpenScale = 2.0f;
    static constexpr double reorderDuration = 0.25;

    explicit DocumentLayoutGrid(juce::Rectangle<float> frame);
    ~DocumentLayoutGrid() override;

    void refresh() override;
    void makeItemAtIndexVisible(int index, bool animated) override;
    juce::Rectangle<float> rectForItemAtIndex(int index, const platform::ui::View* view) override;
    DocumentItem* getItemAtIndex(int index) override;
    bool isItemVisible(int index) override { return getItemAtIndex(index) != nullptr; }
    bool isScrolling() override;
    std::vector<DocumentItem*> visibleItems() override;
    /** The grid shows an insert or a removal at once, at the count the data source now answers (the
        browser stores it only afterwards), and reports it done as the strip does after its animation. */
    void insertItemAtIndex(int index) override;
    void removeItemAtIndex(int index) override;

    juce::Point<float> convertPointToView(juce::Point<float> point, const platform::ui::View* view) const;
    void addRow(int row);
    void removeRow(int row);
    void repositionItems();
    void snapToGrid(DocumentItem& item);
    void updateItemPosition(DocumentItem& item);
    int getColumnForItem(const DocumentItem& item) const;
    int getRowForItem(const DocumentItem& item) const;
    juce::Point<float> getPointForItemAtIndex(int index) const;
    juce::Rectangle<float> getRectForItemAtIndex(int index) const;
    juce::Point<float> getCenterPointForItemAtIndex(int index) const;
    void doAutoScroll();
    void updateDragItem();
    void delayedPinch();
    void pinchDetected(platform::ui::PinchRecognizer& pinch);
    void rotateDetected(platform::ui::GestureRecognizer& rotation);
    void panDetected(platform::ui::GestureRecognizer& pan);

    int numberOfColumns() const { return numColumns; }
    int numberOfRows() const { return numRows; }
    int rowsOnAPage() const { return rowsPerPage; }
    int rowGap() const { return rowSpacing; }
    int columnGap() const { return colSpacing; }
    platform::ui::ScrollView& scrollView() { return *mScrollView; }
    platform::ui::View& insetContentView() { return *mInsetContentView; }
    DocumentItem* draggedItem() const { return dragItem; }
    DocumentItem* pinchedItem() const { return pinchItem; }
    bool isAutoScrolling() const { return autoScrolling; }
    platform::ui::GestureRecognizer& rotationGesture() { return *rotationRecognizer; }

    void layoutSubviews() override;

private:
    void computeGeometry(float layoutHeight);
    void followCountChange(int index, bool inserted);
    juce::Rectangle<float> insetFrame() const;
    DocumentItem* makeItem(int index);
    int documentCount() const;
    DocumentSize tileSize() const;
    float rowHeight() const;

    // ScrollView::Delegate
    void didScroll(platform::ui::ScrollView&) override;
    void didEndDecelerating(platform::ui::ScrollView&) override;
    void didEndScrollingAnimation(platform::ui::ScrollView&) override;
    // DocumentItemDelegate
    void documentItemWasTapped(DocumentItem& item, int tapCount) override;
    void documentItemDidBeginDragging(DocumentItem& item) override;
    void documentItemDragging(DocumentItem& item) override;
    void documentItemDidEndDragging(DocumentItem& item) override;
    // GestureRecognizer::Delegate
    bool gestureShouldRecognizeSimultaneously(platform::ui::GestureRecognizer&,
                                              platform::ui::GestureRecognizer&) override
    {
        return true;
    }

    std::unique_ptr<platform::ui::View> mInsetContentView;
    std::unique_ptr<platform::ui::ScrollView> mScrollView;
    int numColumns = 0;
    int numRows = 0;
    int rowsPerPage = 0;
    int rowSpacing = 0;
    int colSpacing = 0;
    int dragItemRow = 0;
    int dragItemCol = 0;
    int dragItemIndex = 0;
    DocumentItem* dragItem = nullptr;
    DocumentItem* pinchItem = nullptr;
    platform::ui::GestureRecognizer* rotationRecognizer = nullptr;
    platform::ui::GestureRecognizer* twoFingerPanRecognizer = nullptr;
    bool autoScrolling = false;
    float oldHeight = 0.0f;
    /** The data source's new count while an insert or a removal is shown; -1 otherwise. */
    int changingCount = -1;
    platform::ui::ToolkitTimer autoScrollTimer;
    platform::ui::ToolkitTimer pinchTimer;
};

} // namespace orvane
