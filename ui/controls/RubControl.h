#pragma once

#include "ui/controls/KUIControl.h"

#include <memory>

namespace platform::ui
{
class ImageView;
}

namespace orvane
{

/** A vertical rub strip (a modulation wheel): the value moves with the finger's relative travel, the whole
    height for the whole range, wherever the finger lands. It sends gesture-begin (drag-enter) when a touch
    lands and gesture-end (drag-exit) when it lifts or is cancelled. Its own drawing moves an optional
    pointer picture with the value. Message thread only. */
class RubControl : public KUIControl
{
public:
    RubControl();
    explicit RubControl(juce::Rectangle<float> frame);
    ~RubControl() override;

    /** Shows the named picture as a pointer that moves with the value, clipped to the strip, and sets the
        value to 0.5 (with an event). */
    void setPointerImageNamed(const juce::String& imageName);
    platform::ui::ImageView* pointerView() const { return mWheelPointer.get(); }

    /** Places the pointer for the value. */
    void updateVisuals(KUIControl&) override;

    /** Whether nobody has touched the strip since it was made. */
    bool zeroInteraction() const { return mZeroInteraction; }

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

    /** Points of the strip the pointer never covers at the bottom of its travel. */
    static constexpr float pointerMargin = 12.0f;

protected:
    /** The followed touch, or nullptr when the touches are not its. */
    const platform::ui::Touch* trackedTouch(const platform::ui::TouchSet& touches) const;
    /** A finger landed: anchors it and sends gesture-begin; false when another finger already rubs. */
    bool beginRub(const platform::ui::TouchSet& touches);
    /** The finger lifted or was taken away: applies its last travel and sends gesture-end; false when the
        touches were not the followed one. */
    bool endRub(const platform::ui::TouchSet& touches);

private:
    float positionOf(const platform::ui::Touch& touch) const;

    float mStartPosition = 0.0f;
    std::unique_ptr<platform::ui::ImageView> mWheelPointer;
    std::unique_ptr<platform::ui::View> mMask;
    bool mZeroInteraction = true;
    int mTouchId = 0; // the one touch followed, 0 when none
};

} // namespace orvane
