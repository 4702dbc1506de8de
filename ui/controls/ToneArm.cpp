/*
 * Turns a drawn record-player arm about its pivot and maps its angle to a value from 0 to 1.
 * Setting a value computes the angle from it; dragging works the other way, moving the angle first
 * and deriving the value. Both paths end in the same rotation step, and the drawing itself stays
 * upright, since the view's transform does the turning. A drag runs from an accepted touch until
 * it ends or is cancelled, and moves outside that are ignored.
 */
#include "ui/controls/ToneArm.h"

#include "ui/controls/Geometry.h"

#include "platform/ui/AnimationCurve.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Style;
using platform::ui::Touch;
using platform::ui::TouchSet;
using platform::ui::View;

ToneArm::ToneArm() = default;

ToneArm::ToneArm(juce::Rectangle<float> frame) : Control(frame)
{
}

void ToneArm::applyRotation()
{
    // The toolkit turns a view about its centre; the arm turns about its pivot.
    const auto b = bounds();
    const juce::Point<float> pivot{ b.getX() + b.getWidth() * pivotX, b.getY() + b.getHeight() * pivotY };
    const auto offset = pivot - b.getCentre();
    // The pivot is given as an offset from the centre because that is the point the transform
    // works from. The angle is absolute, so each call replaces the earlier turn and nothing builds
    // up.
    setTransform(juce::AffineTransform::rotation(angleValue, offset.x, offset.y));
}

void ToneArm::setValueNoEvent(float v)
{
    v = juce::jlimit(0.0f, 1.0f, v);
    // A straight line from minimum at 0 to maximum at 1; the drag code inverts the same formula,
    // so the two must change together.
    angleValue = minimum + (maximum - minimum) * v;
    applyRotation();
    valueStored = v;
}

void ToneArm::setValueNoEvent(float v, bool animated)
{
    if (!animated)
    {
        setValueNoEvent(v);
        return;
    }
    View::animate(animationSeconds, [this, v] { setValueNoEvent(v); });
}

void ToneArm::setToRestingAngle()
{
    // The resting angle is set directly, without the clamp to minimum and maximum. The value reads
    // 0 meanwhile, and the next accepted drag step brings the angle back into the range.
    angleValue = restingAngle;
    applyRotation();
    valueStored = 0.0f;
}

juce::Point<float> ToneArm::locationInSuperview(const Touch& touch) const
{
    // Drag places are taken in the superview because the arm's own coordinates turn with it, which
    // would mix its motion into the finger's.
    return touch.locationIn(dynamic_cast<const View*>(getParentComponent()));
}

void ToneArm::touchesBegan(const TouchSet& touches)
{
    if (touches.empty())
        return;
    const auto* touch = touches.front();
    // A touch at or above this depth, measured in the arm's own upright coordinates, starts no
    // drag and sends nothing.
    if (touch->locationIn(this).y <= grabDepth)
        return;
    down = true;
    last = locationInSuperview(*touch);
    sendActions(touchDown);
}

void ToneArm::touchesMoved(const TouchSet& touches)
{
    if (!down || touches.empty())
        return;
    const auto* parent = dynamic_cast<const View*>(getParentComponent());
    const auto origin = convertPointTo({ 0.0f, 0.0f }, parent);
    const auto location = locationInSuperview(*touches.front());
    const auto d = angleBetweenVectors(last - origin, location - origin);
    // Steps of no angle, or of largestStep and more, are dropped, and so is an angle that is not a
    // number, as it fails both comparisons. The last place is kept then, so the next move is
    // measured from the last accepted one.
    if (!(d > 0.0f && d < largestStep))
        return;
    // The angle has no sign of its own, so the sideways direction supplies it. A positive turn is
    // clockwise on screen, which swings the arm's lower end left, hence leftward moves add.
    angleValue += (location.x - origin.x <= last.x - origin.x) ? d : -d;
    angleValue = juce::jlimit(minimum, maximum, angleValue);
    applyRotation();
    last = location;
    // The value comes from the clamped angle, so it stays within 0 to 1. The event follows each
    // accepted step, even one that leaves the arm at an end stop.
    valueStored = (angleValue - minimum) / (maximum - minimum);
    sendValueChanged();
}

void ToneArm::touchesEnded(const TouchSet&)
{
    if (!down)
        return;
    down = false;
    sendActions(touchDragExit);
}

void ToneArm::touchesCancelled(const TouchSet&)
{
    // A cancelled drag ends without an action, unlike a lifted finger, which sends drag exit.
    down = false;
}

void ToneArm::draw(juce::Graphics& g)
{
    const auto b = bounds();
    // This must be the same pivot the rotation uses, or the drawn block would wander as the arm
    // turns.
    const juce::Point<float> pivot{ b.getX() + b.getWidth() * pivotX, b.getY() + b.getHeight() * pivotY };
    const float w = b.getWidth();

    // The counterweight above the pivot.
    const auto weight = juce::Rectangle<float>(w * 0.34f, b.getHeight() * 0.13f)
                            .withCentre({ pivot.x, b.getY() + b.getHeight() * 0.09f });
    g.setGradientFill(juce::ColourGradient::horizontal(Style::knobRim.brighter(0.3f), weight.getX(),
                                                       Style::knobBody, weight.getRight()));
    g.fillRoundedRectangle(weight, 3.0f);

    // The tube: down from the pivot, then a bend towards the head shell.
    juce::Path tube;
    tube.startNewSubPath(pivot.x, b.getY() + b.getHeight() * 0.05f);
    tube.lineTo(pivot.x, b.getY() + b.getHeight() * 0.72f);
    tube.quadraticTo(pivot.x, b.getY() + b.getHeight() * 0.84f, b.getX() + w * 0.35f,
                     b.getY() + b.getHeight() * 0.9f);
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    // The tube is one path stroked three times: a wider dark shadow moved down and right, the grey
    // body, then a thin light line a little to the left that makes it look round.
    g.strokePath(tube,
                 juce::PathStrokeType(w * 0.11f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                 juce::AffineTransform::translation(2.0f, 3.0f));
    g.setColour(juce::Colour(0xffc9ccd2));
    g.strokePath(
        tube, juce::PathStrokeType(w * 0.09f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.strokePath(tube, juce::PathStrokeType(w * 0.025f),
                 juce::AffineTransform::translation(-w * 0.02f, 0.0f));

    // The head shell at the end.
    auto head = juce::Rectangle<float>(w * 0.3f, b.getHeight() * 0.1f)
                    .withCentre({ b.getX() + w * 0.3f, b.getY() + b.getHeight() * 0.91f });
    g.setColour(Style::knobBody);
    g.fillRoundedRectangle(head, 2.0f);
    g.setColour(Style::accent);
    // Cutting the strip off shrinks the head rectangle, which is why the shell is filled first.
    // The accent mark is 3 points high and the middle 40 percent of the shell's width.
    g.fillRect(head.removeFromBottom(3.0f).reduced(head.getWidth() * 0.3f, 0.0f));

    // The pivot block.
    const auto block = juce::Rectangle<float>(w * 0.3f, w * 0.3f).withCentre(pivot);
    g.setGradientFill(juce::ColourGradient::vertical(Style::knobRim.brighter(0.2f), block.getY(),
                                                     Style::knobBody, block.getBottom()));
    // The block comes last so that it covers the tube where it crosses the pivot.
    g.fillEllipse(block);
    g.setColour(Style::border.darker(0.3f));
    g.drawEllipse(block, Style::borderWidth);
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.fillEllipse(juce::Rectangle<float>(4.0f, 4.0f).withCentre(pivot));
}

} // namespace orvane
