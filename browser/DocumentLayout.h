#pragma once

#include "browser/DocumentItem.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace orvane
{

class DocumentBrowser;

/** What the three layouts of a document browser have in common: the browser they serve, the tiles they
    show (owned here while they are on screen) and the queue of tiles that went off screen, from which the
    data source takes tiles before it makes new ones. The base answers nothing. Message thread only. */
class DocumentLayout : public platform::ui::View
{
public:
    explicit DocumentLayout(juce::Rectangle<float> frame);
    ~DocumentLayout() override;

    DocumentBrowser* browser() const { return mDocumentBrowser; }
    void setBrowser(DocumentBrowser* newBrowser) { mDocumentBrowser = newBrowser; }

    virtual void refresh() {}
    /** The last tile of the reuse queue, marked as dequeued; nullptr when the queue is empty. */
    virtual std::unique_ptr<DocumentItem> dequeueResuableItem();
    virtual void makeItemAtIndexVisible(int /*index*/, bool /*animated*/) {}
    virtual juce::Rectangle<float> rectForItemAtIndex(int /*index*/, const platform::ui::View* /*view*/)
    {
        return {};
    }
    virtual DocumentItem* getItemAtIndex(int /*index*/) { return nullptr; }
    virtual bool isItemVisible(int /*index*/) { return false; }
    virtual bool isScrolling() { return false; }
    virtual std::vector<DocumentItem*> visibleItems() { return {}; }
    virtual void insertItemAtIndex(int /*index*/) {}
    virtual void removeItemAtIndex(int /*index*/) {}
    virtual void refreshItemAtIndex(int /*index*/) {}

    /** Hands a tile of this layout to the caller (the browser flies it between layouts). */
    std::unique_ptr<DocumentItem> releaseItem(DocumentItem& item);
    int reusableItemCount() const { return static_cast<int>(reusableItems.size()); }

protected:
    /** Adds the tile to a view of this layout, which keeps it until it is queued or dropped. */
    DocumentItem& adopt(std::unique_ptr<DocumentItem> item, platform::ui::View& parent);
    /** Takes the tile off the screen into the end of the reuse queue. */
    void enqueue(DocumentItem& item);
    /** Takes the tile off the screen for good. It lives until the next drop, since the tile's own touch
        handling may be what led here. */
    void drop(DocumentItem& item);
    /** The tiles this layout shows, in the order they were added. */
    std::vector<DocumentItem*> ownedItems() const;

    bool usesReuseQueue = true;

private:
    std::unique_ptr<DocumentItem> take(DocumentItem& item);

    DocumentBrowser* mDocumentBrowser = nullptr;
    std::vector<std::unique_ptr<DocumentItem>> items;
    std::vector<std::unique_ptr<DocumentItem>> reusableItems;
    std::vector<std::unique_ptr<DocumentItem>> dropped;
};

} // namespace orvane
