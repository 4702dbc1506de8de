/*
 * Turns a stack of turntable pictures by a velocity that a finger, the play state or the owner
 * sets. Each tick tells the delegate and then runs updateVinyl, which moves the velocity towards
 * its target and turns the pictures by the time since the previous call. Touches measure the
 * finger's angular speed into the same velocity, and while a finger is down updateVinyl leaves
 * that speed alone. A one-shot timer restarted by the moves zeroes it when the finger rests. The
 * state is shared without locks, so the calls belong on one thread.
 */
#include "ui/controls/TurnView.h"

#include "ui/controls/Geometry.h"

#include "platform/ui/AnimationCurve.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"

#include <cmath>

namespace orvane
{

using platform::ui::ContentMode;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::ToolkitClock;
using platform::ui::Touch;
using platform::ui::TouchSet;
using platform::ui::View;

namespace
{

// Adds one layer on top of those already placed, so the order of calls is the stacking order. A
// null picture leaves the view's image unset, as for the record before setVinylImage. Layers take
// no touches, which leaves them to the turntable.
void place(View& parent, ImageView& view, const char* picture, juce::Rectangle<float> frame)
{
    if (picture != nullptr)
        view.setImage(ImageLibrary::shared().image(picture, ImageLibrary::controlPictureScale));
    view.setContentMode(ContentMode::scaleToFill);
    view.setFrame(frame);
    view.setUserInteractionEnabled(false);
    parent.addSubview(view);
}

} // namespace

TurnView::TurnView()
{
    setup();
}

TurnView::TurnView(juce::Rectangle<float> frame) : Control(frame)
{
    setup();
}

TurnView::~TurnView() = default;

void TurnView::setup()
{
    setTransform({});
    setBackgroundColour(juce::Colours::transparentBlack);
    timerRateValue = defaultTimerRate;
    velocityValue = 0.0f;
    defaultVelocityValue = standardVelocity;
    playing = false;

    // Bottom to top.
    place(*this, wheelView, "turntable-wheel-rotate.png", { 0, 0, 319, 319 });
    place(*this, slipmatRiserView, "turntable-slipmat-riser.png", { 13, 12, 293, 294 });
    place(*this, slipmatView, "turntable-slipmat-rotate.png", { 15, 13, 289, 289 });
    place(*this, fixedShadeView, "turntable-wheel-fixedshade.png", { 0, 0, 319, 319 });
    place(*this, recordRiserView, "turntable-record-riser.png", { 15, 13, 288, 290 });
    recordRiserView.setHidden(true);
    place(*this, vinylView, nullptr, { 17, 14, 285, 285 });
    // Has to follow place, which sets scaleToFill; a record picture that isn't square keeps its
    // proportions.
    vinylView.setContentMode(ContentMode::aspectFit);
    place(*this, spokeView, "turntable-platter-spoke.png", { 150, 146, 17, 22 });

    // These point at members, so they last as long as the view. The wheel is left out because
    // updateVinyl turns it at its own rate.
    rotatingItems = { &slipmatView, &vinylView };
}

juce::Image TurnView::resizeImage(const juce::Image& image, int width, int height)
{
    if (!image.isValid() || width <= 0 || height <= 0)
        return image;
    return image.rescaled(width, height, juce::Graphics::highResamplingQuality);
}

juce::Image TurnView::maskImage(const juce::Image& image, const juce::Image& mask)
{
    // Without a usable mask the picture comes back uncut.
    if (!image.isValid() || !mask.isValid())
        return image;
    const int w = image.getWidth();
    const int h = image.getHeight();
    const auto fitted = mask.getWidth() == w && mask.getHeight() == h
                            ? mask
                            : mask.rescaled(w, h, juce::Graphics::highResamplingQuality);
    juce::Image out(juce::Image::ARGB, w, h, true);
    juce::Image::BitmapData src(image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData cut(fitted, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst(out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto m = cut.getPixelColour(x, y);
            // A clear part of the mask counts as light.
            const float keep = 1.0f - (m.getBrightness() * m.getFloatAlpha() + (1.0f - m.getFloatAlpha()));
            const auto c = src.getPixelColour(x, y);
            dst.setPixelColour(x, y, c.withMultipliedAlpha(keep));
        }
    return out;
}

void TurnView::setVinylImage(const juce::Image& image, bool doMask, bool doResize)
{
    // Compares with the picture on show, which may be a scaled or masked copy, so passing the same
    // source again can repeat the work.
    if (image == vinylView.image())
        return;
    auto shown = image;
    if (shown.isValid() && doResize)
    {
        const auto size = vinylView.frame();
        shown = resizeImage(shown, static_cast<int>(size.getWidth()), static_cast<int>(size.getHeight()));
    }
    // Masking comes after scaling, so the mask is fitted to the size that is shown.
    if (shown.isValid() && doMask)
        shown = maskImage(shown, ImageLibrary::shared().image("turntable-record-mask.png"));
    vinylView.setImage(shown);
    // The riser is the record's edge on the platter, so it shows only with a valid picture; an
    // invalid image takes the record off.
    recordRiserView.setHidden(!vinylView.image().isValid());
}

void TurnView::startTimers()
{
    tick.start(timerRateValue, true);
}

void TurnView::stopTimers()
{
    tick.stop();
}

void TurnView::handleTimer()
{
    // The delegate goes first, so a velocity it sets here is used in this same tick.
    if (delegateValue != nullptr)
        delegateValue->timer(*this);
    updateVinyl();
}

void TurnView::updated()
{
    if (delegateValue != nullptr)
        delegateValue->turnUpdated(*this);
}

void TurnView::setPlaying(bool shouldPlay)
{
    // Starting is at full speed at once, and stopping decays from the default. A finger on the
    // record keeps its own speed.
    if (!down)
        velocityValue = defaultVelocityValue;
    playing = shouldPlay;
    updated();
    updateVinyl();
}

void TurnView::held()
{
    velocityValue = 0.0f;
    updated();
}

void TurnView::updateVinyl()
{
    const double t = ToolkitClock::get().now();
    // The first call only notes the time, as there is no interval to turn by yet.
    if (lastTimerCall < 0.0)
    {
        lastTimerCall = t;
        return;
    }
    const double dt = t - lastTimerCall;
    const float v = velocityValue;
    // A finger down holds the speed at the finger's, stopped or not.
    if (!down && playing)
    {
        if (v != defaultVelocityValue)
        {
            // From rest at the standard 0.2775, the steps give 0.19425, then about 0.2525, each
            // closing 70% of what is left.
            velocityValue = v + (defaultVelocityValue - v) * catchUp;
            updated();
        }
    }
    else if (!down)
    {
        velocityValue *= decay;
        updated();
    }

    vinylTransformValue = slipmatView.transform();
    const auto turnRecords = [this, dt, v]
    {
        if (velocityValue != 0.0f)
        {
            const auto a = static_cast<float>(dt * juce::MathConstants<double>::twoPi * v);
            vinylTransformValue = vinylTransformValue.rotated(a);
            // The items get the angle a second time on top of the stored transform, and the next
            // call starts from the slipmat, so they turn by 2a. With dt 0.05 and v 0.2775, a is
            // about 0.087 and the records turn about 0.174 radians, or 0.555 turns a second.
            for (auto* item : rotatingItems)
                item->setTransform(vinylTransformValue.rotated(a));
        }
        if (playing)
            wheelView.setTransform(
                wheelView.transform().rotated(static_cast<float>(dt * wheelRadiansPerSecond)));
    };
    // The turn is spread over as long as the interval it covers, so successive ticks join into
    // steady motion. With no time elapsed there is nothing to animate over.
    if (dt > 0.0)
        View::animate(dt, 0.0, platform::ui::AnimationCurve::linear, turnRecords);
    else
        turnRecords();
    lastTimerCall = t;
}

juce::Point<float> TurnView::fromCentre(const Touch& touch) const
{
    return touch.locationIn(this) - bounds().getCentre();
}

void TurnView::touchesBegan(const TouchSet& touches)
{
    if (touches.empty())
        return;
    const auto& touch = *touches.front();
    velocityValue = 0.0f;
    downAngleValue = 0.0;
    down = true;
    downTime = touch.timestamp;
    downVector = fromCentre(touch);
    downTransform = slipmatView.transform();
    if (delegateValue != nullptr)
        delegateValue->turnTouched(*this);
    heldTimer.start(heldDelay, false);
}

void TurnView::touchesMoved(const TouchSet& touches)
{
    if (!down || touches.empty())
        return;
    const auto& touch = *touches.front();
    const double elapsed = touch.timestamp - downTime;
    // Two events at one instant give no speed; the turn so far counts towards the next one.
    if (!(elapsed > 0.0))
        return;
    const auto p = fromCentre(touch);
    const auto e = static_cast<double>(angleBetweenVectors(downVector, p));
    // The side of the turn comes from the cross product, which does not flip where the angle of a vector
    // wraps from +pi to -pi (a finger passing the left of the centre).
    const double cross = static_cast<double>(downVector.x) * p.y - static_cast<double>(downVector.y) * p.x;
    const double signedAngle = cross < 0.0 ? -e : e;
    downVector = p;
    downTransform = vinylTransformValue;
    if (std::isnan(e))
        return;
    // A quarter turn in 0.2 s gives 0.25 / 0.2 = 1.25; in 0.1 s it would give 2.5 and is cut to
    // maxVelocity, 2.22.
    velocityValue =
        juce::jlimit(-maxVelocity, maxVelocity,
                     static_cast<float>((signedAngle / juce::MathConstants<double>::twoPi) / elapsed));
    downTime = touch.timestamp;
    updated();
    updateVinyl();
    // Each measured move puts off held(), which runs only after heldDelay without another.
    heldTimer.start(heldDelay, false);
    downAngleValue = signedAngle;
}

void TurnView::release()
{
    // Stopped so that held() can't zero the speed after the lift. The velocity stays as it was,
    // and the following updates bring it to the default or let it die away.
    heldTimer.stop();
    down = false;
}

void TurnView::touchesEnded(const TouchSet&)
{
    release();
}

void TurnView::touchesCancelled(const TouchSet&)
{
    release();
}

} // namespace orvane
