#pragma once

#include "platform/ui/PopoverBackgroundView.h"

#include <memory>

namespace platform::ui
{
class ImageView;
}

namespace orvane
{

/** The frame of the wave pickers' popovers: a border picture behind the content and a sideways arrow
    picture at the left edge. The pictures are laid out at fixed places rather than drawn, so the arrow
    sits where the picker's height puts it; the direction is only recorded. Without the border picture the
    toolkit's dark box is drawn instead. Main thread. */
class VorthelVSWaveSelectionBackgroundView : public platform::ui::PopoverBackgroundView
{
public:
    static constexpr const char* borderPictureName = "vrtx-popover-bg";
    static constexpr const char* arrowPictureName = "vrtx-popover-arrow-horiz";

    static constexpr float arrowHeightPoints = 16.0f;
    static constexpr float arrowBasePoints = 32.0f;
    /** The arrow picture's left edge, and its top below the offset it is given. */
    static constexpr float arrowX = -3.0f;
    static constexpr float arrowTop = 147.0f;
    /** The border picture's left edge; it keeps the whole view's size. */
    static constexpr float borderX = 11.0f;

    VorthelVSWaveSelectionBackgroundView();
    ~VorthelVSWaveSelectionBackgroundView() override;

    float arrowHeight() const override { return arrowHeightPoints; }
    float arrowBase() const override { return arrowBasePoints; }
    /** The content overlaps the arrow's side by 2 points and reaches 10 points past the right edge. */
    juce::BorderSize<float> contentViewInsets() const override { return { 0.0f, -2.0f, 0.0f, -10.0f }; }

    platform::ui::ImageView& arrowView() const { return *mArrowView; }
    platform::ui::ImageView& borderView() const { return *mBorderView; }

    void layoutSubviews() override;
    void draw(juce::Graphics& g) override;

private:
    std::unique_ptr<platform::ui::ImageView> mBorderView;
    std::unique_ptr<platform::ui::ImageView> mArrowView;
};

} // namespace orvane
