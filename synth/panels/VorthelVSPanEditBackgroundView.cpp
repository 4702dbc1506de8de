#include "synth/panels/VorthelVSPanEditBackgroundView.h"

namespace orvane
{

void VorthelVSPanEditBackgroundView::layoutSubviews()
{
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): this frame places its own arrow, not the turned one
    PopoverBackgroundView::layoutSubviews();
    const float w = bounds().getWidth();
    const float h = bounds().getHeight();
    _arrowView.setTransform({});
    _arrowView.setFrame(
        { w / 2.0f - arrowBaseValue / 2.0f + arrowOffset(), 0.0f, arrowBaseValue, arrowHeightValue });
    _borderView.setFrame({ 0.0f, 14.0f, w, h - 16.0f });
    showBorderAtSize(_borderView.frame());
}

} // namespace orvane
