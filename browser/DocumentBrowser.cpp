/*
 * Presents documents through one current layout and pulls the count, tile size, spacing and inset
 * from the data source. Questions about tiles go straight to mLayout, with a neutral answer when
 * it is null. setLayoutMode replaces the layout at once, while swapLayoutMode parks the old one in
 * mPrevLayout and can start a flight that animationStopped later cleans up after. Both set
 * mLayoutMode before refresh, because the data source is asked for the geometry of that mode.
 */
#include "browser/DocumentBrowser.h"

#include "browser/DocumentLayoutGrid.h"
#include "browser/DocumentLayoutLinear.h"
#include "browser/DocumentLayoutSolo.h"
#include "platform/ui/AnimationCurve.h"

namespace orvane
{

namespace
{
// Each tag travels with an animation's completion and tells animationStopped which change ended.
// Grid to solo and back have none because they are not animated.
constexpr const char* linearToGrid = "linear2grid";
constexpr const char* gridToLinear = "grid2linear";
constexpr const char* linearToSolo = "linear2solo";
constexpr const char* soloToLinear = "solo2linear";
} // namespace

DocumentBrowser::DocumentBrowser(juce::Rectangle<float> frame, int mode) : platform::ui::View(frame)
{
    // No data source is set yet, so the refresh inside returns early; setDataSource triggers the
    // first real one.
    setLayoutMode(mode);
}

DocumentBrowser::~DocumentBrowser()
{
    // The layouts go first: their tiles may still call back into a delegate that outlives them.
    flyingItem.reset();
    mPrevLayout.reset();
    mLayout.reset();
}

// Any mode but linear and solo yields a grid; callers check the range first. The layout gets its
// browser here, before it is added or refreshed.
std::unique_ptr<DocumentLayout> DocumentBrowser::makeLayout(int mode, juce::Rectangle<float> frame)
{
    std::unique_ptr<DocumentLayout> made;
    switch (mode)
    {
    case DocumentLayoutModeLinear:
        made = std::make_unique<DocumentLayoutLinear>(frame);
        break;
    case DocumentLayoutModeSolo:
        made = std::make_unique<DocumentLayoutSolo>(frame);
        break;
    default:
        made = std::make_unique<DocumentLayoutGrid>(frame);
        break;
    }
    made->setBrowser(this);
    return made;
}

void DocumentBrowser::setLayoutMode(int mode)
{
    if (mode < DocumentLayoutModeGrid || mode > DocumentLayoutModeSolo)
        return;
    // The old layout is destroyed with the tiles it owns, so tile pointers obtained earlier are
    // dead after this call.
    mLayout.reset();
    mLayout = makeLayout(mode, bounds());
    addSubview(*mLayout);
    mLayoutMode = mode;
    refresh();
}

void DocumentBrowser::setDataSource(DocumentBrowserDataSource* source)
{
    // A source can be replaced but not cleared, so it has to stay alive for as long as the browser
    // may ask it.
    if (source == nullptr)
        return;
    mDataSource = source;
    refresh();
}

// The settings are read first so that the layout rebuilds with the current count and sizes.
void DocumentBrowser::refresh()
{
    if (mDataSource == nullptr)
        return;
    getLayoutSettings();
    if (mLayout != nullptr)
        mLayout->refresh();
}

// The tile size comes from the data source's direct answer, else from the frame of a tile made for
// document 0, else it is zero. That tile is only measured: one framed 200 x 150 gives 200 x 150
// and is then destroyed. Index 0 is requested even when the count is 0, so the source must cope
// with that.
void DocumentBrowser::getLayoutSettings()
{
    if (mDataSource == nullptr)
        return;
    mNumDocuments = mDataSource->numberOfDocumentsForDocumentBrowser(*this);
    if (auto size = mDataSource->getItemSizeForLayoutMode(*this, mLayoutMode))
        mItemSize = *size;
    else if (auto first = mDataSource->itemAtIndex(*this, 0, mLayoutMode))
        mItemSize = { first->frame().getWidth(), first->frame().getHeight() };
    else
        mItemSize = {};
    mItemSpacing = mDataSource->getItemSpacingForLayoutMode(*this, mLayoutMode);
    mContentInset = mDataSource->getContentInsetForLayoutMode(*this, mLayoutMode);
}

// A layout hosted elsewhere is left alone: after a change from linear to solo the solo layout sits
// in topView(), and the browser's bounds would be wrong for it.
void DocumentBrowser::layoutSubviews()
{
    getLayoutSettings();
    // The layouts stretch with the browser.
    for (auto* layout : { mLayout.get(), mPrevLayout.get() })
        if (layout != nullptr && layout->superview() == this)
            layout->setFrame(bounds());
}

// Only the current layout is asked, so during a change the old layout's spare tiles are not
// reused. The result is null while one layout is being exchanged for another, and the data source
// then has to make a new tile.
std::unique_ptr<DocumentItem> DocumentBrowser::dequeueResuableItem()
{
    return mLayout != nullptr ? mLayout->dequeueResuableItem() : nullptr;
}

void DocumentBrowser::makeItemAtIndexVisible(int index, bool animated)
{
    if (mLayout != nullptr)
        mLayout->makeItemAtIndexVisible(index, animated);
}

juce::Rectangle<float> DocumentBrowser::rectForItemAtIndex(int index, const platform::ui::View* view)
{
    return mLayout != nullptr ? mLayout->rectForItemAtIndex(index, view) : juce::Rectangle<float>();
}

bool DocumentBrowser::isItemVisible(int index)
{
    return mLayout != nullptr && mLayout->isItemVisible(index);
}

bool DocumentBrowser::isScrolling()
{
    return mLayout != nullptr && mLayout->isScrolling();
}

std::vector<DocumentItem*> DocumentBrowser::visibleItems()
{
    return mLayout != nullptr ? mLayout->visibleItems() : std::vector<DocumentItem*>();
}

DocumentItem* DocumentBrowser::getItemAtIndex(int index)
{
    return mLayout != nullptr ? mLayout->getItemAtIndex(index) : nullptr;
}

void DocumentBrowser::refreshItemAtIndex(int index)
{
    if (mLayout != nullptr)
        mLayout->refreshItemAtIndex(index);
}

// The data source hears of the insertion first so that it can report the new count. That count is
// stored only after the layout has run: going from 5 to 6 documents, mNumDocuments is still 5 when
// the layout's insertItemAtIndex begins.
void DocumentBrowser::insertItemAtIndex(int index)
{
    if (mDataSource == nullptr)
        return;
    mDataSource->willInsertItemAtIndex(*this, index);
    const int count = mDataSource->numberOfDocumentsForDocumentBrowser(*this);
    if (mLayout != nullptr)
        mLayout->insertItemAtIndex(index);
    mNumDocuments = count;
}

void DocumentBrowser::removeItemAtIndex(int index)
{
    if (mDataSource == nullptr)
        return;
    // Same order as for insertion: tell the source, fetch the count, let the layout remove the
    // tile, then store the count.
    mDataSource->willDeleteItemAtIndex(*this, index);
    const int count = mDataSource->numberOfDocumentsForDocumentBrowser(*this);
    if (mLayout != nullptr)
        mLayout->removeItemAtIndex(index);
    mNumDocuments = count;
}

void DocumentBrowser::setSelectedItemIndex(int index, bool animated)
{
    // The index is stored without a range check. Changes between linear and solo use it to find
    // the tile to fly to, so it should be set before swapLayoutMode.
    mSelectedItemIndex = index;
    makeItemAtIndexVisible(index, animated);
}

// Climbs to the highest ancestor below the window root. The browser itself is returned when it has
// no parent or sits directly in the root.
platform::ui::View& DocumentBrowser::topView()
{
    platform::ui::View* top = this;
    while (auto* parent = top->superview())
    {
        if (parent->isWindowRoot())
            break;
        top = parent;
    }
    return *top;
}

// Takes ownership for the length of the flight; a tile still held from before is destroyed.
void DocumentBrowser::fly(std::unique_ptr<DocumentItem> item)
{
    flyingItem = std::move(item);
}

// Needs an existing layout, and the item must be a tile of it, since the flight takes the tile or
// a view of it from there. An unknown mode or the current one does nothing.
void DocumentBrowser::swapLayoutMode(int mode, DocumentItem& item)
{
    if (mode == mLayoutMode || mode < DocumentLayoutModeGrid || mode > DocumentLayoutModeSolo)
        return;
    // The delegate is told before anything changes, so layoutMode() still returns the old mode
    // here.
    if (mDelegate != nullptr)
        mDelegate->willChangeToLayoutMode(*this, mode);

    // A change still flying ends where it was going.
    flyingItem.reset();
    // Moving the current layout here destroys any layout left from an earlier change.
    mPrevLayout = std::move(mLayout);
    mPrevLayoutMode = mLayoutMode;
    const int previousMode = mPrevLayoutMode;
    auto& previous = *mPrevLayout;
    mLayout = makeLayout(mode, bounds());
    mLayoutMode = mode;
    auto& next = *mLayout;
    // Completions can run after the browser is gone. The weak pointer has then expired, and the
    // callback returns without touching this.
    std::weak_ptr<char> alive = lifetime;

    // Builds the completion for a flight. Its bool argument is ignored, so the cleanup runs
    // whatever value it carries.
    const auto stopped = [this, alive](const char* name, platform::ui::View* context)
    {
        return [this, alive, name, context](bool)
        {
            if (!alive.expired())
                animationStopped(name, context);
        };
    };

    if ((previousMode == DocumentLayoutModeLinear && mode == DocumentLayoutModeGrid) ||
        (previousMode == DocumentLayoutModeGrid && mode == DocumentLayoutModeLinear))
    {
        const bool toGrid = mode == DocumentLayoutModeGrid;
        next.setAlpha(0.0f);
        addSubview(next);
        refresh();
        // Scrolled without animation so that the target rectangle read next is the tile's final
        // place.
        next.makeItemAtIndexVisible(item.index(), false);
        const auto target = next.rectForItemAtIndex(item.index(), this);
        // Measured while the tile is still in the old layout; once it is a subview of the browser,
        // its centre refers to other coordinates.
        const auto centre = item.superview() != nullptr
                                ? item.superview()->convertPointTo(item.center(), this)
                                : item.center();
        // The old layout gives up the tile so that it survives that layout; owned keeps it alive
        // until fly takes over.
        auto owned = previous.releaseItem(item);
        if (!toGrid)
            item.setDelegate(nullptr);
        addSubview(item);
        if (toGrid)
            item.setCenter(centre);
        fly(std::move(owned));
        platform::ui::View::animate(swapDuration,
                                    [&]
                                    {
                                        item.setFrame(target);
                                        previous.setAlpha(0.0f);
                                    });
        // Starts 0.15 s in and lasts 0.3 s, so it ends at 0.45 s, after the 0.3 s flight. The
        // completion hangs on this later animation so that cleanup does not cut either short.
        platform::ui::View::animate(
            swapDuration, fadeInDelay, platform::ui::AnimationCurve::easeInOut, [&] { next.setAlpha(1.0f); },
            stopped(toGrid ? linearToGrid : gridToLinear, &item));
        return;
    }

    // Here only a view inside the tile flies, and the browser does not own it, so flyingItem stays
    // empty.
    if (previousMode == DocumentLayoutModeLinear && mode == DocumentLayoutModeSolo)
    {
        auto& top = topView();
        next.setFrame(top.bounds());
        top.addSubview(next);
        refresh();
        auto* flying = mDataSource != nullptr ? mDataSource->getAnimationViewForItem(*this, item) : nullptr;
        auto* soloItem = next.getItemAtIndex(mSelectedItemIndex);
        auto* destination = soloItem != nullptr && mDataSource != nullptr
                                ? mDataSource->getAnimationViewForItem(*this, *soloItem)
                                : nullptr;
        if (flying == nullptr)
            return;
        auto* reference = superview() != nullptr ? superview() : this;
        // Read before the view is moved to the top view, which changes its parent.
        const auto from = flying->superview() != nullptr
                              ? flying->superview()->convertRectTo(flying->frame(), reference)
                              : flying->frame();
        top.addSubview(*flying);
        flying->setFrame(from);
        // The solo layout is not faded in: it stays transparent during the flight and
        // animationStopped sets its alpha to 1.
        next.setAlpha(0.0f);
        // Without a destination view the flying view stays where it is and only the old layout
        // fades.
        const auto to = destination != nullptr && destination->superview() != nullptr
                            ? destination->superview()->convertRectTo(destination->frame(), reference)
                            : from;
        platform::ui::View::animate(
            swapDuration, 0.0, platform::ui::AnimationCurve::easeInOut,
            [&]
            {
                flying->setFrame(to);
                previous.setAlpha(0.0f);
            },
            stopped(linearToSolo, flying));
        return;
    }

    if (previousMode == DocumentLayoutModeSolo && mode == DocumentLayoutModeLinear)
    {
        addSubview(next);
        refresh();
        // Brings the selected document into view first, so that its tile can be looked up and
        // measured.
        next.makeItemAtIndexVisible(mSelectedItemIndex, false);
        auto* target = next.getItemAtIndex(mSelectedItemIndex);
        auto* flying = target != nullptr && mDataSource != nullptr
                           ? mDataSource->getAnimationViewForItem(*this, *target)
                           : nullptr;
        // Taken in browser coordinates before the tile leaves the solo layout, then restored once
        // the transform is cleared.
        const auto from =
            item.superview() != nullptr ? item.superview()->convertRectTo(item.frame(), this) : item.frame();
        auto owned = previous.releaseItem(item);
        addSubview(item);
        item.setTransform({});
        item.setFrame(from);
        fly(std::move(owned));
        next.setAlpha(0.0f);
        // Aims at the animation view inside the linear tile, or at the whole tile's rectangle if
        // there is none.
        const auto to = flying != nullptr && flying->superview() != nullptr
                            ? flying->superview()->convertRectTo(flying->frame(), this)
                            : next.rectForItemAtIndex(mSelectedItemIndex, this);
        platform::ui::View::animate(
            swapDuration, 0.0, platform::ui::AnimationCurve::easeInOut,
            [&]
            {
                item.setFrame(to);
                next.setAlpha(1.0f);
            },
            stopped(soloToLinear, &item));
        // The solo layout may be what asked for this change: it leaves the screen now and goes later.
        previous.removeFromSuperview();
        return;
    }

    // Between grid and solo: no flight, the new layout simply replaces the old.
    addSubview(next);
    refresh();
    // The old layout takes its tiles with it, so the caller must not use item after a change
    // between grid and solo.
    mPrevLayout.reset();
}

void DocumentBrowser::animationStopped(const juce::String& name, platform::ui::View* context)
{
    const bool flew = name == linearToGrid || name == gridToLinear || name == linearToSolo;
    if (!flew && name != soloToLinear)
        return;
    // An owned tile is destroyed; a borrowed view, as in linear to solo, is only detached. This
    // comes before mPrevLayout is freed because the borrowed view came from one of that layout's
    // tiles.
    if (flyingItem != nullptr && context == flyingItem.get())
        flyingItem.reset();
    else if (context != nullptr)
        context->removeFromSuperview();
    if (mLayout != nullptr)
        mLayout->setAlpha(1.0f);
    if (flew || name == soloToLinear)
        mPrevLayout.reset();
}

} // namespace orvane
