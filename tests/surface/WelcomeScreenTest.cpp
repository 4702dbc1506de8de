/*
 * Opens the welcome screen as a sheet once per button on a clock the test advances by hand,
 * presses the button and checks that the sheet has closed before a further view is asked for. A
 * second test repeats the token request against defaults that refuse to store it. There the same
 * token must come back on each call, with a single report of the refusal.
 */
#include "surface/WelcomeViewController.h"

#include "surface/HostScreens.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/support/RefusingDefaults.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane
{
namespace
{

struct WelcomeCase
{
    const char* name;
    platform::ui::Button& (WelcomeViewController::*button)() const;
    juce::StringArray asked;
};

TEST(WelcomeScreen, EachButtonClosesTheScreenAndTheOthersAskForTheirView)
{
    const WelcomeCase cases[] = {
        { "done", &WelcomeViewController::doneButton, {} },
        { "guide", &WelcomeViewController::guideButton, { "guide" } },
        { "hazefold", &WelcomeViewController::hazefoldButton, { "hazefold" } },
    };
    // Declared first so that it is destroyed last: the views and controllers below need JUCE's GUI
    // set up for their whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    window.setWindowRoot(true);
    platform::ui::ViewController root;
    root.view().setFrame(window.bounds());
    window.addSubview(root.view());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WelcomeViewController welcome;
        juce::StringArray asked;
        // Sampled inside the callback, because a check made after the clock has advanced could not
        // tell which came first.
        bool presentedWhenAsked = false;
        welcome.showView = [&](const juce::String& name)
        {
            asked.add(name);
            presentedWhenAsked = root.presentedController() != nullptr;
        };
        root.present(welcome, platform::ui::ViewController::PresentationStyle::sheet, false);
        clock.advance(1.0);
        ASSERT_EQ(root.presentedController(), &welcome);
        (welcome.*c.button)().sendActions(platform::ui::Control::touchUpInside);
        clock.advance(1.0);
        EXPECT_EQ(root.presentedController(), nullptr);
        EXPECT_EQ(asked, c.asked);
        EXPECT_FALSE(presentedWhenAsked) << "the screen is gone before the next view is asked for";
    }
    platform::ui::Animator::finishAll();
}

TEST(HostScreensPushToken, ATokenTheDefaultsRefuseIsToldOnceAndKeptForThisRun)
{
    testsupport::RefusingDefaults refusing;
    ASSERT_TRUE(refusing.blocked);
    const auto token = HostScreens::deviceToken(refusing.store);
    EXPECT_EQ(token.getSize(), 32u);
    // With the request above this makes three calls, against which the single log entry below is
    // counted.
    for (int start = 0; start < 2; ++start)
        EXPECT_EQ(HostScreens::deviceToken(refusing.store), token) << "one token for the whole run";
    ASSERT_EQ(refusing.log.told.size(), 1u) << "told once, and only once";
    EXPECT_EQ(refusing.log.told[0].first, HostScreens::deviceTokenWhat);
    EXPECT_TRUE(refusing.log.told[0].second.isNotEmpty()) << "the reason is told";
}

} // namespace
} // namespace orvane
