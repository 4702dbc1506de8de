#pragma once

#include "platform/ui/ImageView.h"

namespace orvane
{

/** The marker laid over a learnable control while MIDI learn is on: a small circle on a knob, a box
    stretched over anything else; blue, green while selected, with a check mark when the control is bound.
    The marker only watches its control. Main thread. */
class MidiLearnMarker : public platform::ui::ImageView
{
public:
    enum class Shape
    {
        box = 0,
        circle = 1
    };

    /** The circle's size, whatever the control's. */
    static constexpr float circleSize = 44.0f;
    /** The box picture keeps this much of its left and top edges unstretched (and of its right and bottom
        edges all but one point past them). */
    static constexpr int boxCap = 5;

    MidiLearnMarker(juce::Rectangle<float> frame, Shape shape);
    ~MidiLearnMarker() override;

    /** A marker for the control the size of `overView`'s bounds (a circle for a knob), not yet placed. The
        control is any learnable view: a control, or the keyboard. */
    static std::unique_ptr<MidiLearnMarker> overlayForControl(platform::ui::View& control,
                                                              platform::ui::View& overView);
    /** The same over the control itself. */
    static std::unique_ptr<MidiLearnMarker> overlayForControl(platform::ui::View& control);

    /** The marker a machine panel gives a control by default: none for a hidden control, one inside a hidden
        view or an on/off slide switch; otherwise one added to the control and centred on it. */
    static std::unique_ptr<MidiLearnMarker> defaultMarkerFor(platform::ui::View& control);

    platform::ui::View* control() const { return mControl.getComponent(); }
    Shape shape() const { return mOverlayType; }

    bool isSelected() const { return mIsSelected; }
    void setSelected(bool selected);
    bool hasCheckmark() const { return mCheckmark != nullptr; }
    void setCheckmark(bool shown);

    /** A box draws its picture stretched around the caps, so its corners keep their shape on any control. */
    void draw(juce::Graphics& g) override;

private:
    void showPicture();

    juce::Component::SafePointer<platform::ui::View> mControl;
    Shape mOverlayType;
    bool mIsSelected = false;
    std::unique_ptr<platform::ui::ImageView> mCheckmark;
};

} // namespace orvane
