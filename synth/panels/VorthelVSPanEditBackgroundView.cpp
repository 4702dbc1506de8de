#include "synth/panels/VorthelVSPanEditBackgroundView.h"

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

VorthelVSPanEditBackgroundView::VorthelVSPanEditBackgroundView()
{
    auto& pictures = platform::ui::ImageLibrary::shared();
    _borderView.setImage(pictures.image("vrtx-panedit-bg"));
    _arrowView.setImage(pictures.image("vrtx-popover-arrow-vert"));
    addSubview(_borderView);
    addSubview(_arrowView);
}

void VorthelVSPanEditBackgroundView::layoutSubviews()
{
    PopoverBackgroundView::layoutSubviews();
    const float w = bounds().getWidth();
    const float h = bounds().getHeight();
    _arrowView.setFrame({ w / 2.0f - arrowBaseValue / 2.0f + arrowOffset(), 0.0f, arrowBaseValue, arrowHeightValue });
    _borderView.setFrame({ 0.0f, 14.0f, w, h - 16.0f });
}

} // namespace orvane
