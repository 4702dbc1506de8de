#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"

#include <memory>

namespace orvane
{

/** Two pictures side by side of which one is lit: the left one for value 0, the right one otherwise.

    A touch on the right half always gives 1; on the left half it flips the value. The value is shown and
    value changed (4096) sent as the finger lands; drag exit (32) ends the touch. Message thread only. */
class Toggle : public platform::ui::Control
{
public:
    Toggle();
    explicit Toggle(juce::Rectangle<float> frame);
    ~Toggle() override;

    /** The left picture is "<left>_off.png", lit "<left>_on.png"; the right one likewise, placed just right
        of the left one. The left one starts lit. */
    void setupWithImageNamed(const juce::String& left, const juce::String& right);

    float value() const { return mValue; }
    /** Stores only. */
    void setValue(float newValue) { mValue = newValue; }
    /** Stores and lights the picture of the value. */
    void setValueNoEvent(float newValue);

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

    const platform::ui::ImageView* leftView() const { return left.get(); }
    const platform::ui::ImageView* rightView() const { return right.get(); }

private:
    void endTouch(const platform::ui::TouchSet& touches);

    float mValue = 0.0f;
    std::unique_ptr<platform::ui::ImageView> left;
    std::unique_ptr<platform::ui::ImageView> right;
    int mTouchId = 0; // the touch being followed, 0 when none
};

} // namespace orvane
