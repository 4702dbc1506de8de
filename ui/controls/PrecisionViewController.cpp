/*
 * Keeps one program-wide list of delegate pointers and calls them in the order they were added.
 * The list owns nothing.
 */
#include "ui/controls/PrecisionViewController.h"

#include <algorithm>

namespace orvane
{

std::vector<PrecisionDelegate*>& PrecisionViewController::delegates()
{
    // Built on first use, so a delegate registering during static initialisation still finds a
    // constructed list.
    static std::vector<PrecisionDelegate*> list;
    return list;
}

void PrecisionViewController::addPrecisionDelegate(PrecisionDelegate& delegate)
{
    delegates().push_back(&delegate);
}

void PrecisionViewController::removePrecisionDelegate(PrecisionDelegate& delegate)
{
    auto& list = delegates();
    // Takes out the first match only: a delegate added twice is still told once.
    const auto it = std::find(list.begin(), list.end(), &delegate);
    if (it != list.end())
        list.erase(it);
}

void PrecisionViewController::notifyDelegatesBegin()
{
    // A copy: a delegate may remove itself while being told.
    for (auto* d : std::vector<PrecisionDelegate*>(delegates()))
        d->beginPrecisionMode();
}

void PrecisionViewController::notifyDelegatesEnd()
{
    // The copy also fixes who is told: a delegate added during the walk waits for the next
    // notification.
    for (auto* d : std::vector<PrecisionDelegate*>(delegates()))
        d->endPrecisionMode();
}

size_t PrecisionViewController::numberOfPrecisionDelegates()
{
    return delegates().size();
}

} // namespace orvane
