/*
 * Lays out a strip of 1024 by 64 points from both ends inwards: the icon from the left, the two
 * buttons from the right, and the message in the width left between them. The parts vector owns
 * the pieces, while the member pointers behind the accessors merely refer to them, so a piece must
 * stay in parts as long as the banner lives. create() adds the border and round corners on top of
 * that layout.
 */
#include "host/NotificationBannerView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace orvane
{

using Rect = juce::Rectangle<float>;

namespace
{
constexpr float bannerMargin = 12.0f;
constexpr float bannerIconSize = 40.0f;
constexpr float bannerButtonWidth = 72.0f;
constexpr float bannerButtonHeight = 32.0f;
// The leading byte is alpha, 0xf0 of 0xff, so a little of what lies behind shows through.
const juce::Colour bannerColour{ 0xf0202a33 };
} // namespace

NotificationBannerView::NotificationBannerView() : View(Rect(0, 0, width, height))
{
    setBackgroundColour(bannerColour);
    setComponentID("push-banner");
    const float buttonTop = (height - bannerButtonHeight) / 2.0f;
    mIcon = &platform::ui::addOwnedSubview<platform::ui::ImageView>(
        parts, *this, Rect(bannerMargin, (height - bannerIconSize) / 2.0f, bannerIconSize, bannerIconSize));
    // The program's icon when the library has one; otherwise the well stays plain.
    if (auto& pictures = platform::ui::ImageLibrary::shared(); pictures.contains(iconPicture))
        mIcon->setImage(pictures.image(iconPicture));
    else
        mIcon->setBackgroundColour(platform::ui::Style::accent.withAlpha(0.6f));

    // Worked from the right edge: 1024 - 12 - 72 = 940 for the dismiss button, then 940 - 12 - 72
    // = 856 for the view button. The text starts at 12 * 2 + 40 = 64 and gets 856 - 12 - 64 = 780
    // points.
    const float dismissX = width - bannerMargin - bannerButtonWidth;
    const float viewX = dismissX - bannerMargin - bannerButtonWidth;
    const float textX = bannerMargin * 2.0f + bannerIconSize;
    mMessage = &platform::ui::addOwnedSubview<platform::ui::Label>(
        parts, *this, Rect(textX, 0, viewX - bannerMargin - textX, height));
    mMessage->setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::labelSize));
    mMessage->setTextColour(platform::ui::Style::text);
    mMessage->setNumberOfLines(2);

    mViewButton = &platform::ui::addOwnedSubview<platform::ui::Button>(
        parts, *this, platform::ui::Button::Type::roundedRect,
        Rect(viewX, buttonTop, bannerButtonWidth, bannerButtonHeight));
    mViewButton->setTitle("VIEW");
    mViewButton->setComponentID("push-banner-view");
    mDismissButton = &platform::ui::addOwnedSubview<platform::ui::Button>(
        parts, *this, platform::ui::Button::Type::custom,
        Rect(dismissX, buttonTop, bannerButtonWidth, bannerButtonHeight));
    mDismissButton->setTitle("CLOSE");
    mDismissButton->setComponentID("push-banner-dismiss");
}

NotificationBannerView::~NotificationBannerView() = default;

std::unique_ptr<NotificationBannerView> NotificationBannerView::create()
{
    // Border and corners are set here and not in the constructor, so a banner constructed directly
    // goes without them.
    auto banner = std::make_unique<NotificationBannerView>();
    auto& dismiss = banner->dismissBannerButton();
    dismiss.setBorderColour(juce::Colours::white);
    dismiss.setBorderWidth(1.0f);
    dismiss.setCornerRadius(5.0f);
    dismiss.setClipsToBounds(true);
    banner->iconImageView().setCornerRadius(8.0f);
    banner->iconImageView().setClipsToBounds(true);
    return banner;
}

} // namespace orvane
