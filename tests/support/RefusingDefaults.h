#pragma once

#include "platform/UserDefaults.h"
#include "tests/support/ScratchFolder.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace testsupport
{

/** What a store told of the writes it refused, a (what, reason) pair per telling, while this lives. */
class RefusalLog
{
public:
    explicit RefusalLog(platform::UserDefaults& defaults)
        : attachment(defaults.tellRefusalsTo([this](const juce::String& what, const juce::String& reason)
                                             { told.emplace_back(what, reason); }))
    {
    }

    int times(const juce::String& what) const
    {
        int count = 0;
        for (const auto& [kind, reason] : told)
            count += kind == what ? 1 : 0;
        return count;
    }

    std::vector<std::pair<juce::String, juce::String>> told;

private:
    platform::UserDefaults::TellerAttachment attachment;
};

/** Puts a plain file where the store's folder would be: every write of the store is refused, as on a disk
    mounted read-only, even for a user a read-only folder would not stop. */
inline bool blockFolderOf(const platform::UserDefaults& defaults)
{
    return defaults.getFile().getParentDirectory().replaceWithText("a plain file where the folder would be");
}

/** User defaults that refuse every write, and what they told of it. */
struct RefusingDefaults
{
    RefusingDefaults() { blocked = blockFolderOf(store); }

    ScratchFolder scratch{ "refusing-defaults" };
    platform::UserDefaults store{ scratch.file("not-a-folder").getChildFile("UserDefaults.plist") };
    RefusalLog log{ store };
    bool blocked = false;
};

} // namespace testsupport
