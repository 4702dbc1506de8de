#include "host/LinkOpener.h"

#include "platform/DesktopLauncher.h"
#include "platform/ui/PageView.h"

namespace orvane
{

bool LinkOpener::isWebAddress(const juce::String& address)
{
    return platform::ui::PageView::isOpenableLink(address);
}

bool LinkOpener::isSecureWebAddress(const juce::String& address)
{
    return isWebAddress(address) && address.trim().startsWithIgnoreCase("https:");
}

LinkOpener& LinkOpener::system()
{
    static SystemLinkOpener opener(platform::DesktopLauncher::shared());
    return opener;
}

bool SystemLinkOpener::canOpen(const juce::URL& address) const
{
    const auto text = address.toString(true);
    if (isWebAddress(text))
        return true;
    return launcher.hasProgramForScheme(text.upToFirstOccurrenceOf(":", false, false));
}

bool SystemLinkOpener::open(const juce::URL& address)
{
    // Not URL::launchInDefaultBrowser: it builds a shell command line from the address.
    return canOpen(address) && launcher.open(address.toString(true).trim());
}

} // namespace orvane
