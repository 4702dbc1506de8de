/*
 * Sets up an about page with its own title and bundled page, and hooks an action on its Done
 * button that logs the visit if there is an analytics client.
 */
#include "sequencer/SyncStartAboutViewController.h"

#include "platform/AnalyticsClient.h"
#include "platform/ui/Button.h"

namespace orvane
{

SyncStartAboutViewController::SyncStartAboutViewController(LinkOpener& opener,
                                                           AnalyticsClient* analyticsClient)
    : AboutViewController(nullptr, opener), analytics(analyticsClient)
{
    setTitle(pageTitle);
}

SyncStartAboutViewController::~SyncStartAboutViewController()
{
    // The action captures this, so it is dropped before the object it reads goes away.
    viewedAction = {};
}

void SyncStartAboutViewController::viewDidLoad()
{
    AboutViewController::viewDidLoad();
    startLoadingFromBundle(pageName);
    // The visit counts when the page is closed, as the other about pages do.
    viewedAction = doneButton()->addTarget(
        [this](platform::ui::Control&, platform::ui::Control::Event)
        {
            if (analytics != nullptr)
                analytics->logEvent(viewedEvent, {});
        },
        platform::ui::Control::touchUpInside);
}

} // namespace orvane
