#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/PopoverBackgroundView.h"

namespace orvane
{

/** The frame of the pan editor: its own box picture with the arrow always on top, whichever side the
    popover chose (the editor opens below its button). Draws nothing itself. Message thread only. */
class VorthelVSPanEditBackgroundView : public platform::ui::PopoverBackgroundView
{
public:
    static constexpr float arrowHeightValue = 16.0f;
    static constexpr float arrowBaseValue = 32.0f;
    static constexpr float contentInset = 3.0f;

    VorthelVSPanEditBackgroundView();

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

private:
    /** The box picture stretched to the border's size, its corners kept. */
    void showBorderAtSize(juce::Rectangle<float> frame);

    platform::ui::ImageView _borderView;
    platform::ui::ImageView _arrowView;
    juce::Point<int> borderPictureSize;
};

} // namespace orvane
