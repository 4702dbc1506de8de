/*
 * Lays the documents out as full-size pages in a row inside a paging scroll view and makes a page
 * when it is first called for. refresh() makes the selected document's page and scrolls to it;
 * scrolling then makes the page in view and its neighbours. The scroll offset decides which
 * document is current, and layoutSubviews() carries that across a change of size. Pages report
 * back through the zoom delegate, and zoomOut() turns such a report into a browser selection and a
 * swap to the linear layout.
 */
#include "browser/DocumentLayoutSolo.h"

#include "browser/DocumentBrowser.h"

namespace orvane
{

DocumentLayoutSolo::DocumentLayoutSolo(juce::Rectangle<float> frame) : DocumentLayout(frame)
{
    usesReuseQueue = false;
    mScrollView = std::make_unique<platform::ui::ScrollView>(bounds());
    mScrollView->setPagingEnabled(true);
    mScrollView->showsHorizontalScrollIndicator = false;
    mScrollView->showsVerticalScrollIndicator = false;
    mScrollView->setDelegate(this);
    addSubview(*mScrollView);
    setBackgroundColour(juce::Colours::black);
    setClipsToBounds(false);
}

DocumentLayoutSolo::~DocumentLayoutSolo()
{
    // The scroll view and the pages hold plain pointers to this layout, so both are cleared before
    // the members are destroyed. A page whose zoom-out timer is still pending then finds no
    // delegate.
    mScrollView->setDelegate(nullptr);
    for (auto& page : pages)
        page->setZoomDelegate(nullptr);
}

int DocumentLayoutSolo::documentCount() const
{
    return browser() != nullptr ? browser()->numberOfDocuments() : 0;
}

juce::Rectangle<float> DocumentLayoutSolo::pageFrame(int index) const
{
    const auto area = bounds();
    return { area.getWidth() * static_cast<float>(index), 0.0f, area.getWidth(), area.getHeight() };
}

int DocumentLayoutSolo::getCurrentIndex() const
{
    // The division truncates: with a width of 1024, an offset of 1500 gives page 1, and page 2
    // counts only from 2048 on. A width of zero answers 0 instead of dividing.
    const float width = mScrollView->bounds().getWidth();
    return width > 0.0f ? static_cast<int>(mScrollView->contentOffset().x / width) : 0;
}

ImageScrollView* DocumentLayoutSolo::pageAtIndex(int index) const
{
    return dynamic_cast<ImageScrollView*>(mScrollView->viewWithTag(index + 1));
}

void DocumentLayoutSolo::refresh()
{
    const int selected = browser() != nullptr ? browser()->selectedItemIndex() : 0;
    addItemAtIndex(selected);
    mScrollView->setContentSize(
        { static_cast<float>(documentCount()) * mScrollView->bounds().getWidth(), 0.0f });
    mScrollView->setContentOffset({ bounds().getWidth() * static_cast<float>(selected), 0.0f });
}

void DocumentLayoutSolo::addItemAtIndex(int index)
{
    // Calling this again for the same index does nothing, so didScroll() can ask for three pages
    // at every step, even for -1 or one past the end. A null browser counts as no documents, which
    // is why browser() needs no check of its own below.
    if (index < 0 || index >= documentCount() || pageAtIndex(index) != nullptr)
        return;
    auto* source = browser()->dataSource();
    if (source == nullptr)
        return;
    auto made = source->itemAtIndex(*browser(), index, DocumentLayoutModeSolo);
    if (made == nullptr)
        return;
    made->setIndex(index);
    auto page = std::make_unique<ImageScrollView>(mScrollView->bounds().withPosition(0.0f, 0.0f));
    page->setZoomDelegate(this);
    // Tags are the index plus one, so document 0 has tag 1; pageAtIndex() looks pages up by the
    // same sum.
    page->setTag(index + 1);
    auto& item = adopt(std::move(made), *page);
    page->setItem(&item);
    // Comes after setItem(), because it moves the page to its place in the row and sizes the tile
    // along with it. Document 2 at a width of 1024 starts at x = 2048.
    page->resetToFrame(pageFrame(index));
    mScrollView->addSubview(*page);
    pages.push_back(std::move(page));
}

DocumentItem* DocumentLayoutSolo::getItemAtIndex(int index)
{
    auto* page = pageAtIndex(index);
    return page != nullptr ? page->item() : nullptr;
}

juce::Rectangle<float> DocumentLayoutSolo::rectForItemAtIndex(int index, const platform::ui::View* view)
{
    auto* item = getItemAtIndex(index);
    if (item == nullptr || item->superview() == nullptr)
        return {};
    return item->superview()->convertRectTo(item->frame(), view);
}

juce::Rectangle<float> DocumentLayoutSolo::convertRectToView(juce::Rectangle<float> rect,
                                                             const platform::ui::View* view) const
{
    return mScrollView->convertRectTo(rect, view);
}

void DocumentLayoutSolo::makeItemAtIndexVisible(int index, bool animated)
{
    mScrollView->setContentOffset({ bounds().getWidth() * static_cast<float>(index), 0.0f }, animated);
}

void DocumentLayoutSolo::didScroll(platform::ui::ScrollView&)
{
    const int page = getCurrentIndex();
    addItemAtIndex(page);
    addItemAtIndex(page - 1);
    addItemAtIndex(page + 1);
}

void DocumentLayoutSolo::layoutSubviews()
{
    // Read before the frame changes, since the index comes from the offset divided by the width.
    // At offset 3072 a width of 1024 gives page 3, but dividing by a new width of 768 would give
    // page 4.
    currentIndex = getCurrentIndex();
    mScrollView->setFrame(bounds());
    mScrollView->setContentSize(
        { bounds().getWidth() * static_cast<float>(documentCount()), bounds().getHeight() });
    for (auto& page : pages)
        if (page->item() != nullptr)
            page->resetToFrame(pageFrame(page->item()->index()));
    mScrollView->setContentOffset({ bounds().getWidth() * static_cast<float>(currentIndex), 0.0f });
}

void DocumentLayoutSolo::zoomOut()
{
    if (browser() == nullptr)
        return;
    // The selection follows the scroll position first, so that the item handed to the swap is the
    // one on screen. If that page has no item yet, the selection still moves but the layout stays.
    browser()->setSelectedItemIndex(getCurrentIndex());
    if (auto* item = getItemAtIndex(browser()->selectedItemIndex()))
        browser()->swapLayoutMode(DocumentLayoutModeLinear, *item);
}

void DocumentLayoutSolo::doZoomOut(ImageScrollView&)
{
    zoomOut();
}

void DocumentLayoutSolo::didZoom(ImageScrollView& page)
{
    // A zoomed page pans inside itself instead of paging.
    mScrollView->setScrollEnabled(page.zoomScale() <= 1.0f);
}

} // namespace orvane
