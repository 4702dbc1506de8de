/*
 * Shows the fader's value as a bar instead of a moving thumb. setupBarSlider places the bar and an
 * optional thumb, setGrowth installs one of three drawing hooks, and the hook turns value() into
 * the bar's frame. The set-up copies the fader's size, so the fader needs its frame first.
 */
#include "ui/controls/kBarSlider.h"

#include <cmath>

namespace orvane
{

using platform::ui::View;

void kBarSlider::setupBarSlider(std::unique_ptr<View> bar, std::unique_ptr<View> thumb)
{
    const juce::Rectangle<float> whole(0.0f, 0.0f, frame().getWidth(), frame().getHeight());
    if (bar != nullptr)
        bar->setFrame(whole);
    setBarView(std::move(bar));
    // Without a new thumb, one set earlier stays in place.
    if (thumb != nullptr)
    {
        thumb->setFrame(whole);
        setThumb(std::move(thumb));
    }
    // Stored before setGrowth, whose hook draws at once and so shows 0.5.
    storeValue(0.5f);
    setGrowth(Growth::up);
}

void kBarSlider::setupBarSlider(std::unique_ptr<View> bar)
{
    setupBarSlider(std::move(bar), nullptr);
}

void kBarSlider::setBarView(std::unique_ptr<View> bar)
{
    if (mBarView != nullptr)
        mBarView->removeFromSuperview();
    mBarView = std::move(bar);
    if (mBarView != nullptr)
    {
        mBarView->setUserInteractionEnabled(false);
        // Under a thumb that is already there.
        insertSubview(*mBarView, 0);
    }
}

void kBarSlider::setBarAtValue_GrowsUp()
{
    if (mBarView == nullptr)
        return;
    const auto bar = mBarView->frame();
    const float height = frame().getHeight();
    // y runs downwards: at height 200 and value 0.25 the bar starts at 150 and is 50 high, ending
    // at the bottom.
    mBarView->setFrame({ bar.getX(), height - height * value(), bar.getWidth(), height * value() });
}

void kBarSlider::setBarAtValue_GrowsDown()
{
    if (mBarView == nullptr)
        return;
    const auto bar = mBarView->frame();
    mBarView->setFrame({ bar.getX(), 0.0f, bar.getWidth(), frame().getHeight() * value() });
}

void kBarSlider::setSplitBarAtValue()
{
    if (mBarView == nullptr)
        return;
    const auto bar = mBarView->frame();
    const double height = frame().getHeight();
    // Signed distance from the middle. At height 200, 0.75 gives 50 and a bar from 50 to 100; 0.25
    // gives -50 and a bar from 100 to 150; 0.5 gives no height.
    const double b = (2.0 * value() - 1.0) * 0.5 * height;
    const double c = 0.5 * height;
    // Below the middle the bar hangs from it: the same rectangle with its height made positive.
    const double top = b >= 0.0 ? c - b : c;
    mBarView->setFrame(
        { bar.getX(), static_cast<float>(top), bar.getWidth(), static_cast<float>(std::abs(b)) });
}

void kBarSlider::setGrowth(Growth growth)
{
    switch (growth)
    {
    case Growth::up:
        setUpdateVisuals([this](KUIControl&) { setBarAtValue_GrowsUp(); });
        break;
    case Growth::down:
        setUpdateVisuals([this](KUIControl&) { setBarAtValue_GrowsDown(); });
        break;
    case Growth::split:
        setUpdateVisuals([this](KUIControl&) { setSplitBarAtValue(); });
        break;
    }
}

} // namespace orvane
