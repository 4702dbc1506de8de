#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/PopoverBackgroundView.h"

namespace orvane
{

/** The frame of the synthesizer panel's menus and small popovers: a stretched box picture and an arrow
    picture turned towards the anchor. Draws nothing itself. Message thread only. */
class VorthelVSPopoverBackgroundView : public platform::ui::PopoverBackgroundView
{
public:
    static constexpr float arrowHeightValue = 16.0f;
    static constexpr float arrowBaseValue = 32.0f;
    static constexpr float contentInset = 3.0f;

    VorthelVSPopoverBackgroundView() : VorthelVSPopoverBackgroundView("vrtx-popover-bg") {}

    float arrowHeight() const override { return arrowHeightValue; }
    float arrowBase() const override { return arrowBaseValue; }
    juce::BorderSize<float> contentViewInsets() const override
    {
        return juce::BorderSize<float>(contentInset);
    }
    static bool wantsDefaultContentAppearance() { return true; }

    platform::ui::ImageView& arrowView() { return _arrowView; }
    platform::ui::ImageView& borderView() { return _borderView; }

    void layoutSubviews() override;
    void draw(juce::Graphics&) override {}

protected:
    /** A frame with another box picture. */
    explicit VorthelVSPopoverBackgroundView(juce::String borderPicture);

    /** The box picture stretched to the border's size, its corners kept. */
    void showBorderAtSize(juce::Rectangle<float> frame);

    platform::ui::ImageView _borderView;
    platform::ui::ImageView _arrowView;

private:
    juce::String borderPictureName;
    juce::Point<int> borderPictureSize;
};

} // namespace orvane
