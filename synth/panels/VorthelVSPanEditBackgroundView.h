#pragma once

#include "synth/panels/VorthelVSPopoverBackgroundView.h"

namespace orvane
{

/** The frame of the pan editor: its own box picture with the arrow always on top, whichever side the
    popover chose (the editor opens below its button). Draws nothing itself. Message thread only. */
class VorthelVSPanEditBackgroundView : public VorthelVSPopoverBackgroundView
{
public:
    VorthelVSPanEditBackgroundView() : VorthelVSPopoverBackgroundView("vrtx-panedit-bg") {}

    void layoutSubviews() override;
};

} // namespace orvane
