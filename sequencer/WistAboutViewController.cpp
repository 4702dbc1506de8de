/*
 * Shows the bundled about page and logs one analytics event per tap of the done button, provided
 * an analytics client was given.
 */
#include "sequencer/WistAboutViewController.h"

#include "platform/AnalyticsClient.h"
#include "platform/ui/Button.h"

namespace orvane
{

WistAboutViewController::WistAboutViewController(LinkOpener& opener, AnalyticsClient* analyticsClient)
    : AboutViewController(nullptr, opener), analytics(analyticsClient)
{
    setTitle(pageTitle);
}

WistAboutViewController::~WistAboutViewController()
{
    // The callback registered in viewDidLoad captures this, so its handle is dropped before the
    // base class is torn down.
    viewedAction = {};
}

void WistAboutViewController::viewDidLoad()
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
