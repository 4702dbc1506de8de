#include "synth/panels/VorthelVSPanEditBackgroundView.h"

#include "synth/panels/SynthPanelPictures.h"

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

VorthelVSPanEditBackgroundView::VorthelVSPanEditBackgroundView()
{
    auto& pictures = platform::ui::ImageLibrary::shared();
    _arrowView.setImage(pictures.image("vrtx-popover-arrow-vert"));
    addSubview(_borderView);
    addSubview(_arrowView);
}

void VorthelVSPanEditBackgroundView::layoutSubviews()
{
    PopoverBackgroundView::layoutSubviews();
    const float w = bounds().getWidth();
    const float h = bounds().getHeight();
    _arrowView.setFrame(
        { w / 2.0f - arrowBaseValue / 2.0f + arrowOffset(), 0.0f, arrowBaseValue, arrowHeightValue });
    _borderView.setFrame({ 0.0f, 14.0f, w, h - 16.0f });
    showBorderAtSize(_borderView.frame());
}

void VorthelVSPanEditBackgroundView::showBorderAtSize(juce::Rectangle<float> frame)
{
    const juce::Point<int> size(juce::roundToInt(frame.getWidth()), juce::roundToInt(frame.getHeight()));
    if (size == borderPictureSize || size.x <= 0 || size.y <= 0)
        return;
    borderPictureSize = size;
    // Drawn at twice the size, so the corners stay crisp on a scaled window.
    _borderView.setImage(
        SynthPanelPictures::stretched(platform::ui::ImageLibrary::shared(), "vrtx-panedit-bg", size, 2.0f));
}

} // namespace orvane
