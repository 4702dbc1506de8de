#include "host/AppStoreOpener.h"
#include "host/GetAudioCopyViewController.h"
#include "host/WebViewController.h"

#include "platform/AnalyticsClient.h"
#include "platform/StoragePaths.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageView.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/host/RecordingLinkOpener.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane
{
namespace
{

using Texts = std::vector<juce::String>;
using Decision = WebViewController::Decision;

// Keeps events in the order they arrive and drops sessions and errors, so a test that counts
// events is not disturbed by either.
struct RecordingAnalytics final : AnalyticsClient
{
    void startSession(const juce::String&) override {}
    void logError(const juce::String&, const juce::String&, const juce::String&) override {}
    void logEvent(const juce::String& name, const juce::StringPairArray& parameters) override
    {
        events.emplace_back(name, parameters);
    }
    std::vector<std::pair<juce::String, juce::StringPairArray>> events;
};

/** Answers downloads when the test says so. */
struct ManualPageFetcher final : PageFetcher
{
    // Answers nothing itself: the callback is stored beside its address, and the page counts as
    // loading until the test calls it with a success flag and the data.
    void fetch(const juce::URL& address, Done done) override
    {
        requests.push_back({ address.toString(true), std::move(done) });
    }
    // Only counts. The stored callbacks stay in the list, so a cancelled request is still visible
    // to the test.
    void cancel() override { ++cancels; }
    std::vector<std::pair<juce::String, Done>> requests;
    int cancels = 0;
};

// One row of input and expected result; the first three fields go to decideRequest in this order.
struct RequestCase
{
    const char* address;
    bool tapped;
    bool external;
    Decision decision;
};

TEST(WebPageLinks, EveryRequestFollowsTheLinkRules)
{
    // Rows differ in one input where possible, to show which one decides. Plain http from
    // example.org is refused when the page asks for it untapped, but goes to the browser when
    // tapped. With external set, https goes to the browser even untapped, where it would otherwise
    // load in the page. The file address under /etc is refused in both modes, and an https address
    // without a host is refused although tapped.
    const RequestCase cases[] = {
        { "https://example.org/a", true, false, Decision::openInBrowser },
        { "http://example.org/a", true, false, Decision::openInBrowser },
        { "https://example.org/a", false, false, Decision::loadInPage },
        { "http://example.org/a", false, false, Decision::refuse },
        { "file:///usr/share/guide/a.html", false, false, Decision::loadInPage },
        { "file:///etc/passwd", true, false, Decision::refuse },
        { "javascript:alert(1)", true, false, Decision::refuse },
        { "mailto:someone@example.org", true, false, Decision::refuse },
        { "https://", true, false, Decision::refuse },
        { "kelvor.hazefold://open", true, false, Decision::showOtherApplication },
        { "kelvor.hazefold://open", false, false, Decision::refuse },
        { "kelvor.hazefold://open", true, true, Decision::showOtherApplication },
        { "https://example.org/a", false, true, Decision::openInBrowser },
        { "http://example.org/a", true, true, Decision::openInBrowser },
        { "file:///etc/passwd", false, true, Decision::refuse },
        { "veskorvane://open", true, true, Decision::refuse },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebViewController::decideRequest(c.address, c.tapped, c.external), c.decision)
            << c.address << (c.tapped ? " tapped" : "") << (c.external ? " external" : "");
}

// The expected parts of a parsed link together with the decision for the same link; an empty
// string means the part is absent.
struct StoreCase
{
    const char* link;
    const char* item;
    const char* affiliate;
    const char* campaign;
    AppStoreOpener::Decision decision;
};

TEST(StoreLinks, AProductPageNeedsTheItemAndBothTokens)
{
    using D = AppStoreOpener::Decision;
    // In the third row both tokens occur twice and the last one wins: at=b then at=d gives "d",
    // ct=a then ct=c gives "c". Lacking a campaign or an item only hands the link to the system,
    // while the last row is refused for its scheme although all three parts are found.
    const StoreCase cases[] = {
        { "https://store.example.org/us/app/audiocopy/id719137307?ls=1&mt=8&at=1l3vpb&ct=sounds", "719137307",
          "1l3vpb", "sounds", D::productPage },
        { "https://store.example.org/us/app/audiocopy/id719137307?ls=1&mt=8&at=1l3vpb", "719137307", "1l3vpb",
          "", D::handToSystem },
        { "https://store.example.org/app/id42?ct=a&at=b&ct=c&at=d", "42", "d", "c", D::productPage },
        { "https://store.example.org/app/?at=b&ct=c", "", "b", "c", D::handToSystem },
        { "itms-apps://store.example.org/app/id42?at=b&ct=c", "42", "b", "c", D::refuse },
    };
    for (const auto& c : cases)
    {
        const auto parsed = AppStoreOpener::parse(c.link);
        EXPECT_EQ(parsed.itemIdentifier, c.item) << c.link;
        EXPECT_EQ(parsed.affiliateToken, c.affiliate) << c.link;
        EXPECT_EQ(parsed.campaignToken, c.campaign) << c.link;
        EXPECT_EQ(AppStoreOpener::decide(c.link), c.decision) << c.link;
    }
}

/** A bundle folder of its own and a window. */
struct WebPages : ::testing::Test
{
    ~WebPages() override
    {
        // Runs before the members are destroyed, so animations end while the clock still exists,
        // and the folder is emptied while its path is still known.
        platform::ui::Animator::finishAll();
        tempRoot.getFile().deleteRecursively();
    }
    juce::File bundle() const { return juce::File(platform::StoragePaths::bundleFolder()); }
    // An ASSERT here returns from this helper alone; the calling test is marked as failed but goes
    // on.
    void writeFile(const juce::String& path, const juce::String& text)
    {
        const auto file = bundle().getChildFile(path);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(text));
    }
    /** Taps every link the page draws, once each. */
    void tapEveryLink(platform::ui::PageView& page)
    {
        // One link can be drawn as several fragments, so links already tapped are remembered and
        // only the first fragment of each is used. The count at the end ties this helper to a page
        // with exactly five different links.
        juce::StringArray tapped;
        for (const auto& fragment : page.fragments())
            if (fragment.link.isNotEmpty() && !tapped.contains(fragment.link))
            {
                tapped.add(fragment.link);
                page.activateLinkAt(fragment.area.getCentre());
            }
        EXPECT_EQ(tapped.size(), 5);
    }

    // Members are built in this order and destroyed in reverse: the scoped clock needs the clock,
    // and the paths need the temporary file. The opener and analytics outlive the controllers,
    // which are locals of the tests.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    juce::TemporaryFile tempRoot;
    platform::ScopedStoragePaths paths{ tempRoot.getFile().getFullPathName().toStdString() };
    test::RecordingLinkOpener opener;
    RecordingAnalytics analytics;
};

TEST_F(WebPages, AGuidePageThatLinksOutOpensNothingButTheBrowser)
{
    writeFile("userguide/links.html",
              "<h1>Links</h1><p><a href=\"https://example.org/a\">secure</a> <a "
              "href=\"http://example.org/b\">plain</a> "
              "<a href=\"file:///etc/passwd\">file</a> <a href=\"javascript:alert(1)\">script</a> "
              "<a href=\"veskorvane://open\">program</a></p>");
    WebViewController page(opener, &analytics);
    page.startLoadingGuide("links.html");
    EXPECT_EQ(page.titleLabel()->text(), "GUIDE");
    EXPECT_EQ(page.urlString(), juce::URL(bundle().getChildFile("userguide/links.html")).toString(false));
    tapEveryLink(*page.webView());
    // Of the five taps only the https and http links arrive, in page order; the file, script and
    // program links leave no trace in the opener.
    EXPECT_EQ(opener.opened, (Texts{ "https://example.org/a", "http://example.org/b" }));
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].first, "View Guide");
    EXPECT_EQ(analytics.events[0].second["page"], "links.html");
}

TEST_F(WebPages, AGuidePageNameThatLeavesTheFolderShowsAnEmptyPage)
{
    // The file really exists at the top of the bundle, so a "../" followed from a folder directly
    // inside it would show "secret" instead of an empty document.
    writeFile("secret.html", "<p>secret</p>");
    WebViewController page(opener);
    page.startLoadingHeadlines("../secret.html");
    EXPECT_EQ(page.titleLabel()->text(), "HEADLINES");
    EXPECT_TRUE(page.webView()->document().empty());
}

TEST_F(WebPages, StartingTwiceLoadsOnceAndAFailureShowsTheErrorPage)
{
    writeFile("news-error.html", "<h1>Not reached</h1>");
    auto fetcher = std::make_unique<ManualPageFetcher>();
    // The pointer is taken before ownership moves into the page, and may be used only while the
    // page lives.
    auto* requests = fetcher.get();
    WebViewController page(opener, nullptr, std::move(fetcher));
    page.setUrlString("https://news.example.org/today");
    page.startLoading();
    page.startLoading();
    // The second start finds a download pending and adds no request; a second entry here would
    // mean two answers for one page.
    ASSERT_EQ(requests->requests.size(), 1u);
    EXPECT_TRUE(page.isPageLoading());
    // Reports failure with no data. The page then shows the bundled news-error.html, whose heading
    // is the text compared below.
    requests->requests[0].second(false, {});
    EXPECT_FALSE(page.isPageLoading());
    ASSERT_FALSE(page.webView()->document().empty());
    EXPECT_EQ(page.webView()->document()[0].plainText(), "Not reached");
}

TEST_F(WebPages, ClosingThePageStopsItsDownload)
{
    auto fetcher = std::make_unique<ManualPageFetcher>();
    auto* requests = fetcher.get();
    WebViewController page(opener, nullptr, std::move(fetcher));
    page.setUrlString("https://news.example.org/today");
    page.startLoading();
    ASSERT_EQ(requests->requests.size(), 1u);
    ASSERT_TRUE(page.spinner()->isAnimating());
    page.doneTapped();
    // Checked while the page still exists, so the cancel comes from the done button and not from
    // the destructor.
    EXPECT_EQ(requests->cancels, 1) << "the download stops with the page";
    EXPECT_FALSE(page.isPageLoading());
    EXPECT_FALSE(page.spinner()->isAnimating());
}

TEST_F(WebPages, WithLinksToTheBrowserThePagesOwnAddressGoesThereToo)
{
    WebViewController page(opener);
    page.setOpenLinksInExternalBrowser(true);
    // The same page is given two addresses in turn. The list ends with the https one alone, so the
    // ftp address is not passed on to the opener.
    for (const auto* address : { "https://news.example.org/today", "ftp://news.example.org/today" })
    {
        page.setUrlString(address);
        page.startLoading();
    }
    EXPECT_EQ(opener.opened, Texts{ "https://news.example.org/today" });
}

// Stores the address of the prompt being dismissed, which lets the test check that the delegate
// was told about the right one.
struct RecordingPromptDelegate final : GetAudioCopyViewControllerDelegate
{
    void dismissGetAudioCopyViewController(GetAudioCopyViewController& prompt) override
    {
        dismissed.push_back(&prompt);
    }
    std::vector<GetAudioCopyViewController*> dismissed;
};

TEST_F(WebPages, TheAudioCopyPromptOpensItsStorePageWithTheCampaign)
{
    RecordingPromptDelegate delegate;
    GetAudioCopyViewController prompt(opener, GetAudioCopyViewController::Form::get);
    prompt.setDelegate(&delegate);
    prompt.setCampaignToken("presets");
    // The result is unused; the call matters for its effect, before either button is pressed.
    prompt.view();
    prompt.getButton().sendActions(platform::ui::Control::touchUpInside);
    ASSERT_EQ(opener.opened.size(), 1u);
    // Parsing the opened link compares its parts without depending on the order of its parameters.
    const auto parsed = AppStoreOpener::parse(opener.opened[0]);
    EXPECT_EQ(parsed.itemIdentifier, "719137307");
    EXPECT_EQ(parsed.campaignToken, "presets");
    EXPECT_EQ(parsed.affiliateToken, GetAudioCopyViewController::affiliateToken);
    prompt.doneButton().sendActions(platform::ui::Control::touchUpInside);
    EXPECT_EQ(delegate.dismissed, std::vector<GetAudioCopyViewController*>{ &prompt });
}

} // namespace
} // namespace orvane
