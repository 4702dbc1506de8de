/*
 * Lays out a popover's frame from two pictures, a stretched box and an arrow moved and turned to
 * the side the popover points to. Each layout pass works out both frames from the bounds, the
 * arrow direction and the offset, then asks for a box picture of the resulting size. The last size
 * is remembered, so a pass that does not change it keeps the picture already made.
 */
#include "synth/panels/VorthelVSPopoverBackgroundView.h"

#include "synth/panels/SynthPanelPictures.h"

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

using platform::ui::ArrowDirection;

VorthelVSPopoverBackgroundView::VorthelVSPopoverBackgroundView(juce::String borderPicture)
    : borderPictureName(std::move(borderPicture))
{
    auto& pictures = platform::ui::ImageLibrary::shared();
    _arrowView.setImage(pictures.image("vrtx-popover-arrow-vert"));
    // The box goes in first so that the arrow, added after it, lies on top where the two overlap.
    addSubview(_borderView);
    addSubview(_arrowView);
}

void VorthelVSPopoverBackgroundView::layoutSubviews()
{
    PopoverBackgroundView::layoutSubviews();

    const float w = bounds().getWidth();
    const float h = bounds().getHeight();
    const float offset = arrowOffset();
    const float arrowW = arrowBaseValue;
    const float arrowH = arrowHeightValue;
    constexpr float quarterTurn = juce::MathConstants<float>::halfPi;

    // The arrow picture points up; the other sides turn it. The frame is set untransformed, then turned
    // about its centre.
    juce::Point<float> arrowAt = _arrowView.transform().isIdentity()
                                     ? _arrowView.frame().getPosition()
                                     : _arrowView.center() - juce::Point<float>(arrowW / 2.0f, arrowH / 2.0f);
    // These starting values stand for a direction the switch does not name: the arrow keeps its
    // place without a turn and the box fills the bounds.
    float turn = 0.0f;
    juce::Rectangle<float> border(0.0f, 0.0f, w, h);

    switch (arrowDirection())
    {
    case ArrowDirection::up:
    case ArrowDirection::any:
    case ArrowDirection::unknown:
        arrowAt = { w / 2.0f - arrowW / 2.0f + offset, 0.0f };
        border = { 0.0f, 14.0f, w, h - 16.0f };
        break;
    // With h = 100 the arrow covers 82 to 98 and the box ends at 84, so they overlap by 2.
    case ArrowDirection::down:
        arrowAt = { w / 2.0f - arrowW / 2.0f + offset, h - 18.0f };
        turn = 2.0f * quarterTurn;
        border = { 0.0f, 0.0f, w, h - 16.0f };
        break;
    case ArrowDirection::left:
        arrowAt = { 0.0f, h / 2.0f - arrowH / 2.0f + offset };
        turn = -quarterTurn;
        border = { 29.0f, 0.0f, w - 32.0f, h };
        break;
    // Turned about its centre, the 32 by 16 arrow is 16 across and 32 down, so it covers w - 24 to
    // w - 8 while the box ends at w - 22.
    case ArrowDirection::right:
        arrowAt = { w - arrowW, h / 2.0f - arrowH / 2.0f + offset };
        turn = quarterTurn;
        border = { 2.0f, 0.0f, w - 24.0f, h };
        break;
    default:
        break;
    }

    _arrowView.setTransform({});
    _arrowView.setFrame({ arrowAt.x, arrowAt.y, arrowW, arrowH });
    _arrowView.setTransform(juce::AffineTransform::rotation(turn));
    _borderView.setFrame(border);
    showBorderAtSize(border);
}

void VorthelVSPopoverBackgroundView::showBorderAtSize(juce::Rectangle<float> frame)
{
    const juce::Point<int> size(juce::roundToInt(frame.getWidth()), juce::roundToInt(frame.getHeight()));
    // A box without area, such as h = 10 giving a height of -6, leaves both the picture and the
    // remembered size as they were.
    if (size == borderPictureSize || size.x <= 0 || size.y <= 0)
        return;
    borderPictureSize = size;
    // Drawn at twice the size, so the corners stay crisp on a scaled window.
    _borderView.setImage(
        SynthPanelPictures::stretched(platform::ui::ImageLibrary::shared(), borderPictureName, size, 2.0f));
}

} // namespace orvane
