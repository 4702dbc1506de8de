/*
 * Holds one category's list with its titled ranges, and converts between a list position and a
 * table path in both directions through static methods that take the ranges as arguments.
 */
#include "browser/TableData.h"

namespace orvane
{

TableData::TableData(std::vector<SessionPtr> list, juce::StringArray titles,
                     std::vector<juce::Range<int>> ranges)
    : mDataList(std::move(list)), mSectionTitles(std::move(titles)), mSectionRanges(std::move(ranges))
{
}

int TableData::indexForIndexPath(platform::ui::IndexPath path, const std::vector<juce::Range<int>>& ranges)
{
    if (ranges.empty())
        return path.row;
    if (path.section < 0 || path.section >= static_cast<int>(ranges.size()))
        return -1;
    // With ranges 0-3 and 3-8, section 1 row 2 gives 3 + 2 = 5. The row is not checked against the
    // range's end.
    return ranges[static_cast<size_t>(path.section)].getStart() + path.row;
}

std::optional<platform::ui::IndexPath>
TableData::indexPathForObject(const std::vector<SessionPtr>& list, const OVSession* object,
                              const std::vector<juce::Range<int>>& ranges)
{
    int index = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == object)
        {
            index = static_cast<int>(i);
            break;
        }
    if (index < 0)
        return std::nullopt;
    for (size_t section = 0; section < ranges.size(); ++section)
    {
        const auto& range = ranges[section];
        // Ends are exclusive: index 3 falls in 3-8, not in 0-3, and gives section 1, row 0.
        if (range.getStart() <= index && range.getEnd() > index)
            return platform::ui::IndexPath{ static_cast<int>(section), index - range.getStart() };
    }
    return std::nullopt;
}

} // namespace orvane
