#pragma once

#include "browser/DocumentBrowserProtocols.h"
#include "browser/DocumentLayout.h"
#include "platform/ui/View.h"

#include <memory>

namespace orvane
{

/** A list of documents shown as tiles in one of three layouts: a vertically scrolling grid, a paged strip
    with the neighbours peeking in (linear), or one zoomable page per document (solo). The count, the tiles
    and their geometry come from the data source; selection, taps, drags and the end of scrolling go to the
    delegate. Neither is owned. The browser owns its layouts; a layout owns the tiles it shows.
    Message thread only. */
class DocumentBrowser : public platform::ui::View
{
public:
    /** Length of each step of an animated change of layout. */
    static constexpr double swapDuration = 0.3;
    /** The new layout fades in this long after the tile began to fly between grid and linear. */
    static constexpr double fadeInDelay = 0.15;

    explicit DocumentBrowser(juce::Rectangle<float> frame = {}, int mode = DocumentLayoutModeGrid);
    ~DocumentBrowser() override;

    int layoutMode() const { return mLayoutMode; }
    /** Replaces the layout at once. */
    void setLayoutMode(int mode);
    /** Replaces the layout with an animation around the tile. */
    void swapLayoutMode(int mode, DocumentItem& item);

    DocumentBrowserDataSource* dataSource() const { return mDataSource; }
    /** Refreshes the browser; nullptr is ignored. */
    void setDataSource(DocumentBrowserDataSource* source);
    DocumentBrowserDelegate* delegate() const { return mDelegate; }
    void setDelegate(DocumentBrowserDelegate* newDelegate) { mDelegate = newDelegate; }

    void refresh();
    void getLayoutSettings();

    std::unique_ptr<DocumentItem> dequeueResuableItem();
    void makeItemAtIndexVisible(int index, bool animated);
    juce::Rectangle<float> rectForItemAtIndex(int index, const platform::ui::View* view);
    bool isItemVisible(int index);
    bool isScrolling();
    std::vector<DocumentItem*> visibleItems();
    DocumentItem* getItemAtIndex(int index);
    void refreshItemAtIndex(int index);
    /** The layout still sees the old count while it inserts or removes. */
    void insertItemAtIndex(int index);
    void removeItemAtIndex(int index);

    int selectedItemIndex() const { return mSelectedItemIndex; }
    void setSelectedItemIndex(int index, bool animated = true);
    void setSelectedItemIndexValueOnly(int index) { mSelectedItemIndex = index; }

    int numberOfDocuments() const { return mNumDocuments; }
    DocumentSize itemSize() const { return mItemSize; }
    DocumentSize itemSpacing() const { return mItemSpacing; }
    DocumentInsets contentInset() const { return mContentInset; }
    DocumentLayout* layout() const { return mLayout.get(); }
    /** The layout being replaced while an animated change runs. */
    DocumentLayout* previousLayout() const { return mPrevLayout.get(); }

    void layoutSubviews() override;

private:
    std::unique_ptr<DocumentLayout> makeLayout(int mode, juce::Rectangle<float> frame);
    platform::ui::View& topView();
    void animationStopped(const juce::String& name, platform::ui::View* context);
    void fly(std::unique_ptr<DocumentItem> item);

    DocumentBrowserDelegate* mDelegate = nullptr;
    DocumentBrowserDataSource* mDataSource = nullptr;
    std::unique_ptr<DocumentLayout> mLayout;
    int mLayoutMode = DocumentLayoutModeGrid;
    std::unique_ptr<DocumentLayout> mPrevLayout;
    int mPrevLayoutMode = DocumentLayoutModeGrid;
    int mSelectedItemIndex = 0;
    int mNumDocuments = 0;
    DocumentSize mItemSize;
    DocumentSize mItemSpacing;
    DocumentInsets mContentInset;
    /** The tile flying between layouts, owned while it flies. */
    std::unique_ptr<DocumentItem> flyingItem;
    std::shared_ptr<char> lifetime = std::make_shared<char>(0);
};

} // namespace orvane
