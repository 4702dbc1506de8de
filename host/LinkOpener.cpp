#include "host/LinkOpener.h"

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
    static SystemLinkOpener opener;
    return opener;
}

namespace
{
/** The scheme of an address when it is made of the characters a scheme may hold, else empty. */
juce::String schemeOf(const juce::URL& address)
{
    const auto text = address.toString(true);
    const int colon = text.indexOfChar(':');
    if (colon <= 0)
        return {};
    const auto scheme = text.substring(0, colon);
    if (!juce::CharacterFunctions::isLetter(scheme[0]) ||
        !scheme.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
        return {};
    return scheme.toLowerCase();
}
} // namespace

bool SystemLinkOpener::canOpen(const juce::URL& address) const
{
    if (isWebAddress(address.toString(true)))
        return true;
    const auto scheme = schemeOf(address);
    if (scheme.isEmpty())
        return false;
    juce::ChildProcess query;
    if (!query.start(juce::StringArray{ "xdg-mime", "query", "default", "x-scheme-handler/" + scheme },
                     juce::ChildProcess::wantStdOut))
        return false;
    const auto handler = query.readAllProcessOutput().trim();
    return query.getExitCode() == 0 && handler.isNotEmpty();
}

bool SystemLinkOpener::open(const juce::URL& address)
{
    if (!isWebAddress(address.toString(true)) && !canOpen(address))
        return false;
    return address.launchInDefaultBrowser();
}

} // namespace orvane
