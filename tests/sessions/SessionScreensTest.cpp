/*
 * Drives the session screens by sending button taps from code and moving a manual clock, so no
 * test waits for an animation. The tests cover when the share reminder falls due and how its
 * answers reach the delegate, what the save popover shows with its help page open and closed, and
 * how the delete confirmation passes its answer on. The reminder keeps its count and its opt-out
 * in the user defaults, so cases that share one defaults file first clear the key they depend on.
 */
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageView.h"
#include "platform/ui/ToolkitClock.h"
#include "sessions/SaveSessionViewController.h"
#include "sessions/SessionDeleteConfirmController.h"
#include "sessions/SessionManager.h"
#include "sessions/SessionNames.h"
#include "sessions/ShareReminderViewController.h"
#include "tests/support/RefusingDefaults.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane
{
namespace
{

using platform::ui::Control;

class SessionScreens : public ::testing::Test
{
protected:
    // Jumps the manual clock by a second, ends whatever is still running, then moves on by a
    // further tenth. Tests check alpha values and delegate calls only after this, since a tap may
    // start a fade.
    void finishAnimations()
    {
        clock.advance(1.0);
        platform::ui::Animator::finishAll();
        clock.advance(0.1);
    }

    // Order counts: JUCE's GUI side is up before the other members and torn down last, the clock
    // outlives the scoped object that refers to it, and the scratch folder comes before the
    // defaults file placed in it.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    testsupport::ScratchFolder scratch;
    platform::UserDefaults defaults{ scratch.file("defaults.plist") };
};

//==============================================================================
// The reminder's count

TEST_F(SessionScreens, TheReminderIsDueAtTheStopAfterTheSixthStartAndCountsAgainFromNothing)
{
    // Each take adds one and then asks. The sixth makes the count 6, which is due and sets it back
    // to 0; the twelfth does the same, and the thirteenth leaves the 1 checked last.
    std::vector<bool> due;
    for (int take = 0; take < 13; ++take)
    {
        ShareReminderViewController::incrementRecordCount(defaults);
        due.push_back(ShareReminderViewController::handleReminder(defaults));
    }
    const std::vector<bool> expected{ false, false, false, false, false, true, false,
                                      false, false, false, false, true,  false };
    EXPECT_EQ(due, expected);
    EXPECT_EQ(defaults.integerForKey(ShareReminderViewController::recordCountKey), 1);
}

TEST_F(SessionScreens, TheReminderCountReadsWhatTheDefaultsHold)
{
    const struct
    {
        // One take is added to each stored value: 5 becomes 6 and is due, 4 becomes 5 and is not.
        // The text "9" is not read as a number, as 10 would be due. Two to the 40th has only zeros
        // in its low 32 bits, so cutting it to 32 bits would leave a count of 1 and miss the
        // reminder.
        const char* what;
        juce::var stored;
        bool dueAfterOneMore;
    } cases[] = {
        { "nothing", juce::var(), false },
        { "five", 5, true },
        { "four", 4, false },
        { "a text", "9", false },
        { "a negative count", -40, false },
        { "a huge count", juce::int64(1) << 40, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        (void)defaults.removeObjectForKey(ShareReminderViewController::recordCountKey);
        if (!c.stored.isVoid())
            (void)defaults.setObject(ShareReminderViewController::recordCountKey, c.stored);
        ShareReminderViewController::incrementRecordCount(defaults);
        EXPECT_EQ(ShareReminderViewController::handleReminder(defaults), c.dueAfterOneMore);
    }
}

struct ReminderListener final : ShareReminderDelegate
{
    void shareReminderDidTapOK(ShareReminderViewController&) override { heard.push_back("ok"); }
    void shareReminderDidDismiss(ShareReminderViewController&) override { heard.push_back("dismissed"); }
    std::vector<std::string> heard;
};

TEST_F(SessionScreens, TheReminderButtonsTellTheDelegateAndDontAskStopsItForGood)
{
    const struct
    {
        const char* what;
        platform::ui::Button* (ShareReminderViewController::*button)() const;
        std::vector<std::string> heard;
        bool suppressed;
    } cases[] = {
        { "share", &ShareReminderViewController::okButton, { "ok", "dismissed" }, false },
        { "later", &ShareReminderViewController::laterButton, { "dismissed" }, false },
        { "don't ask", &ShareReminderViewController::dontAskButton, { "dismissed" }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        (void)defaults.removeObjectForKey(ShareReminderViewController::dontAskMeAgainKey);
        ReminderListener listener;
        ShareReminderViewController reminder(defaults);
        reminder.setDelegate(&listener);
        // Starts fully visible, so that the 0 checked after the tap proves a fade-out and not a
        // view that never showed.
        reminder.view().setAlpha(1.0f);
        (reminder.*c.button)()->sendActions(Control::touchUpInside);
        finishAnimations();
        EXPECT_EQ(listener.heard, c.heard);
        EXPECT_FLOAT_EQ(reminder.view().alpha(), 0.0f);

        // Seven takes pass the limit of six, so only the stored "don't ask" answer can keep the
        // reminder from being due.
        for (int take = 0; take < 7; ++take)
            ShareReminderViewController::incrementRecordCount(defaults);
        EXPECT_EQ(ShareReminderViewController::handleReminder(defaults), !c.suppressed);
    }
}

TEST_F(SessionScreens, ASettingTheDefaultsRefuseIsToldOnceAndStaysForThisRun)
{
    using Reminder = ShareReminderViewController;
    using Defaults = platform::UserDefaults;
    const struct
    {
        const char* name;
        const char* what;
        // Run three times on defaults that refuse to save; the failure must be told once, under
        // the name in what, while the value stays readable.
        std::function<void(Defaults&)> step;
        std::function<bool(const Defaults&)> kept;
    } cases[] = {
        { "a recording starts", Reminder::recordCountWhat,
          [](Defaults& d) { Reminder::incrementRecordCount(d); },
          [](const Defaults& d) { return d.integerForKey(Reminder::recordCountKey) == 3; } },
        { "the reminder comes due", Reminder::recordCountWhat,
          [](Defaults& d)
          {
              // The write is reported as failed yet the value is still held, so the reminder comes
              // due in every round and sets the count back to 0.
              EXPECT_TRUE(
                  d.setInteger(Reminder::recordCountKey, Reminder::recordingsBeforeReminder + 1).failed());
              EXPECT_TRUE(Reminder::handleReminder(d));
          },
          [](const Defaults& d) { return d.integerForKey(Reminder::recordCountKey) == 0; } },
        { "don't ask is tapped", Reminder::dontAskMeAgainWhat,
          [this](Defaults& d)
          {
              Reminder reminder(d);
              reminder.dontAskMeAgainTapped();
              finishAnimations();
          },
          [](const Defaults& d) { return d.boolForKey(Reminder::dontAskMeAgainKey); } },
        { "a song is made", SessionManager::lastSelectedSessionWhat,
          [this](Defaults& d)
          {
              SessionManager sessions({ scratch.file("Sessions"), scratch.file("Demos"),
                                        scratch.file("Templates"), scratch.file("Loops"),
                                        scratch.file("Bundle") },
                                      d);
              // Each round makes a new manager over the same scratch folders, so from the second
              // round on the name Song is taken and a longer one is given; hence the check on how
              // the stored name starts.
              EXPECT_NE(sessions.createSessionWithName("Song"), nullptr);
          },
          [](const Defaults& d) { return d.stringForKey(kLastSelectedSessionName).startsWith("Song"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::RefusingDefaults refusing;
        // Without a refusal in force the writes would succeed and the case would prove nothing.
        ASSERT_TRUE(refusing.blocked);
        for (int time = 0; time < 3; ++time)
            c.step(refusing.store);
        ASSERT_EQ(refusing.log.told.size(), 1u) << "told once, and only once";
        EXPECT_EQ(refusing.log.told[0].first, c.what);
        EXPECT_TRUE(refusing.log.told[0].second.isNotEmpty()) << "the reason is told";
        EXPECT_TRUE(c.kept(refusing.store)) << "the value stays for this run";
    }
}

//==============================================================================
// The save popover and the delete confirmation

TEST_F(SessionScreens, HelpButtonsNameTheirPages)
{
    // " Help" is dropped, the rest put in lower case and "-" and "/" removed, while blanks inside
    // stay: "Sync-Mode Help" gives "syncmode.html".
    const struct
    {
        const char* title;
        const char* page;
    } cases[] = {
        { "Sync-Mode Help", "syncmode.html" },
        { "Save Help", "save.html" },
        { "Export/Share Help", "exportshare.html" },
        { "Two Words", "two words.html" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveSessionViewController::helpPageName(c.title), c.page) << c.title;
}

TEST_F(SessionScreens, TheSavePopoverNamesTheSessionAndOpensAndClosesItsHelp)
{
    scratch.file("userguide").createDirectory();
    scratch.file("userguide/save.html").replaceWithText("<p>Saving keeps your song.</p>");
    SaveSessionViewController popover("Night Drive", scratch.folder);
    popover.view();
    EXPECT_EQ(popover.projectName()->text(), "Night Drive");
    EXPECT_EQ(popover.exportSongLabel()->text(), "EXPORT \"NIGHT DRIVE\"");
    EXPECT_EQ(popover.changesToSongLabel()->text(), "CHANGES TO \"NIGHT DRIVE\"");

    // The second title has no page in the userguide folder. The help view must still open and
    // close like the first.
    for (const char* title : { "Save Help", "Missing Help" })
    {
        SCOPED_TRACE(title);
        popover.contextHelpButton()->setTitle(title);
        popover.contextHelpButton()->sendActions(Control::touchUpInside);
        finishAnimations();
        ASSERT_NE(popover.helpPage(), nullptr);
        EXPECT_FLOAT_EQ(popover.helpPage()->alpha(), 1.0f);
        EXPECT_FALSE(popover.closeContextHelpButton()->isHidden());
        // The page's words are never drawn under Close Help, and no command shows beside the page.
        EXPECT_FALSE(popover.helpPage()->frame().intersects(popover.closeContextHelpButton()->frame()))
            << popover.helpPage()->frame().toString();
        for (auto* child : popover.view().getChildren())
        {
            // Children that are not toolkit views are skipped. Any other view must be hidden or
            // lie wholly within the page's frame, so a command that sticks out fails.
            auto* other = dynamic_cast<platform::ui::View*>(child);
            if (other == nullptr || other == popover.helpPage() || other == popover.closeContextHelpButton())
                continue;
            EXPECT_TRUE(other->isHidden() || popover.helpPage()->frame().contains(other->frame()))
                << other->getComponentID() << " shows beside the help page";
        }
        popover.closeContextHelpButton()->sendActions(Control::touchUpInside);
        finishAnimations();
        EXPECT_EQ(popover.helpPage(), nullptr);
        EXPECT_TRUE(popover.closeContextHelpButton()->isHidden());
        EXPECT_FALSE(popover.contextHelpButton()->isHidden()) << "the help button is back";
    }
}

struct Browser final : SessionDeleteConfirmTarget
{
    void deleteSession() override { heard.push_back("delete"); }
    void dismissDeletePopover() override { heard.push_back("dismiss"); }
    std::vector<std::string> heard;
};

TEST_F(SessionScreens, TheDeleteConfirmationNamesTheSessionAndAnswersThroughTheBrowser)
{
    Browser browser;
    SessionDeleteConfirmController confirm;
    confirm.setSongBrowser(&browser);
    confirm.setDeleteItemName("Night Drive");
    EXPECT_EQ(confirm.titleLabel()->text(), "Delete \"Night Drive\"?");
    confirm.deleteButton()->sendActions(Control::touchUpInside);
    confirm.cancelButton()->sendActions(Control::touchUpInside);
    // Each tap yields exactly one call: deleting does not also ask for the dismissal, so that is
    // left to the browser.
    EXPECT_EQ(browser.heard, (std::vector<std::string>{ "delete", "dismiss" }));
}

} // namespace
} // namespace orvane
