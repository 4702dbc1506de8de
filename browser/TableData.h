#pragma once

#include "platform/ui/TableView.h"
#include "sessions/SessionManager.h"

#include <optional>
#include <vector>

namespace orvane
{

/** The documents of one category of a browser screen, optionally divided into titled sections, each a
    range over the list. Without ranges the category is one untitled section. */
class TableData
{
public:
    TableData() = default;
    TableData(std::vector<SessionPtr> list, juce::StringArray titles = {},
              std::vector<juce::Range<int>> ranges = {});

    const std::vector<SessionPtr>& dataList() const { return mDataList; }
    void setDataList(std::vector<SessionPtr> list) { mDataList = std::move(list); }
    const juce::StringArray& sectionTitles() const { return mSectionTitles; }
    void setSectionTitles(juce::StringArray titles) { mSectionTitles = std::move(titles); }
    const std::vector<juce::Range<int>>& sectionRanges() const { return mSectionRanges; }
    void setSectionRanges(std::vector<juce::Range<int>> ranges) { mSectionRanges = std::move(ranges); }
    int dataListCount() const { return static_cast<int>(mDataList.size()); }

    /** The list index of a table row: the row itself without ranges, else its section's start plus the row.
     */
    static int indexForIndexPath(platform::ui::IndexPath path, const std::vector<juce::Range<int>>& ranges);
    /** The table row of a document of the list; none when it is missing or in no range. */
    static std::optional<platform::ui::IndexPath>
    indexPathForObject(const std::vector<SessionPtr>& list, const OVSession* object,
                       const std::vector<juce::Range<int>>& ranges);

private:
    std::vector<SessionPtr> mDataList;
    juce::StringArray mSectionTitles;
    std::vector<juce::Range<int>> mSectionRanges;
};

} // namespace orvane
