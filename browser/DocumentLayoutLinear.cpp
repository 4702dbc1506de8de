/*
 * Lays documents out as one horizontal strip in a scroll view that spans the layout, so a centred
 * tile leaves room for its neighbours at the sides. The browser supplies tile size, gap and count,
 * and its data source makes the tiles as scrolling brings their pages near. Positions rest on the
 * cached gap and overlap, so computeGeometry has to run before tiles or offsets are placed. A drag
 * records its start page, fills in tiles while it scrolls, then settles with an animation on a
 * whole page. Inserts and removals reckon with the coming count themselves and report to the data
 * source from animation completions.
 */
#include "browser/DocumentLayoutLinear.h"

#include "browser/DocumentBrowser.h"
#include "platform/ui/AnimationCurve.h"
#include "platform/ui/GestureRecognizers.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

namespace
{
/** A release faster than this (points per second) turns the page in its direction. */
constexpr float flickSpeed = 300.0f;
// Small enough to look gone but not zero, because a transform with zero scale has no inverse.
constexpr float vanishingScale = 0.0001f;
} // namespace

DocumentLayoutLinear::DocumentLayoutLinear(juce::Rectangle<float> frame) : DocumentLayout(frame)
{
    mScrollView = std::make_unique<CustomScrollView>(bounds());
    // Pages are a tile and a gap wide, narrower than the view: the layout settles on them itself.
    mScrollView->setPagingEnabled(false);
    mScrollView->setDecelerationRate(platform::ui::ScrollView::fastDecelerationRate);
    mScrollView->showsHorizontalScrollIndicator = false;
    mScrollView->showsVerticalScrollIndicator = false;
    mScrollView->setDelegate(this);
    addSubview(*mScrollView);
}

DocumentLayoutLinear::~DocumentLayoutLinear()
{
    // The scroll view and the tiles hold this layout as their delegate, so both are detached
    // before it goes and cannot call back into a half-destroyed object.
    mScrollView->setDelegate(nullptr);
    for (auto* item : ownedItems())
        item->setDelegate(nullptr);
}

int DocumentLayoutLinear::documentCount() const
{
    return browser() != nullptr ? browser()->numberOfDocuments() : 0;
}

// Caches the gap and the overlap that pageWidth, stripOrigin and the tile rectangles build on, and
// makes the scroll view as tall as a tile, centred in the given height.
void DocumentLayoutLinear::computeGeometry(float height)
{
    const auto size = browser() != nullptr ? browser()->itemSize() : DocumentSize{};
    const float width = frame().getWidth();
    spacing = static_cast<int>(browser() != nullptr ? browser()->itemSpacing().width : 0.0f);
    // A browser gap below one point truncates to zero and is derived here instead. A view 768 wide
    // with tiles of 400 gives (768 - 600) / 2 = 84, and the overlap below becomes (768 - 400 -
    // 168) / 2 = 100, a quarter of a tile.
    if (spacing == 0)
        spacing = static_cast<int>((width - 1.5f * size.width) * 0.5f);
    overlap = static_cast<int>((width - size.width - 2.0f * static_cast<float>(spacing)) * 0.5f);
    mScrollView->setFrame({ 0.0f, (height - size.height) * 0.5f, width, size.height });
}

float DocumentLayoutLinear::pageWidth() const
{
    const auto size = browser() != nullptr ? browser()->itemSize() : DocumentSize{};
    return size.width + static_cast<float>(spacing);
}

float DocumentLayoutLinear::stripOrigin() const
{
    // Half a gap plus the overlap: with a gap of 84 and an overlap of 100 this is 142. A tile
    // starts half a gap into its page, so the first one lies at 142 + 42 = 184, which centres 400
    // points in 768.
    return static_cast<float>(static_cast<double>(spacing) * 0.5 + overlap);
}

juce::Rectangle<float> DocumentLayoutLinear::stripFrame() const
{
    const auto size = browser() != nullptr ? browser()->itemSize() : DocumentSize{};
    return { stripOrigin(), mScrollView->frame().getY(), pageWidth(), size.height };
}

int DocumentLayoutLinear::pageIndex() const
{
    const float page = pageWidth();
    // Truncates, so a page counts as current until it has been scrolled past entirely: with pages
    // of 484, offset 480 is still page 0. didScroll and settleOnPage round to the nearest page
    // instead.
    return page > 0.0f ? static_cast<int>(mScrollView->contentOffset().x / page) : 0;
}

juce::Rectangle<float> DocumentLayoutLinear::tileRectForIndex(int index) const
{
    const auto size = browser() != nullptr ? browser()->itemSize() : DocumentSize{};
    // Cut to whole points. With pages of 484 and a gap of 84, document 2 starts at 968 + 42 =
    // 1010. Callers add stripOrigin to get a position in the scroll view's content.
    const float x = static_cast<float>(
        static_cast<int>(static_cast<float>(index) * pageWidth() + static_cast<float>(spacing) * 0.5f));
    const float y =
        static_cast<float>(static_cast<int>((mScrollView->frame().getHeight() - size.height) * 0.5f));
    return { x, y, size.width, size.height };
}

void DocumentLayoutLinear::setStripContentSize(float height)
{
    // The last page can reach the strip's place, with the room of the peeking margins on both sides.
    mScrollView->setContentSize(
        { static_cast<float>(documentCount()) * pageWidth() + frame().getWidth() - pageWidth(), height });
}

juce::Point<float> DocumentLayoutLinear::convertPointToView(juce::Point<float> point,
                                                            const platform::ui::View* view) const
{
    return mScrollView->convertPointTo(point.translated(stripOrigin(), 0.0f), view);
}

// Puts the document's tile into the strip, or returns null and changes nothing when the index is
// out of range, the tile is already there, or the data source gives none. Callers can therefore
// ask for neighbours past either end without checking.
DocumentItem* DocumentLayoutLinear::addItemAtIndex(int index)
{
    // Without a browser the count is zero, so this test also guards the browser dereference below.
    if (index < 0 || index >= documentCount() || getItemAtIndex(index) != nullptr)
        return nullptr;
    auto* source = browser()->dataSource();
    if (source == nullptr)
        return nullptr;
    auto item = source->itemAtIndex(*browser(), index, DocumentLayoutModeLinear);
    if (item == nullptr)
        return nullptr;
    item->setDelegate(this);
    item->setFrame(tileRectForIndex(index).translated(stripOrigin(), 0.0f));
    item->setIndex(index);
    return &adopt(std::move(item), *mScrollView);
}

void DocumentLayoutLinear::refresh()
{
    for (auto* item : ownedItems())
        if (item->superview() == mScrollView.get())
            drop(*item);
    // The geometry comes before pageIndex, which divides the offset by a page width that includes
    // the gap.
    computeGeometry(bounds().getHeight());
    const int page = pageIndex();
    currentIndex = page;
    addItemAtIndex(page);
    // With no overlap the neighbours do not show at rest, so only the current tile is made;
    // didScroll adds others once the strip moves.
    if (overlap > 0)
    {
        addItemAtIndex(page - 1);
        addItemAtIndex(page + 1);
    }
    setStripContentSize(mScrollView->frame().getHeight());
    if (browser() != nullptr && browser()->selectedItemIndex() >= 0)
        makeItemAtIndexVisible(browser()->selectedItemIndex(), false);
}

void DocumentLayoutLinear::layoutSubviews()
{
    // Taken while the old gap still applies, then turned into an offset with the new one. If the
    // view grows from 768 to 900 with tiles of 400 and a derived gap, pages go from 484 to 550:
    // offset 968 means page 2, which moves to 1100. Reading the page after the geometry changed
    // would give page 1.
    currentIndex = pageIndex();
    repositionItems();
}

void DocumentLayoutLinear::repositionItems()
{
    computeGeometry(frame().getHeight());
    setStripContentSize(mScrollView->frame().getHeight());
    for (auto* item : visibleItems())
        item->setFrame(tileRectForIndex(item->index()).translated(stripOrigin(), 0.0f));
    mScrollView->setContentOffset({ static_cast<float>(currentIndex) * pageWidth(), 0.0f });
}

void DocumentLayoutLinear::makeItemAtIndexVisible(int index, bool animated)
{
    // The upper bound is applied first, so an empty strip ends at 0 and not at -1.
    index = std::max(0, std::min(index, documentCount() - 1));
    selectionIndex = index;
    mScrollView->setContentOffset({ static_cast<float>(index) * pageWidth(), 0.0f }, animated);
}

juce::Rectangle<float> DocumentLayoutLinear::rectForItemAtIndex(int index, const platform::ui::View* view)
{
    return mScrollView->convertRectTo(tileRectForIndex(index).translated(stripOrigin(), 0.0f), view);
}

DocumentItem* DocumentLayoutLinear::getItemAtIndex(int index)
{
    // The superview test leaves out owned tiles that are not in the strip at the moment.
    for (auto* item : ownedItems())
        if (item->superview() == mScrollView.get() && item->index() == index)
            return item;
    return nullptr;
}

bool DocumentLayoutLinear::isScrolling()
{
    return mScrollView->isDragging() || mScrollView->isDecelerating();
}

std::vector<DocumentItem*> DocumentLayoutLinear::visibleItems()
{
    // A fresh list of pointers, so callers may enqueue tiles while they loop over it.
    std::vector<DocumentItem*> items;
    for (auto* item : ownedItems())
        if (item->superview() == mScrollView.get())
            items.push_back(item);
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->index() < b->index(); });
    return items;
}

void DocumentLayoutLinear::didScroll(platform::ui::ScrollView&)
{
    // A page width of zero would make the division below meaningless.
    if (movingItself || pageWidth() <= 0.0f)
        return;
    // Measured from where the last drag began, or from the offset noted by a removal, and reduced
    // to its sign: -1, 0 or 1.
    const int moved = static_cast<int>(mScrollView->contentOffset().x - startPt.x);
    const int direction = moved == 0 ? 0 : moved / std::abs(moved);
    removeOffscreenItems();
    // Offset 300 with pages of 484 gives 0.62 + 0.5, so page 1 is already the nearest although
    // pageIndex still answers 0.
    const int nearest = static_cast<int>(mScrollView->contentOffset().x / pageWidth() + 0.5f);
    // The nearest page comes first, then two pages ahead and two behind. With no direction all
    // five entries are the same page, and addItemAtIndex ignores the repeats.
    for (const int index : { nearest, nearest + direction, nearest + 2 * direction, nearest - direction,
                             nearest - 2 * direction })
        addItemAtIndex(index);
    if (browser() != nullptr)
        browser()->setSelectedItemIndexValueOnly(nearest);
}

// Takes out tiles more than two pages from the current one: on page 5, documents 3 to 7 stay.
void DocumentLayoutLinear::removeOffscreenItems()
{
    const int page = pageIndex();
    for (auto* item : visibleItems())
        if (item->index() < page - 2 || item->index() > page + 2)
            enqueue(*item);
}

void DocumentLayoutLinear::addOnscreenItemsForIndex(int index)
{
    removeOffscreenItems();
    for (const int i : { index, index + 1, index + 2, index - 1, index - 2 })
        addItemAtIndex(i);
    if (browser() == nullptr)
        return;
    browser()->setSelectedItemIndexValueOnly(index);
    if (documentCount() >= 1 && browser()->delegate() != nullptr)
        browser()->delegate()->itemSelectedAtIndex(*browser(), index);
}

void DocumentLayoutLinear::willBeginDragging(platform::ui::ScrollView&)
{
    // The start page is kept because a flick in settleOnPage turns one page from here, however far
    // the finger has moved.
    currentIndex = pageIndex();
    startPt = mScrollView->contentOffset();
}

void DocumentLayoutLinear::didEndDragging(platform::ui::ScrollView&, bool)
{
    settleOnPage();
}

// Ends a drag on a whole page. A slow release goes to the nearest page, a flick to the one next to
// the start page; the animated move then leads to didEndScrollingAnimation, which reports the
// selection.
void DocumentLayoutLinear::settleOnPage()
{
    const float page = pageWidth();
    if (page <= 0.0f || documentCount() < 1)
        return;
    if (browser() != nullptr && browser()->delegate() != nullptr)
        browser()->delegate()->willSelectItemAtIndex(*browser(), pageIndex());
    // A page at a time, as the strip pages by whole tiles.
    const float speed = -mScrollView->panRecognizer().velocityIn(mScrollView.get()).x;
    // Offset 700 with pages of 484 is 1.45, so a slow release goes back to page 1. A flick to the
    // left that began on page 1 goes to page 2 instead.
    int target = static_cast<int>(std::lround(mScrollView->contentOffset().x / page));
    if (speed > flickSpeed)
        target = currentIndex + 1;
    else if (speed < -flickSpeed)
        target = currentIndex - 1;
    // Keeps a flick on the first or last page from leaving the strip.
    target = std::max(0, std::min(target, documentCount() - 1));
    mScrollView->setContentOffset({ static_cast<float>(target) * page, 0.0f }, true);
}

void DocumentLayoutLinear::didEndDecelerating(platform::ui::ScrollView&)
{
    if (browser() != nullptr && browser()->delegate() != nullptr)
        browser()->delegate()->itemSelectedAtIndex(*browser(), pageIndex());
}

void DocumentLayoutLinear::didEndScrollingAnimation(platform::ui::ScrollView& view)
{
    // Inserts and removals set the content width from a count they expect; this brings it back to
    // the browser's own count once the strip rests.
    setStripContentSize(mScrollView->frame().getHeight());
    didEndDecelerating(view);
}

void DocumentLayoutLinear::documentItemWasTapped(DocumentItem& item, int tapCount)
{
    if (browser() != nullptr && browser()->delegate() != nullptr)
        browser()->delegate()->itemTapped(*browser(), item, tapCount);
}

// Works in two animations: the tiles from the index on move one page right while the strip scrolls
// to the gap, then insertNewItemAtIndex grows the new tile there. An index equal to the count
// appends.
void DocumentLayoutLinear::insertItemAtIndex(int index)
{
    const int count = documentCount();
    if (index < 0 || index > count)
        return;
    // The browser's count does not include the new document yet, so the strip is widened by hand
    // first. Appending to three documents with pages of 484 scrolls to 1452, which is reachable
    // only with room for four.
    mScrollView->setContentSize(
        { static_cast<float>(count + 1) * pageWidth() + frame().getWidth() - pageWidth(),
          mScrollView->frame().getHeight() });
    // A completion can run after the layout is destroyed. The weak pointer expires with it and is
    // tested before any member is touched.
    std::weak_ptr<char> alive = lifetime;
    platform::ui::View::animate(
        insertDuration,
        [&]
        {
            for (auto* item : visibleItems())
                if (item->index() >= index)
                {
                    item->setFrame(tileRectForIndex(item->index() + 1).translated(stripOrigin(), 0.0f));
                    item->setIndex(item->index() + 1);
                }
            // While this is set didScroll returns early, so the move neither makes tiles from the
            // old indices nor changes the selected document.
            movingItself = true;
            mScrollView->setContentOffset({ static_cast<float>(index) * pageWidth(), 0.0f });
            movingItself = false;
        },
        [this, alive, index](bool)
        {
            if (!alive.expired())
                insertNewItemAtIndex(index);
        });
}

void DocumentLayoutLinear::insertNewItemAtIndex(int index)
{
    auto* source = browser() != nullptr ? browser()->dataSource() : nullptr;
    if (source == nullptr)
        return;
    // Asks the data source directly, as addItemAtIndex would refuse an appended document whose
    // index equals the current count.
    auto made = source->itemAtIndex(*browser(), index, DocumentLayoutModeLinear);
    if (made == nullptr)
        return;
    made->setDelegate(this);
    made->setIndex(index);
    made->setFrame(tileRectForIndex(index).translated(stripOrigin(), 0.0f));
    auto& item = adopt(std::move(made), *mScrollView);
    item.setTransform(juce::AffineTransform::scale(vanishingScale));
    std::weak_ptr<char> alive = lifetime;
    platform::ui::View::animate(
        insertDuration, [&] { item.setTransform({}); },
        [this, alive, index](bool)
        {
            if (alive.expired() || browser() == nullptr)
                return;
            if (auto* dataSource = browser()->dataSource())
                dataSource->didFinishInsertItemAtIndex(*browser(), index);
            if (auto* delegate = browser()->delegate())
                delegate->itemSelectedAtIndex(*browser(), index);
        });
}

// Shrinks the tile and, unless it is the last, slides the later ones left in a second animation.
// The last document is reported as removed when the shrinking ends, any other by
// repositionAfterRemoval when the slide ends, so each path reports once.
void DocumentLayoutLinear::removeItemAtIndex(int index)
{
    if (browser() == nullptr)
        return;
    const int count = documentCount();
    // The tile may be deleted before the animation completes; the safe pointer then turns null.
    juce::Component::SafePointer<DocumentItem> removed(getItemAtIndex(index));
    const bool last = index >= count - 1;
    // Removing document 4 of five selects 3. Removing document 2 keeps index 2, which the
    // following document takes over.
    const int selection = last ? index - 1 : index;
    std::weak_ptr<char> alive = lifetime;

    platform::ui::View::animate(
        removeDuration,
        [&]
        {
            if (removed != nullptr)
                removed->setTransform(juce::AffineTransform::scale(vanishingScale));
        },
        [this, alive, removed, last, selection](bool)
        {
            if (alive.expired() || removed == nullptr || browser() == nullptr)
                return;
            auto& item = *removed.getComponent();
            if (item.index() >= browser()->numberOfDocuments())
                makeItemAtIndexVisible(browser()->numberOfDocuments() - 1, true);
            // The scale is undone before the tile is queued, so it does not stay shrunken.
            item.setTransform({});
            const int itemIndex = item.index();
            enqueue(item);
            if (!last)
                return;
            if (auto* source = browser()->dataSource())
                source->didFinishRemoveItemAtIndex(*browser(), itemIndex);
            browser()->setSelectedItemIndexValueOnly(selection);
            if (auto* delegate = browser()->delegate())
                delegate->itemSelectedAtIndex(*browser(), selection);
        });

    if (!last)
    {
        // No drag starts here: the call only notes the current page and offset, from which
        // didScroll then measures its direction.
        willBeginDragging(*mScrollView);
        platform::ui::View::animate(
            removeDuration, removeDuration, platform::ui::AnimationCurve::easeInOut,
            [&]
            {
                for (auto* item : visibleItems())
                    if (item->index() > index)
                    {
                        // The frame is worked out from the old index, so it has to be set before
                        // the index changes.
                        item->setFrame(tileRectForIndex(item->index() - 1).translated(stripOrigin(), 0.0f));
                        item->setIndex(item->index() - 1);
                    }
            },
            [this, alive, index](bool)
            {
                if (!alive.expired())
                    repositionAfterRemoval(index);
            });
        mScrollView->setContentSize(
            { static_cast<float>(count - 1) * pageWidth() + frame().getWidth() - pageWidth(),
              mScrollView->frame().getHeight() });
    }
    browser()->setSelectedItemIndexValueOnly(selection);
}

void DocumentLayoutLinear::repositionAfterRemoval(int index)
{
    // The slide leaves a place free at the far end, so the tiles around the index are filled in
    // before the removal is reported.
    addOnscreenItemsForIndex(index);
    if (browser() == nullptr)
        return;
    if (auto* source = browser()->dataSource())
        source->didFinishRemoveItemAtIndex(*browser(), index);
    if (auto* delegate = browser()->delegate())
        delegate->itemSelectedAtIndex(*browser(), browser()->selectedItemIndex());
}

void DocumentLayoutLinear::refreshItemAtIndex(int index)
{
    auto* old = getItemAtIndex(index);
    auto* source = browser() != nullptr ? browser()->dataSource() : nullptr;
    if (old == nullptr || source == nullptr)
        return;
    auto fresh = source->itemAtIndex(*browser(), index, DocumentLayoutModeLinear);
    if (fresh == nullptr)
        return;
    // The new tile takes the old one's frame, and the old one leaves only after the new one is in
    // the strip, so the place is never empty. If the data source gives no tile, the old one stays.
    fresh->setFrame(old->frame());
    fresh->setIndex(index);
    fresh->setDelegate(this);
    adopt(std::move(fresh), *mScrollView);
    enqueue(*old);
}

// Follows a pinch over several reports: the first with both fingers on one tile only remembers
// that tile, and later ones compare the scale with the two thresholds. Lifting a finger forgets
// the tile.
void DocumentLayoutLinear::pinchDetected(platform::ui::PinchRecognizer& pinch)
{
    using State = platform::ui::GestureRecognizer::State;
    if (pinch.state() == State::began)
        mScrollView->setScrollEnabled(false);
    else if (pinch.state() == State::ended || pinch.state() == State::cancelled)
        mScrollView->setScrollEnabled(true);
    const auto& touches = pinch.touches();
    if (touches.size() < 2)
    {
        pinchItem = nullptr;
        return;
    }
    if (pinchItem == nullptr)
    {
        const auto first = touches[0]->locationIn(mScrollView.get());
        const auto second = touches[1]->locationIn(mScrollView.get());
        for (auto* item : visibleItems())
            if (item->frame().contains(first) && item->frame().contains(second))
            {
                pinchItem = item;
                break;
            }
        return;
    }
    // -1 means no change: a scale of 0.65 opens the grid, 1.4 the solo layout, and 1.0 leaves the
    // strip as it is.
    int target = -1;
    if (pinch.scale() < gridScale)
        target = DocumentLayoutModeGrid;
    else if (pinch.scale() > soloScale)
        target = DocumentLayoutModeSolo;
    if (target < 0 || browser() == nullptr)
        return;
    auto* item = pinchItem;
    // Cleared before the swap, so the next report of the same pinch does not switch again with
    // this tile.
    pinchItem = nullptr;
    browser()->setSelectedItemIndex(item->index());
    browser()->swapLayoutMode(target, *item);
}

void DocumentLayoutLinear::tapsDetected(platform::ui::GestureRecognizer& tap)
{
    if (browser() == nullptr || tap.touches().empty())
        return;
    const auto point = tap.touches().front()->locationIn(mScrollView.get());
    for (auto* item : visibleItems())
        if (item->frame().contains(point))
            browser()->setSelectedItemIndex(item->index());
    // The recogniser is taken off whether or not a tile was hit, so it serves a single tap.
    mScrollView->removeGestureRecognizer(tap);
}

} // namespace orvane
