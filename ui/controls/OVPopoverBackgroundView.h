#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/PopoverBackgroundView.h"
#include "ui/controls/StretchedImageView.h"

#include <memory>

namespace orvane
{

/** The framework's popover frame made of pictures: the box "ov-os-popover-bg" stretched around the
    content, and an arrow picture for the side the popover points from, overlapping the box by 4 points.

    Layout, with W x H the view's size, a the arrow's height, b its base and o the arrow offset:
    - up (also any, and before a side is chosen): "ov-os-popover-pointer.png" at ((W - b) / 2 + o, 0, b, a),
      the box at (0, a - 4, W, H - a + 4);
    - down: "ov-os-popover-pointer-bottom.png" at ((W - b) / 2 + o, H - a - 4, b, a),
      the box at (0, 0, W, H - a);
    - left: "ov-os-popover-pointer-side.png" at (4, (H - b) / 2 + o, a, b), the box at (a, 0, W - a, H);
    - right: the side picture turned half round at (W - a - 4, (H - b) / 2 + o, a, b),
      the box at (0, 0, W - a, H);
    - any other value: the arrow as it was, the box the whole view.
    Message thread only. */
class OVPopoverBackgroundView : public platform::ui::PopoverBackgroundView
{
public:
    static constexpr float kArrowHeight = 23.0f;
    static constexpr float kArrowBase = 36.0f;
    static constexpr float kContentInset = 5.0f;
    /** How far the arrow reaches over the box, and how far it stays from the view's edge below or beside. */
    static constexpr float kArrowOverlap = 4.0f;

    OVPopoverBackgroundView();
    explicit OVPopoverBackgroundView(juce::Rectangle<float> frame);
    ~OVPopoverBackgroundView() override;

    float arrowHeight() const override { return kArrowHeight; }
    float arrowBase() const override { return kArrowBase; }
    juce::BorderSize<float> contentViewInsets() const override
    {
        return juce::BorderSize<float>(kContentInset);
    }

    const platform::ui::ImageView& borderView() const;
    const platform::ui::ImageView& arrowView() const { return *mArrowView; }
    /** The picture the arrow shows; empty before a side is laid out. */
    const juce::String& arrowImageName() const { return arrowName; }

    void layoutSubviews() override;
    /** The pictures are the drawing. */
    void draw(juce::Graphics&) override {}

private:
    void showArrow(const juce::String& name);

    std::unique_ptr<StretchedImageView> mBorderView;
    std::unique_ptr<platform::ui::ImageView> mArrowView;
    juce::String arrowName;
};

} // namespace orvane
