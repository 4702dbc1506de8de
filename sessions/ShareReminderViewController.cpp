/*
 * Counts recordings in the user defaults, decides from that count when a reminder is due, and
 * shows the bubble with its three answers. The counting and the decision are static and meet only
 * in the defaults, so they work while no reminder exists. Each button ends in dismissAnimated,
 * which hides the view and then tells the delegate that the reminder has gone.
 */
#include "sessions/ShareReminderViewController.h"

#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using Rect = juce::Rectangle<float>;

ShareReminderViewController::ShareReminderViewController(platform::UserDefaults& userDefaults)
    : defaults(userDefaults)
{
}

ShareReminderViewController::~ShareReminderViewController()
{
    // The attachments go before the buttons in parts that they were made on.
    actions.clear();
}

void ShareReminderViewController::incrementRecordCount(platform::UserDefaults& defaults)
{
    // A count that is no number counts as none.
    const auto stored = defaults.objectForKey(recordCountKey);
    const juce::int64 count = stored.isInt() || stored.isInt64() ? static_cast<juce::int64>(stored) : 0;
    // A negative stored count is raised to 0 before the one is added, so -3 becomes 1.
    defaults.tellIfRefused(defaults.setInteger(recordCountKey, juce::jmax<juce::int64>(0, count) + 1),
                           recordCountWhat);
}

bool ShareReminderViewController::handleReminder(platform::UserDefaults& defaults)
{
    // Tested before the count is looked at, so the count stays as it is and goes on growing after
    // "Don't Ask".
    if (defaults.boolForKey(dontAskMeAgainKey))
        return false;
    const auto stored = defaults.objectForKey(recordCountKey);
    // With 5 stored, 5 <= 5 is not yet due; the sixth recording makes it so. A missing or
    // non-integer count is not due either.
    if (!(stored.isInt() || stored.isInt64()) || static_cast<juce::int64>(stored) <= recordingsBeforeReminder)
        return false;
    // Reset only when due, so smaller counts carry over to the next stop. A refused write still
    // answers true.
    defaults.tellIfRefused(defaults.setInteger(recordCountKey, 0), recordCountWhat);
    return true;
}

void ShareReminderViewController::loadView()
{
    // The view covers its parent and passes touches around the bubble; the presenter places the bubble.
    auto root = std::make_unique<platform::ui::View>(Rect(0, 0, 1024, 768));
    root->setBackgroundColour(juce::Colours::transparentBlack);
    // Starts invisible, and nothing in this class raises the alpha: whoever presents the view
    // fades it in.
    root->setAlpha(0.0f);
    auto& page = *root;
    mPopover = &platform::ui::addOwnedSubview<platform::ui::View>(parts, page,
                                                                  Rect(0, 0, bubbleWidth, bubbleHeight));
    mPopover->setBackgroundColour(platform::ui::Style::raised);
    mPopover->setCornerRadius(8.0f);
    mPopover->setBorderWidth(1.0f);
    mPopover->setBorderColour(platform::ui::Style::accent);

    auto& text = platform::ui::addOwnedSubview<platform::ui::Label>(parts, *mPopover, Rect(14, 10, 292, 60));
    text.setNumberOfLines(3);
    text.setFont(platform::ui::Fonts::system(13.0f));
    text.setTextColour(platform::ui::Style::text);
    text.setText("You have recorded a lot lately. Share your song with the world?");

    const auto button = [&](const juce::String& title, Rect frame)
    {
        auto& made =
            platform::ui::addOwnedSubview<Button>(parts, *mPopover, Button::Type::roundedRect, frame);
        made.setTitle(title);
        return &made;
    };
    // Three widths of 92 with gaps of 8 start at 14, 114 and 214 and end at 306, which leaves the
    // same margin of 14 in the bubble's 320.
    mOkButton = button("Share", { 14, 80, 92, 36 });
    mLaterButton = button("Later", { 114, 80, 92, 36 });
    mDontAskButton = button("Don't Ask", { 214, 80, 92, 36 });
    // Names a touch script finds them by.
    mOkButton->setComponentID("reminder-share");
    mLaterButton->setComponentID("reminder-later");
    mDontAskButton->setComponentID("reminder-dont-ask");
    actions.push_back(
        mOkButton->addTarget([this](Control&, Control::Event) { okTapped(); }, Control::touchUpInside));
    actions.push_back(
        mLaterButton->addTarget([this](Control&, Control::Event) { laterTapped(); }, Control::touchUpInside));
    actions.push_back(mDontAskButton->addTarget([this](Control&, Control::Event) { dontAskMeAgainTapped(); },
                                                Control::touchUpInside));
    // Ownership moves, the object does not, so the pointers to the bubble and its buttons stay
    // valid.
    setView(std::move(root));
}

void ShareReminderViewController::okTapped()
{
    // The dismissal is started before the delegate hears of the tap; shareReminderDidDismiss is a
    // separate call, made by the animation's completion.
    dismissAnimated(true);
    if (mDelegate != nullptr)
        mDelegate->shareReminderDidTapOK(*this);
}

void ShareReminderViewController::laterTapped()
{
    dismissAnimated(true);
}

void ShareReminderViewController::dontAskMeAgainTapped()
{
    // A refused write is told to the player, but the bubble goes all the same.
    defaults.tellIfRefused(defaults.setBool(dontAskMeAgainKey, true), dontAskMeAgainWhat);
    dismissAnimated(true);
}

void ShareReminderViewController::dismissAnimated(bool animated)
{
    auto& page = view();
    if (!animated)
    {
        // Without animation the delegate is told before this call returns, and nothing of the
        // reminder is touched after that.
        page.setAlpha(0.0f);
        if (mDelegate != nullptr)
            mDelegate->shareReminderDidDismiss(*this);
        return;
    }
    // The delegate is read when the fade completes, not when it starts: one cleared in between is
    // not called, and one replaced in between gets the call.
    platform::ui::View::animate(
        fadeDuration, [&page] { page.setAlpha(0.0f); },
        [this](bool)
        {
            if (mDelegate != nullptr)
                mDelegate->shareReminderDidDismiss(*this);
        });
}

} // namespace orvane
