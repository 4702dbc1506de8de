/*
 * Decides which program takes an address and starts it. Opening looks for an own program by scheme
 * first, then leaves web addresses and schemes known to the desktop to the launcher. Both canOpen
 * and open look for the own program's file at the time of the call, so one installed later is
 * found.
 */
#include "host/LinkOpener.h"

#include "platform/DesktopLauncher.h"
#include "platform/ui/PageView.h"

#include <unistd.h>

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
    return SystemLinkOpener::shared();
}

SystemLinkOpener& SystemLinkOpener::shared()
{
    // Built at the first call, so the running program's folder is looked up once.
    static SystemLinkOpener opener(platform::DesktopLauncher::shared(), programsBesideThisOne());
    return opener;
}

SystemLinkOpener::OwnPrograms SystemLinkOpener::programsBesideThisOne()
{
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    // Only names the expected file; ownProgramFor tests whether it exists.
    return { { "veskorvane", self.getSiblingFile("orvane") } };
}

juce::File SystemLinkOpener::ownProgramFor(const juce::URL& address) const
{
    const auto scheme = address.toString(true).trim().upToFirstOccurrenceOf(":", false, false).toLowerCase();
    const auto found = ownPrograms.find(scheme);
    // A file that this user may not execute counts as not installed.
    if (found == ownPrograms.end() || !found->second.existsAsFile() ||
        ::access(found->second.getFullPathName().toRawUTF8(), X_OK) != 0)
        return {};
    return found->second;
}

bool SystemLinkOpener::canOpen(const juce::URL& address) const
{
    const auto text = address.toString(true);
    if (isWebAddress(text))
        return true;
    if (ownProgramFor(address) != juce::File())
        return true;
    return launcher.hasProgramForScheme(text.upToFirstOccurrenceOf(":", false, false));
}

bool SystemLinkOpener::open(const juce::URL& address)
{
    // Our own program is started directly; the address says nothing more to it.
    if (const auto own = ownProgramFor(address); own != juce::File())
        return ownProgramHandOver ? ownProgramHandOver(own) : launcher.start(own);
    // Not URL::launchInDefaultBrowser: it builds a shell command line from the address.
    return canOpen(address) && launcher.open(address.toString(true).trim());
}

} // namespace orvane
