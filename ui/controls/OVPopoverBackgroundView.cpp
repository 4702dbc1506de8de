/*
 * Frames a popover with two child image views, a stretched box and an arrow, and draws nothing
 * itself. Each layout pass reads the size, arrow direction and arrow offset, then places both
 * views so that the arrow's base covers the box's rim. The arrow's picture is fetched again only
 * when its name changes.
 */
#include "ui/controls/OVPopoverBackgroundView.h"

#include "platform/ui/ImageLibrary.h"
#include "ui/controls/MenuPictures.h"
#include "ui/controls/StretchedImageView.h"

namespace orvane
{

using platform::ui::ArrowDirection;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;

namespace
{
const juce::String boxImageName{ "ov-os-popover-bg" };
const juce::String upArrowImageName{ "ov-os-popover-pointer.png" };
const juce::String downArrowImageName{ "ov-os-popover-pointer-bottom.png" };
const juce::String sideArrowImageName{ "ov-os-popover-pointer-side.png" };
} // namespace

OVPopoverBackgroundView::OVPopoverBackgroundView()
    : mBorderView(std::make_unique<StretchedImageView>(boxImageName, popoverBackgroundCaps)),
      mArrowView(std::make_unique<ImageView>(juce::Rectangle<float>(0.0f, 0.0f, kArrowBase, kArrowHeight)))
{
    mArrowView->setUserInteractionEnabled(false);
    // The box goes in first so that the arrow lies above it and hides the rim where they join.
    addSubview(*mBorderView);
    addSubview(*mArrowView);
}

// Delegates first, so both child views exist before the frame is set.
OVPopoverBackgroundView::OVPopoverBackgroundView(juce::Rectangle<float> frame) : OVPopoverBackgroundView()
{
    setFrame(frame);
}

OVPopoverBackgroundView::~OVPopoverBackgroundView() = default;

const ImageView& OVPopoverBackgroundView::borderView() const
{
    return *mBorderView;
}

void OVPopoverBackgroundView::showArrow(const juce::String& name)
{
    // Layout runs often; an unchanged name keeps the picture already set.
    if (arrowName == name)
        return;
    arrowName = name;
    mArrowView->setImage(ImageLibrary::shared().image(name));
}

void OVPopoverBackgroundView::layoutSubviews()
{
    PopoverBackgroundView::layoutSubviews();
    const float w = bounds().getWidth();
    const float h = bounds().getHeight();
    const float a = kArrowHeight;
    const float b = kArrowBase;
    const float o = arrowOffset();
    using Rect = juce::Rectangle<float>;

    // The transform is cleared before the frame is set, since a half turn may remain from an
    // earlier layout to the right.
    auto placeArrow = [this](const juce::String& name, Rect frame, bool turned)
    {
        showArrow(name);
        // The frame is set upright; a half turn about the centre keeps it.
        mArrowView->setTransform({});
        mArrowView->setFrame(frame);
        if (turned)
            mArrowView->setTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi));
    };

    switch (arrowDirection())
    {
    case ArrowDirection::up:
    case ArrowDirection::any:
    case ArrowDirection::unknown:
        // In a view 200 wide with no offset the arrow starts at x = 82. It spans y 0 to 23 and the
        // box begins at 19, which gives the 4 points of overlap.
        placeArrow(upArrowImageName, Rect((w - b) / 2.0f + o, 0.0f, b, a), false);
        mBorderView->setFrame(Rect(0.0f, a - kArrowOverlap, w, h - a + kArrowOverlap));
        break;
    case ArrowDirection::down:
        // In a view 100 high the arrow spans y 73 to 96 and the box ends at 77.
        placeArrow(downArrowImageName, Rect((w - b) / 2.0f + o, h - a - kArrowOverlap, b, a), false);
        mBorderView->setFrame(Rect(0.0f, 0.0f, w, h - a));
        break;
    case ArrowDirection::left:
        // The side picture lies on its side, so height and base swap places: the arrow spans x 4
        // to 27, the box starts at 23.
        placeArrow(sideArrowImageName, Rect(kArrowOverlap, (h - b) / 2.0f + o, a, b), false);
        mBorderView->setFrame(Rect(a, 0.0f, w - a, h));
        break;
    case ArrowDirection::right:
        // Centred on the side like the left arrow, so that it points where the popover's anchor is.
        placeArrow(sideArrowImageName, Rect(w - a - kArrowOverlap, (h - b) / 2.0f + o, a, b), true);
        mBorderView->setFrame(Rect(0.0f, 0.0f, w - a, h));
        break;
    default:
        // The arrow is not touched here and keeps its last picture, frame and turn.
        mBorderView->setFrame(Rect(0.0f, 0.0f, w, h));
        break;
    }
}

} // namespace orvane
