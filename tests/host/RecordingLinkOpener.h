#pragma once

#include "host/LinkOpener.h"

#include <set>
#include <vector>

namespace orvane::test
{

/** Keeps what it was asked to open; web addresses and the schemes the test installs count as having a
 * program. */
class RecordingLinkOpener final : public LinkOpener
{
public:
    bool canOpen(const juce::URL& address) const override
    {
        if (isWebAddress(address.toString(true)))
            return true;
        const auto text = address.toString(true);
        return installedSchemes.count(text.upToFirstOccurrenceOf(":", false, false).toLowerCase()) > 0;
    }
    /** Every address handed over is kept, whether or not a program would take it. */
    bool open(const juce::URL& address) override
    {
        opened.push_back(address.toString(true));
        return canOpen(address);
    }

    std::set<juce::String> installedSchemes;
    std::vector<juce::String> opened;
};

} // namespace orvane::test
