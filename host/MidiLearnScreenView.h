#pragma once

#include "platform/ui/View.h"

#include <functional>

namespace orvane
{

/** The learn layer's root view over the whole screen: the banner takes its touches; zoomed out, every other
    touch passes to the surface below; otherwise the layer takes it, so controls under the overlays are not
    moved while one is being chosen. Main thread. */
class MidiLearnScreenView final : public platform::ui::View
{
public:
    using View::View;

    platform::ui::View* mBannerView = nullptr;
    bool mIsZoomedOut = false;
    /** Told where a touch began, in this view's coordinates. */
    std::function<void(juce::Point<float>)> onTouchBegan;

    platform::ui::View* hitTest(juce::Point<float> point) override;
    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet&) override {}
    void touchesEnded(const platform::ui::TouchSet&) override {}
    void touchesCancelled(const platform::ui::TouchSet&) override {}
};

} // namespace orvane
