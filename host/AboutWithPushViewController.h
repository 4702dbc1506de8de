#pragma once

#include "host/AboutViewController.h"

namespace platform
{
class UserDefaults;
}

namespace orvane
{

/** The information page with a banner above it for the last pushed headline: its text, and a tap on it opens
    its link in the system browser.

    The push handler keeps the headline in the user defaults "lastPushMessage" and its link in
    "lastPushURL". The banner shows only when there is a link that can be opened (http or https); without
    one the page fills the screen. The defaults must outlive the screen. Main thread. */
class AboutWithPushViewController final : public AboutViewController
{
public:
    static constexpr const char* lastPushURLKey = "lastPushURL";
    static constexpr const char* lastPushMessageKey = "lastPushMessage";
    static constexpr float headlineHeight = 44.0f;
    static constexpr const char* instructionText = "READ";

    AboutWithPushViewController(MidiManager* hub, LinkOpener& opener, platform::UserDefaults& defaults,
                                std::unique_ptr<PageFetcher> fetcher = {});
    ~AboutWithPushViewController() override;

    /** Opens the headline's link in the browser, when it is a web address. */
    void latestHeadlineTapped();

    platform::ui::View* headlineView() const { return mHeadlineView; }
    platform::ui::Label* latestHeadline() const { return mLatestHeadline; }
    platform::ui::Label* instructionLabel() const { return mInstructionLabel; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    platform::UserDefaults& defaults;
    platform::ui::View* mHeadlineView = nullptr;
    platform::ui::Label* mLatestHeadline = nullptr;
    platform::ui::Label* mInstructionLabel = nullptr;
};

} // namespace orvane
