#include "synth/panels/VorthelVSPresetBrowserBackgroundView.h"

namespace orvane
{

void VorthelVSPresetBrowserBackgroundView::layoutSubviews()
{
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): this frame places its own arrow, not the turned one
    PopoverBackgroundView::layoutSubviews();
    _arrowView.setTransform({});
    _arrowView.setFrame({ arrowX, 0.0f, arrowBaseValue, arrowHeightValue });
    _borderView.setFrame({ 0.0f, borderTop, borderWidth, borderHeight });
    showBorderAtSize(_borderView.frame());
}

} // namespace orvane
