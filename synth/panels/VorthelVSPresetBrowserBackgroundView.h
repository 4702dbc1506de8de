#pragma once

#include "synth/panels/VorthelVSPopoverBackgroundView.h"

namespace orvane
{

/** The frame of the preset browser: its own body picture at its one size, the arrow always on top in the
    middle, whichever side the popover chose (the browser opens below the load button), and no inset: the
    browser draws up to the body's edge. Draws nothing itself. Message thread only. */
class VorthelVSPresetBrowserBackgroundView : public VorthelVSPopoverBackgroundView
{
public:
    static constexpr float arrowX = 373.0f;
    static constexpr float borderTop = 14.0f;
    static constexpr float borderWidth = 771.0f;
    static constexpr float borderHeight = 455.0f;

    VorthelVSPresetBrowserBackgroundView() : VorthelVSPopoverBackgroundView("PresetBackgroundAlone") {}

    juce::BorderSize<float> contentViewInsets() const override { return {}; }
    static bool wantsDefaultContentAppearance() { return true; }

    void layoutSubviews() override;
};

} // namespace orvane
