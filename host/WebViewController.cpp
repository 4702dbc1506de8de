/*
 * Shows a page inside the program, either a bundled file or one fetched over https, and passes
 * other web addresses to the browser. decideRequest holds the rule for both tapped links and the
 * page's own address; linkTapped and startLoading carry out its answer. A fetch answers through a
 * callback, so pageLoading blocks a second start meanwhile and the alive flag tells the callback
 * whether the controller still exists. A failed start or fetch ends in didFailLoad, which shows a
 * bundled error page. The guide and the headlines skip the decision and load their file directly.
 */
#include "host/WebViewController.h"

#include "host/LinkOpener.h"
#include "platform/AnalyticsClient.h"
#include "platform/StoragePaths.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageView.h"
#include "platform/ui/Spinner.h"

namespace orvane
{

WebViewController::WebViewController(LinkOpener& linkOpener, AnalyticsClient* analyticsClient,
                                     std::unique_ptr<PageFetcher> fetcher)
    : AboutViewController(nullptr, linkOpener), pageFetcher(std::move(fetcher)), analytics(analyticsClient)
{
}

// A fetch callback may outlive the controller; it checks this flag before touching any member.
WebViewController::~WebViewController()
{
    *alive = false;
}

WebViewController::Decision WebViewController::decideRequest(const juce::String& address, bool tapped,
                                                             bool external)
{
    const auto text = address.trim();
    // Comes first, so a tapped link of this scheme reaches the other application whatever the
    // external setting is.
    if (tapped && text.startsWithIgnoreCase(hazefoldScheme))
        return Decision::showOtherApplication;
    const bool web = LinkOpener::isWebAddress(text);
    if (external)
        return web ? Decision::openInBrowser : Decision::refuse;
    // A tap never gives loadInPage: a tapped web link opens in the browser, and the page shown
    // stays put.
    if (tapped)
        return web ? Decision::openInBrowser : Decision::refuse;
    // The page's own address: our bundle's files, or a page downloaded over https.
    if (juce::URL(text).isLocalFile() || LinkOpener::isSecureWebAddress(text))
        return Decision::loadInPage;
    return Decision::refuse;
}

void WebViewController::viewDidLoad()
{
    AboutViewController::viewDidLoad();
    // The decision is acted on inside; the answer is for the tests.
    webView()->linkOpener = [this](const juce::URL& address) { (void)linkTapped(address); };
    if (mTitleString.isNotEmpty())
        setTitle(mTitleString.toUpperCase());
    titleLabel()->setText(title());
}

void WebViewController::setTitleString(const juce::String& text)
{
    if (text == mTitleString)
        return;
    // Kept as given, because the check above compares it with the next text; only the title is in
    // upper case. Before the load this is enough, as viewDidLoad fills the label.
    mTitleString = text;
    setTitle(text.toUpperCase());
    if (isViewLoaded())
        titleLabel()->setText(title());
}

WebViewController::Decision WebViewController::linkTapped(const juce::URL& address)
{
    const auto decision = decideRequest(address.toString(true), true, mOpenLinksInExternalBrowser);
    switch (decision)
    {
    case Decision::showOtherApplication:
        // doneTapped runs before the callback; with no showView set, it is all that the tap does.
        doneTapped();
        if (showView)
            showView("hazefold");
        break;
    case Decision::openInBrowser:
        // With no browser to take it nothing is lost: the page stays as it is.
        (void)linkOpener().open(juce::URL(address.toString(true).trim()));
        break;
    case Decision::loadInPage:
    case Decision::refuse:
        break;
    }
    return decision;
}

void WebViewController::startLoading()
{
    // Called for its effect: it loads the view, which the web view and spinner used below belong
    // to.
    view();
    if (pageLoading)
        return;
    switch (decideRequest(mUrlString, false, mOpenLinksInExternalBrowser))
    {
    case Decision::openInBrowser:
        // With no browser to take it nothing is lost: the page stays as it is.
        (void)linkOpener().open(juce::URL(mUrlString.trim()));
        return;
    case Decision::loadInPage:
        break;
    case Decision::showOtherApplication:
    case Decision::refuse:
        return;
    }
    const juce::URL address(mUrlString.trim());
    if (address.isLocalFile())
    {
        // A local file reports success at once, so this path needs neither pageLoading nor the
        // spinner.
        if (!webView()->loadFile(address.getLocalFile()))
            didFailLoad();
        return;
    }
    if (pageFetcher == nullptr)
        return didFailLoad();
    // Set before the fetch: if the answer came within the call, setting it afterwards would leave
    // it true and block later starts.
    pageLoading = true;
    spinner()->startAnimating();
    std::weak_ptr<bool> stillAlive = alive;
    pageFetcher->fetch(address,
                       [this, stillAlive](bool fetched, const juce::String& text)
                       {
                           // The lock fails once the controller is gone, and the flag is false
                           // while it is being destroyed; either way the answer is dropped.
                           const auto owner = stillAlive.lock();
                           if (owner == nullptr || !*owner)
                               return;
                           if (!fetched)
                               return didFailLoad();
                           pageLoading = false;
                           spinner()->stopAnimating();
                           webView()->loadHtml(text);
                       });
}

void WebViewController::stopLoading()
{
    // Cleared here because a cancelled fetch may not answer, and a flag left true would make
    // startLoading return early from then on.
    pageLoading = false;
    if (pageFetcher != nullptr)
        pageFetcher->cancel();
    AboutViewController::stopLoading();
}

void WebViewController::didFailLoad()
{
    pageLoading = false;
    // The extension is cut and ".html" added below, so "offline" and "offline.html" name the same
    // file.
    const auto name = mNetworkErrorHtmlFilename.isNotEmpty()
                          ? mNetworkErrorHtmlFilename.upToLastOccurrenceOf(".", false, false)
                          : juce::String(defaultErrorPage);
    // Separators are refused because getChildFile follows them: "../x" would lead out of the
    // bundle folder. A refused or unreadable error page gives an empty one, so a failure here does
    // not start another.
    const bool plainName = name.isNotEmpty() && !name.containsAnyOf("/\\") && name != "..";
    const auto file = juce::File(platform::StoragePaths::bundleFolder()).getChildFile(name + ".html");
    if (!plainName || !webView()->loadFile(file))
        webView()->loadHtml({});
    spinner()->stopAnimating();
}

void WebViewController::loadBundlePage(const juce::String& page)
{
    view();
    const bool plainName = page.isNotEmpty() && !page.containsAnyOf("/\\") && page != "." && page != "..";
    const auto file =
        juce::File(platform::StoragePaths::bundleFolder()).getChildFile(guideFolder).getChildFile(page);
    // A page that is refused or cannot be loaded leaves an empty page here, not the error page of
    // didFailLoad.
    if (!plainName || !webView()->loadFile(file))
        webView()->loadHtml({});
    mUrlString = juce::URL(file).toString(false);
}

void WebViewController::startLoadingGuide(const juce::String& page)
{
    setTitleString(guideTitle);
    loadBundlePage(page);
    // Logged whether or not the file could be shown, as loadBundlePage does not report back;
    // without an analytics client the guide works the same.
    if (analytics != nullptr)
    {
        juce::StringPairArray parameters;
        parameters.set("page", page);
        analytics->logEvent(viewGuideEvent, parameters);
    }
}

// Takes the guide's path under another title: the page comes from the same guide folder, but no
// event is logged.
void WebViewController::startLoadingHeadlines(const juce::String& page)
{
    setTitleString(headlinesTitle);
    loadBundlePage(page);
}

} // namespace orvane
