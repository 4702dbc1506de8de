#pragma once

#include "ui/controls/kSlider.h"

namespace orvane
{

/** A fader drawn as a bar that grows up from the bottom, down from the top, or out from the middle. The
    value follows the finger over the whole height; a thumb given to it covers the whole fader as a
    decoration and does not move. Message thread only. */
class kBarSlider : public kSlider
{
public:
    using kSlider::kSlider;

    /** The bar covers the fader and is drawn growing up; a thumb, when given, lies over it unmoved.
        The value becomes 0.5 without an event. */
    void setupBarSlider(std::unique_ptr<platform::ui::View> bar, std::unique_ptr<platform::ui::View> thumb);
    void setupBarSlider(std::unique_ptr<platform::ui::View> bar);

    platform::ui::View* barView() const { return mBarView.get(); }
    void setBarView(std::unique_ptr<platform::ui::View> bar);

    // Drawing hooks: the bar keeps its x and width.
    void setBarAtValue_GrowsUp();
    void setBarAtValue_GrowsDown();
    /** Up from the middle above 0.5, down from it below. */
    void setSplitBarAtValue();

    enum class Growth
    {
        up,
        down,
        split
    };
    /** Installs the matching drawing hook (which draws at once). */
    void setGrowth(Growth growth);

protected:
    bool thumbFollowsValue() const override { return false; }

private:
    std::unique_ptr<platform::ui::View> mBarView;
};

} // namespace orvane
