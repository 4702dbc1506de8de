/*
 * Checks the panel's information screens: the about screen, and the popovers that offer the host
 * program. The fixture swaps in a link opener that only records, and points the storage paths at a
 * scratch folder and the source tree's resources. The tests press a button through the panel, move
 * the clock on so that the screen can finish appearing, then tap inside it or read which screen
 * shows and which links were recorded.
 */
#include "synth/panels/VorthelVSController.h"

#include "PanelInWindow.h"
#include "host/AboutWithPushViewController.h"
#include "host/OVDeviceManager.h"
#include "host/UseInOrvaneViewController.h"
#include "platform/StoragePaths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageView.h"
#include "platform/ui/Popover.h"
#include "tests/host/RecordingLinkOpener.h"
#include "ui/controls/KeyboardPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvane
{
namespace
{

using Texts = std::vector<juce::String>;

/** The panel with an opener that only records, reading the bundle from the source tree's resources. */
struct PanelInformation : PanelInWindow
{
    PanelInformation()
    {
        registerKeyboardPictures(platform::ui::ImageLibrary::shared());
        const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
        // This file lies in tests/synth/panels, so the four steps up lead to panels, synth, tests
        // and then the source root. The environment variable wins when it is set, whatever path
        // was compiled in.
        const auto source = fromTestRun != nullptr ? juce::File(fromTestRun)
                                                   : juce::File(__FILE__)
                                                         .getParentDirectory()
                                                         .getParentDirectory()
                                                         .getParentDirectory()
                                                         .getParentDirectory();
        const auto scratchRoot = scratch.getFile().getFullPathName();
        platform::StoragePaths::setOverrides(
            (scratchRoot + "/Caches").toStdString(), (scratchRoot + "/Documents").toStdString(),
            source.getChildFile("resources").getFullPathName().toStdString());
        panel->setLinkOpener(opener);
    }
    ~PanelInformation() override
    {
        // The overrides belong to the class, not to this fixture, so they would reach the tests
        // that run after this one if they stayed.
        platform::StoragePaths::clearOverrides();
        scratch.getFile().deleteRecursively();
    }

    juce::TemporaryFile scratch;
    test::RecordingLinkOpener opener;
};

TEST_F(PanelInformation, AboutShowsTheUserGuideUnderTheLastHeadlineWhoseLinkGoesToTheBrowser)
{
    // Link and headline are two defaults under separate keys; the label shows the headline and a
    // tap on it opens the link.
    ASSERT_TRUE(
        defaults.setString(AboutWithPushViewController::lastPushURLKey, "https://example.org/story").wasOk());
    ASSERT_TRUE(
        defaults.setString(AboutWithPushViewController::lastPushMessageKey, "Twelve new pads").wasOk());
    panel->aboutPressed();
    clock.advance(1.0);
    auto* about = dynamic_cast<AboutWithPushViewController*>(panel->presentedController());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->titleLabel()->text(), "About iVorthel - Build 1.0");

    const auto& guide = about->webView()->document();
    ASSERT_FALSE(guide.empty()) << "the user guide is read from the bundle";
    EXPECT_EQ(guide.front().plainText(), "iVorthel");
    // Every span is looked at, so a link anywhere in the guide fails the test and the message
    // names it.
    for (const auto& block : guide)
        for (const auto& span : block.spans)
            EXPECT_TRUE(span.link.isEmpty()) << "the guide links nowhere: " << span.link;

    EXPECT_EQ(about->latestHeadline()->text(), "Twelve new pads");
    tap(*about->latestHeadline());
    EXPECT_EQ(opener.opened, Texts{ "https://example.org/story" });

    tap(*about->doneButton());
    // The tap moves the clock on half a second, which is long enough for the screen to be gone.
    EXPECT_EQ(panel->presentedController(), nullptr);
    // A second press brings a fresh screen.
    panel->aboutPressed();
    clock.advance(1.0);
    EXPECT_NE(panel->presentedController(), nullptr);
}

TEST_F(PanelInformation, TheHostReadyPopoverOffersToUseIVorthelAndItsButtonShowsTheHostsPage)
{
    auto& sender = *panel->interAppInfo();
    panel->orvaneReadyPressed(sender);
    clock.advance(1.0);
    auto* popover = panel->useInOrvanePopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isVisible());
    auto* screen = dynamic_cast<UseInOrvaneViewController*>(popover->contentController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->containingPopover(), popover);
    EXPECT_EQ(screen->useInOrvaneButton()->currentTitle(), "Use iVorthel in Orvane");
    EXPECT_TRUE(screen->blurbLabel()->text().contains("not installed on this computer"));

    tap(*screen->useInOrvaneButton());
    EXPECT_EQ(opener.opened, Texts{ OVDeviceManager::orvaneStorePage });

    // The button toggles the popover, as the panel's other popover buttons do.
    panel->orvaneReadyPressed(sender);
    clock.advance(1.0);
    // This reads the pointer taken before the second press, so the panel must hide the popover and
    // keep the object.
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(PanelInformation, InsideTheHostTheIOPopoverDoesNotOfferTheHost)
{
    panel->interAppPressed(*panel->interAppInfo());
    clock.advance(1.0);
    ASSERT_TRUE(panel->interAppPopover()->isVisible());
    // No setOffersUseInOrvane call is made here, so the panel's default counts as running inside
    // the host, and the offer is absent rather than hidden.
    EXPECT_EQ(panel->useInOrvaneOffer(), nullptr);
}

TEST_F(PanelInformation, TheProgramAloneOffersTheHostFromTheIOPopover)
{
    panel->setOffersUseInOrvane(true);
    panel->interAppPressed(*panel->interAppInfo());
    clock.advance(1.0);
    auto* offer = panel->useInOrvaneOffer();
    ASSERT_NE(offer, nullptr);
    EXPECT_FALSE(offer->isHidden());
    tap(*offer);
    clock.advance(1.0);
    ASSERT_NE(panel->useInOrvanePopover(), nullptr);
    EXPECT_TRUE(panel->useInOrvanePopover()->isVisible());
    EXPECT_FALSE(panel->interAppPopover()->isVisible()) << "one popover at a time";
}

} // namespace
} // namespace orvane
