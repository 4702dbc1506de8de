#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class ImageView;
class Label;
} // namespace platform::ui

namespace orvane
{

/** The strip that slides in from the top of the window with a pushed message: an icon, the text, a button
    that shows the message's page and one that sends the strip away. Main thread. */
class NotificationBannerView final : public platform::ui::View
{
public:
    static constexpr float width = 1024.0f;
    static constexpr float height = 64.0f;
    static constexpr const char* iconPicture = "Icon";

    NotificationBannerView();
    ~NotificationBannerView() override;

    /** A banner at its resting place, the top of the window, styled. */
    static std::unique_ptr<NotificationBannerView> create();

    platform::ui::ImageView& iconImageView() const { return *mIcon; }
    platform::ui::Label& messageLabel() const { return *mMessage; }
    platform::ui::Button& viewNotificationButton() const { return *mViewButton; }
    platform::ui::Button& dismissBannerButton() const { return *mDismissButton; }

private:
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    platform::ui::ImageView* mIcon = nullptr;
    platform::ui::Label* mMessage = nullptr;
    platform::ui::Button* mViewButton = nullptr;
    platform::ui::Button* mDismissButton = nullptr;
};

} // namespace orvane
