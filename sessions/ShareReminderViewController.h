#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform
{
class UserDefaults;
}

namespace platform::ui
{
class Button;
class Label;
} // namespace platform::ui

namespace orvane
{

class ShareReminderViewController;

/** Who shows the reminder: told when its OK was tapped (start an export) and when it has gone. */
class ShareReminderDelegate
{
public:
    virtual ~ShareReminderDelegate() = default;
    virtual void shareReminderDidTapOK(ShareReminderViewController& reminder) = 0;
    virtual void shareReminderDidDismiss(ShareReminderViewController& reminder) = 0;
};

/** The bubble that, after several recordings, suggests sharing the song; it also keeps the count of
    recordings that decides when it is due, in the user defaults. Main thread. */
class ShareReminderViewController final : public platform::ui::ViewController
{
public:
    static constexpr const char* recordCountKey = "shareReminder_recCount";
    static constexpr const char* dontAskMeAgainKey = "shareReminder_dontAskMeAgain";
    /** What the player is told was not remembered when the defaults refuse these. */
    static constexpr const char* recordCountWhat = "the count of recordings for the share reminder";
    static constexpr const char* dontAskMeAgainWhat = "\"Don't Ask\" for the share reminder";
    /** Due at the first stop after more recordings than this. */
    static constexpr juce::int64 recordingsBeforeReminder = 5;
    static constexpr double fadeDuration = 0.2;
    static constexpr float bubbleWidth = 320.0f, bubbleHeight = 150.0f;

    explicit ShareReminderViewController(platform::UserDefaults& defaults);
    ~ShareReminderViewController() override;

    /** A recording started: one more in the count. */
    static void incrementRecordCount(platform::UserDefaults& defaults);
    /** A recording stopped: whether the reminder is due; when it is, the count starts again. */
    static bool handleReminder(platform::UserDefaults& defaults);

    void laterTapped();
    void okTapped();
    void dontAskMeAgainTapped();
    /** Fades out (or goes at once) and then tells the delegate. */
    void dismissAnimated(bool animated);

    void setDelegate(ShareReminderDelegate* newDelegate) { mDelegate = newDelegate; }
    ShareReminderDelegate* delegate() const { return mDelegate; }
    /** The bubble inside the reminder's view. */
    platform::ui::View* popover() const { return mPopover; }
    platform::ui::Button* okButton() const { return mOkButton; }
    platform::ui::Button* laterButton() const { return mLaterButton; }
    platform::ui::Button* dontAskButton() const { return mDontAskButton; }

protected:
    void loadView() override;

private:
    platform::UserDefaults& defaults;
    ShareReminderDelegate* mDelegate = nullptr;
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    platform::ui::View* mPopover = nullptr;
    platform::ui::Button* mOkButton = nullptr;
    platform::ui::Button* mLaterButton = nullptr;
    platform::ui::Button* mDontAskButton = nullptr;
};

} // namespace orvane
