#pragma once

#include "platform/ui/Spinner.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace orvane
{

/** A screen-sized overlay that dims what lies beneath and spins a large indicator while something is busy.

    Dimmed: alpha 0.7 over black, spinning; undimmed: transparent, still. It starts clear at alpha 1 (a
    freshly made overlay is invisible only by its clear background). Message thread only. */
class SpinnerView : public platform::ui::View
{
public:
    static constexpr float dimAlpha = 0.7f;
    static constexpr double dimDuration = 0.5;

    /** The whole 1024 x 768 screen. */
    SpinnerView();
    explicit SpinnerView(juce::Rectangle<float> frame);
    ~SpinnerView() override;

    /** Animated: over dimDuration from what is shown, then the completion. At once: the completion is not
        called. */
    void setDim(bool dim, bool animated, std::function<void()> completion = {});

    platform::ui::Spinner& spinner() { return *mSpinner; }
    /** Replaces the indicator (placed where the old one was). */
    void setSpinner(std::unique_ptr<platform::ui::Spinner> newSpinner);

    void layoutSubviews() override;

private:
    std::unique_ptr<platform::ui::Spinner> mSpinner;
};

} // namespace orvane
