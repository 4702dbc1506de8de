/*
 * Shows a knob's position either by turning its picture or by moving a small picture round a
 * circle. Each setupKnobWithName overload chooses the look, loads the picture, places it and
 * installs the matching update method; angle() gives both methods their direction from
 * knobPosition(). placeContent does the layout for the chosen look.
 */
#include "ui/controls/IndicatorKnob.h"

#include "platform/ui/ImageLibrary.h"

#include <cmath>

namespace orvane
{

namespace
{
constexpr double degrees = juce::MathConstants<double>::pi / 180.0;
}

void IndicatorKnob::setupKnobWithName(const juce::String& name, bool hasMask, float start, float end)
{
    setKnobName(name);
    setUseMask(hasMask);
    mStartAngle = start;
    mEndAngle = end;
    // The look and the path list must be set before placeContent, which reads both.
    look = Look::wheel;
    imagePathList() = { name + ".png" };
    showFirstImage();
    placeContent();
    // A pointer to a derived class's method converts to the base's pointer type only by an
    // explicit cast; it is valid here because it is called on an IndicatorKnob.
    installDrawing(static_cast<void (Knob::*)()>(&IndicatorKnob::updateVisuals_Wheel));
}

void IndicatorKnob::setupKnobWithName(const juce::String& name, bool hasMask, float start, float end,
                                      float radius)
{
    setKnobName(name);
    setUseMask(hasMask);
    mStartAngle = start;
    mEndAngle = end;
    mRadius = radius;
    look = Look::indicator;
    imagePathList() = { name + ".png" };
    showFirstImage();
    // Centre mode draws the picture unscaled.
    contentView().setContentMode(platform::ui::ContentMode::centre);
    placeContent();
    installDrawing(static_cast<void (Knob::*)()>(&IndicatorKnob::updateVisuals_Rotary));
}

double IndicatorKnob::angle() const
{
    // On screen, angle 0 points right and y grows downwards, so taking off 90 makes 0 degrees
    // point up and angles run clockwise. From 0 to 180 at position 0.5, the sum is 0 - 90 + 90 =
    // 0, which points right.
    return (mStartAngle - 90.0f + (mEndAngle - mStartAngle) * knobPosition()) * degrees;
}

void IndicatorKnob::updateVisuals_Wheel()
{
    contentView().setTransform(juce::AffineTransform::rotation(static_cast<float>(angle())));
    contentView().setHidden(false);
}

void IndicatorKnob::updateVisuals_Rotary()
{
    const auto theta = angle();
    // The shift is measured from the knob's centre, where placeContent put the picture: radius 20
    // at angle 0 moves it 20 points right.
    contentView().setTransform(juce::AffineTransform::translation(
        static_cast<float>(mRadius * std::cos(theta)), static_cast<float>(mRadius * std::sin(theta))));
    contentView().setHidden(false);
}

void IndicatorKnob::updateVisuals_AngleWithImageSlices()
{
    const auto first = std::trunc((mStartAngle - 30.0f) / 6.0f);
    const auto index = static_cast<int>(
        std::trunc(first + (mStartAngle - 90.0f + (mEndAngle - mStartAngle) * knobPosition()) / 6.0f));
    if (index != imageIndex())
        setImageAtIndex(index);
}

void IndicatorKnob::showFirstImage()
{
    const auto& paths = imagePaths();
    if (!paths.empty())
        contentView().setImage(platform::ui::ImageLibrary::shared().image(paths.front()));
}

void IndicatorKnob::setEnabled(bool shouldBeEnabled)
{
    // A disabled knob has no picture; enabling it loads the first path again, so the path list
    // must outlast the disabled state.
    if (shouldBeEnabled)
        showFirstImage();
    else
        contentView().setImage({});
    Knob::setEnabled(shouldBeEnabled);
}

void IndicatorKnob::placeContent()
{
    auto& content = contentView();
    const auto centre = bounds().getCentre();
    if (look == Look::indicator)
    {
        // The indicator keeps its picture's size; only its centre follows the knob.
        const auto size = platform::ui::ImageLibrary::shared().pointSize(imagePaths().front());
        content.setBounds({ 0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y) });
        content.setCenter(centre);
        return;
    }
    if (look == Look::wheel)
    {
        content.setBounds({ 0.0f, 0.0f, bounds().getWidth(), bounds().getHeight() });
        content.setCenter(centre);
        return;
    }
    // With neither look chosen, the base class lays the content out.
    Knob::placeContent();
}

} // namespace orvane
