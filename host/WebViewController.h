#pragma once

#include "host/AboutViewController.h"

#include <functional>
#include <memory>

namespace orvane
{

class AnalyticsClient;

/** A page over the window with a title in capitals and a Done button: a guide page from the bundle's
    "userguide" folder, a headlines page, or a page at an address (downloaded over https only). A page that
    fails to come shows the bundle's error page instead.

    Links follow the project's rules: a web address (http or https with a host) goes to the user's browser
    through the opener, our own "kelvor.hazefold://" link closes the page and asks for the other application,
    and nothing else is followed. The opener, the fetcher and the analytics client must outlive the page.
    Main thread. */
class WebViewController final : public AboutViewController
{
public:
    static constexpr const char* guideFolder = "userguide";
    static constexpr const char* defaultErrorPage = "news-error";
    static constexpr const char* hazefoldScheme = "kelvor.hazefold://";
    static constexpr const char* guideTitle = "GUIDE";
    static constexpr const char* headlinesTitle = "HEADLINES";
    static constexpr const char* viewGuideEvent = "View Guide";

    /** What becomes of a request for an address. */
    enum class Decision
    {
        loadInPage,
        openInBrowser,
        showOtherApplication,
        refuse
    };

    /** The link rules: tapped says the user followed a link on the page; external says every web address
        goes to the browser, the page's own included. */
    static Decision decideRequest(const juce::String& address, bool tapped, bool external);

    WebViewController(LinkOpener& opener, AnalyticsClient* analytics = nullptr,
                      std::unique_ptr<PageFetcher> fetcher = {});
    ~WebViewController() override;

    void setTitleString(const juce::String& text);
    const juce::String& titleString() const { return mTitleString; }
    void setUrlString(const juce::String& address) { mUrlString = address; }
    const juce::String& urlString() const { return mUrlString; }
    void setNetworkErrorHtmlFilename(const juce::String& name) { mNetworkErrorHtmlFilename = name; }
    const juce::String& networkErrorHtmlFilename() const { return mNetworkErrorHtmlFilename; }
    void setOpenLinksInExternalBrowser(bool external) { mOpenLinksInExternalBrowser = external; }
    bool openLinksInExternalBrowser() const { return mOpenLinksInExternalBrowser; }
    /** Asked for by our own link: show the other application. */
    std::function<void(const juce::String& viewName)> showView;

    /** Loads the page at urlString once; a second call while it comes does nothing. */
    void startLoading();
    bool isPageLoading() const { return pageLoading; }
    /** The guide page "userguide/<page>" of the bundle; a page that cannot be read shows as empty. */
    void startLoadingGuide(const juce::String& page);
    void startLoadingHeadlines(const juce::String& page);
    /** The address was not reached: the error page. */
    void didFailLoad();
    void stopLoading() override;
    /** What a link tapped on the page leads to. */
    Decision linkTapped(const juce::URL& address);

protected:
    void viewDidLoad() override;

private:
    void loadBundlePage(const juce::String& page);

    std::unique_ptr<PageFetcher> pageFetcher;
    AnalyticsClient* analytics;
    juce::String mTitleString;
    juce::String mUrlString;
    juce::String mNetworkErrorHtmlFilename;
    bool mOpenLinksInExternalBrowser = false;
    bool pageLoading = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace orvane
