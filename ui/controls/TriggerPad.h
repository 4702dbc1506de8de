#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace orvane
{

class TriggerPad;

/** Told when fingers land on a pad and when they leave it. */
class TriggerPadDelegate
{
public:
    virtual ~TriggerPadDelegate() = default;
    virtual void triggerDown(TriggerPad& pad, const platform::ui::TouchSet& touches) = 0;
    virtual void triggerUp(TriggerPad& pad, const platform::ui::TouchSet& touches) = 0;
};

/** A drum pad: lights while pressed and shows the name of its sample. Its tag is its note number; pads are
    numbered from note 111. Every finger that lands is passed to the delegate, and every finger that lifts
    or is cancelled; the owner decides what lights. Message thread only. */
class TriggerPad : public platform::ui::Control
{
public:
    static constexpr int firstPadNote = 111;
    static constexpr float defaultLabelWidth = 104.0f;
    static constexpr float defaultLabelHeight = 24.0f;
    static inline const juce::Colour nameColour{ 0xff10586f }; // (16, 88, 115)

    TriggerPad();
    explicit TriggerPad(juce::Rectangle<float> frame);

    bool isFocused() const { return focused; }
    void setFocused(bool shouldBeFocused);
    bool isPressed() const { return pressed; }
    void setPressed(bool shouldBePressed);
    /** Selecting a pad presses it. */
    void setSelected(bool shouldBeSelected);
    /** The toolkit clock's time of the last press. */
    double pressedTime() const { return pressedAt; }

    int noteNumber() const { return tag(); }
    int padNumber() const { return tag() - firstPadNote; }

    /** Shows a sample's name inside the pad, margin points from its edges; a single space leaves the name as
        it is. */
    void setSampleName(const juce::String& name, float margin);

    TriggerPadDelegate* delegate() const { return delegateValue; }
    void setDelegate(TriggerPadDelegate* d) { delegateValue = d; }

    platform::ui::ImageView& pressView() { return pressImage; }
    platform::ui::Label& sampleNameLabel() { return nameLabel; }

    void layoutSubviews() override;

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

    void draw(juce::Graphics& g) override;

private:
    void setup();

    platform::ui::ImageView pressImage;
    platform::ui::Label nameLabel;
    juce::Rectangle<float> lastBounds; // to spot the first real size
    TriggerPadDelegate* delegateValue = nullptr;
    double pressedAt = 0.0;
    bool focused = false;
    bool pressed = false;
};

} // namespace orvane
