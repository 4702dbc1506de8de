/*
 * Keeps ownership of tiles as they move between the screen, the reuse queue and a holding list for
 * discarded ones. Every way out of the on-screen list goes through take, which yields null for a
 * tile this layout does not own, so queueing or dropping one twice does nothing.
 */
#include "browser/DocumentLayout.h"

#include <algorithm>

namespace orvane
{

DocumentLayout::DocumentLayout(juce::Rectangle<float> frame) : platform::ui::View(frame)
{
    reusableItems.reserve(3);
}

DocumentLayout::~DocumentLayout() = default;

std::unique_ptr<DocumentItem> DocumentLayout::dequeueResuableItem()
{
    if (reusableItems.empty())
        return nullptr;
    auto item = std::move(reusableItems.back());
    reusableItems.pop_back();
    item->setWasDequeued(true);
    return item;
}

DocumentItem& DocumentLayout::adopt(std::unique_ptr<DocumentItem> item, platform::ui::View& parent)
{
    // The reference is taken before the move, since the pointer is empty afterwards.
    auto& added = *item;
    parent.addSubview(added);
    items.push_back(std::move(item));
    return added;
}

std::unique_ptr<DocumentItem> DocumentLayout::take(DocumentItem& item)
{
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const auto& owned) { return owned.get() == &item; });
    if (found == items.end())
        return nullptr;
    auto owned = std::move(*found);
    items.erase(found);
    return owned;
}

std::unique_ptr<DocumentItem> DocumentLayout::releaseItem(DocumentItem& item)
{
    return take(item);
}

void DocumentLayout::enqueue(DocumentItem& item)
{
    auto owned = take(item);
    if (owned == nullptr)
        return;
    owned->removeFromSuperview();
    if (usesReuseQueue)
        reusableItems.push_back(std::move(owned));
    else
        dropped.push_back(std::move(owned));
}

void DocumentLayout::drop(DocumentItem& item)
{
    auto owned = take(item);
    if (owned == nullptr)
        return;
    owned->removeFromSuperview();
    // Discarded tiles stay alive for a while. When 65 are waiting, the oldest 32 are destroyed,
    // which leaves 33 before this one joins.
    if (dropped.size() > 64)
        dropped.erase(dropped.begin(), dropped.begin() + 32);
    dropped.push_back(std::move(owned));
}

// Returns a separate list, so callers may queue or drop tiles while looping over it.
std::vector<DocumentItem*> DocumentLayout::ownedItems() const
{
    std::vector<DocumentItem*> list;
    list.reserve(items.size());
    for (const auto& item : items)
        list.push_back(item.get());
    return list;
}

} // namespace orvane
