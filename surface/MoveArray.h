#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace orvane
{

/** Moves the element at from to to: the others between shift by one place; a to past the end appends. */
template <typename T> void moveObjectFromIndex(std::vector<T>& items, size_t from, size_t to)
{
    if (from == to || from >= items.size())
        return;
    T moved = std::move(items[from]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
    if (to < items.size())
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    else
        items.push_back(std::move(moved));
}

} // namespace orvane
