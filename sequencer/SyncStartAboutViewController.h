#pragma once

#include "host/AboutViewController.h"

namespace orvane
{

class AnalyticsClient;

/** The sync link's own page: how to connect, who leads, what it is built on. Done closes it and counts the
    visit with the analytics client, when one is given. The opener and the client must outlive the page.
    Main thread. */
class SyncStartAboutViewController final : public AboutViewController
{
public:
    static constexpr const char* pageName = "syncstart-about";
    static constexpr const char* pageTitle = "ABOUT SYNCSTART";
    static constexpr const char* viewedEvent = "View About SyncStart";

    SyncStartAboutViewController(LinkOpener& opener, AnalyticsClient* analytics);
    ~SyncStartAboutViewController() override;

protected:
    void viewDidLoad() override;

private:
    AnalyticsClient* analytics;
    platform::ui::Control::TargetAttachment viewedAction;
};

} // namespace orvane
