/*
 * Slides a thumb and a tray together inside a clipping mask and turns taps and drags into an on or
 * off state. Most thumb moves go through setThumbX to placeThumbAndTray, which derives the tray's
 * place from the thumb's; the settle steps place both themselves. The one followed touch either
 * leaves a tap to a timer or drags the thumb, changing the state at an end or on release. An event
 * handler may delete the switch, so code returns or checks after sending. Set the frame before
 * adding views, as their places are worked out from it.
 */
#include "ui/controls/OnOffSlideButton.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace orvane
{

using platform::ui::Control;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::Touch;
using platform::ui::TouchSet;
using platform::ui::View;

namespace
{

constexpr float maskCornerRadius = 5.0f;
constexpr float labelFontSize = 12.0f;
constexpr float labelShadowAlpha = 0.8f;
/** Pictures are drawn at twice their point size so they stay sharp on a scaled window. */

/** An image view of a named picture at its size in points. */
std::unique_ptr<ImageView> pictureView(const juce::String& name)
{
    auto& library = ImageLibrary::shared();
    auto view = std::make_unique<ImageView>(library.image(name, ImageLibrary::controlPictureScale));
    const auto size = library.pointSize(name);
    view->setFrame({ 0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y) });
    return view;
}

std::unique_ptr<Label> trayLabel(const juce::String& text, float width, juce::Point<float> centre)
{
    auto label = std::make_unique<Label>(juce::Rectangle<float>(width, 18.0f).withCentre(centre));
    label->setText(text);
    label->setFont(platform::ui::Fonts::named("Helvetica-Bold", labelFontSize));
    label->setTextColour(juce::Colours::white);
    label->setAlignment(platform::ui::TextAlignment::centre);
    label->setShadowColour(juce::Colours::black.withAlpha(labelShadowAlpha));
    label->setShadowOffset({ 0.0f, -1.0f });
    return label;
}

} // namespace

// The offset counts from the bounds origin and is not added to the current frame, so repeated
// calls do not add up.
void setOffset(View& view, int offset)
{
    const auto b = view.bounds();
    const auto f = view.frame();
    view.setFrame({ b.getX() + static_cast<float>(offset), b.getY(), f.getWidth(), f.getHeight() });
}

OnOffSlideButton::OnOffSlideButton() = default;

OnOffSlideButton::OnOffSlideButton(juce::Rectangle<float> frame) : Control(frame)
{
}

OnOffSlideButton::~OnOffSlideButton() = default;

// Look -----------------------------------------------------------------------------------------------------

void OnOffSlideButton::setupOnOffButton()
{
    auto thumb = pictureView("menu-switch-cap.png");
    auto active = pictureView("menu-switch-tray-active.png");
    auto inactive = pictureView("menus-switch-tray-inactive.png");
    const float e = inactive->frame().getWidth();
    const float f = inactive->frame().getHeight();
    const float g = thumb->frame().getWidth();

    // Each label is centred in the part of its tray that the thumb leaves free. With a tray 80
    // wide and a thumb of 30, ON is centred at 25 and OFF at 55, the middles of 0 to 50 and 30 to
    // 80.
    auto on = trayLabel("ON", 20.0f, { (e - g) / 2.0f, f / 2.0f });
    auto off = trayLabel("OFF", 26.0f, { (e - g) / 2.0f + g, f / 2.0f });
    active->addSubview(*on);
    inactive->addSubview(*off);

    // The trays overlap by one thumb length, so 80 and 30 give a strip of 130 with the second tray
    // at 50. In a switch 80 long the thumb covers the overlap at every position.
    auto strip = std::make_unique<View>(juce::Rectangle<float>(0.0f, 0.0f, 2.0f * e - g, f));
    active->setFrame({ 0.0f, 0.0f, e, f });
    inactive->setFrame({ e - g, 0.0f, e, f });
    strip->addSubview(*active);
    strip->addSubview(*inactive);

    auto mask = std::make_unique<View>(juce::Rectangle<float>(0.0f, 0.0f, e, f));
    mask->setClipsToBounds(true);
    mask->setCornerRadius(maskCornerRadius);

    // The trays and labels were added by reference, and setBackgroundView keeps only the strip and
    // the mask, so without this they would be destroyed on return.
    mLookParts.push_back(std::move(on));
    mLookParts.push_back(std::move(off));
    mLookParts.push_back(std::move(active));
    mLookParts.push_back(std::move(inactive));

    setBackgroundColour(juce::Colours::transparentBlack);
    setBackgroundView(std::move(strip), std::move(mask));
    setThumbView(std::move(thumb));
    // Drops an orientation forced earlier, so forceVertical has to be called after this to have
    // effect.
    mHorizontal = 0;
}

// A switch 80 long and a tray of 130 put the tray at -50, leaving its far end in view. With a null
// mask the tray is kept and placed but added to no view.
void OnOffSlideButton::setBackgroundView(std::unique_ptr<View> tray, std::unique_ptr<View> mask)
{
    mBackgroundView = std::move(tray);
    mMaskView = std::move(mask);
    if (mMaskView != nullptr)
    {
        addSubview(*mMaskView);
        if (mBackgroundView != nullptr)
            mMaskView->addSubview(*mBackgroundView);
    }
    if (mBackgroundView == nullptr)
        return;
    const auto trayFrame = mBackgroundView->frame();
    const auto b = mBackgroundView->bounds();
    if (isHorizontal())
        mBackgroundView->setFrame(b.withPosition(frame().getWidth() - trayFrame.getWidth(), b.getY()));
    else
        mBackgroundView->setFrame(b.withPosition(b.getX(), frame().getHeight() - trayFrame.getHeight()));
}

void OnOffSlideButton::setBackgroundView(std::unique_ptr<View> tray)
{
    mBackgroundView = std::move(tray);
    if (mBackgroundView == nullptr)
        return;
    setOffset(*mBackgroundView,
              static_cast<int>(frame().getWidth()) - static_cast<int>(mBackgroundView->frame().getWidth()));
    addSubview(*mBackgroundView);
}

// The shadow is made once, on the first call, and added before the thumb so that it lies beneath.
// A null thumb leaves just the shadow.
void OnOffSlideButton::setThumbView(std::unique_ptr<ImageView> thumb)
{
    if (mShadowView == nullptr)
    {
        mShadowView = pictureView("onoff_shadow.png");
        addSubview(*mShadowView);
    }
    mThumbView = std::move(thumb);
    if (mThumbView == nullptr)
        return;
    addSubview(*mThumbView);
    mThumbView->setClipsToBounds(true);
}

// Geometry -------------------------------------------------------------------------------------------------

bool OnOffSlideButton::isHorizontal() const
{
    // 1 forces horizontal, -1 vertical, and 0 lets the shape decide, where a square counts as
    // vertical.
    if (mHorizontal != 0)
        return mHorizontal > 0;
    return bounds().getWidth() > bounds().getHeight();
}

int OnOffSlideButton::along(juce::Rectangle<float> rect) const
{
    return static_cast<int>(isHorizontal() ? rect.getX() : rect.getY());
}

int OnOffSlideButton::lengthAlong(juce::Rectangle<float> rect) const
{
    return static_cast<int>(isHorizontal() ? rect.getWidth() : rect.getHeight());
}

float OnOffSlideButton::along(juce::Point<float> point) const
{
    return isHorizontal() ? point.x : point.y;
}

int OnOffSlideButton::switchLength() const
{
    return lengthAlong(frame());
}

int OnOffSlideButton::thumbX() const
{
    return mThumbView != nullptr ? along(mThumbView->frame()) : 0;
}

int OnOffSlideButton::thumbLockX() const
{
    if (mThumbView == nullptr)
        return 0;
    const auto f = frame();
    const auto t = mThumbView->frame();
    return static_cast<int>(isHorizontal() ? f.getWidth() - t.getWidth() : f.getHeight() - t.getHeight());
}

void OnOffSlideButton::placeThumbAndTray(int position)
{
    if (mThumbView == nullptr)
        return;
    const auto t = mThumbView->frame();
    const auto p = static_cast<float>(position);
    mThumbView->setFrame(isHorizontal() ? t.withX(p) : t.withY(p));
    if (mBackgroundView == nullptr)
        return;
    // The tray slides with the thumb, so the label beside the thumb is the one its state shows.
    const auto b = mBackgroundView->bounds();
    // With a switch of 80 and a tray of 130, position 0 gives -50 and position 50 gives 0. The
    // shift is applied to the bounds, not to the current frame.
    const auto shift = static_cast<float>(position + switchLength() - lengthAlong(mBackgroundView->frame()));
    mBackgroundView->setFrame(isHorizontal() ? b.translated(shift, 0.0f) : b.translated(0.0f, shift));
}

void OnOffSlideButton::setThumbX(int position, bool animated)
{
    if (mThumbView == nullptr)
        return;
    const int upper = switchLength() - lengthAlong(mThumbView->frame());
    const int p = std::max(0, std::min(position, upper));
    if (animated)
        View::animate(thumbAnimationDuration, [this, p] { placeThumbAndTray(p); });
    else
        placeThumbAndTray(p);
}

void OnOffSlideButton::setToggle(bool on, bool animated)
{
    mToggleState = on ? 1 : 0;
    setThumbX(on ? thumbLockX() : 0, animated);
}

// Settle animations ----------------------------------------------------------------------------------------

void OnOffSlideButton::settleStepTowards(bool towardsOff)
{
    if (mThumbView == nullptr)
        return;
    // With the on end at 50, the steps towards off land on 38, 26, 14, 2 and 0; the clamp makes
    // the last one short. Each step starts the timer again until the end is reached.
    const int lock = thumbLockX();
    const int position =
        towardsOff ? std::max(thumbX() - settleStep, 0) : std::min(lock, thumbX() + settleStep);
    const auto t = mThumbView->frame();
    mThumbView->setFrame(isHorizontal() ? t.withX(static_cast<float>(position))
                                        : t.withY(static_cast<float>(position)));
    if (mBackgroundView != nullptr)
        setOffset(*mBackgroundView, position + switchLength() - lengthAlong(mBackgroundView->frame()));
    const bool more = towardsOff ? position > 0 : position < lock;
    if (more)
        mTimer->start(settleInterval, false);
}

void OnOffSlideButton::animateToZero()
{
    // A new timer replaces any settle still running, in either direction, so two never pull at the
    // thumb together. The first step comes one interval from now.
    mTimer = std::make_unique<platform::ui::ToolkitTimer>([this] { settleStepTowards(true); });
    mTimer->start(settleInterval, false);
}

void OnOffSlideButton::animateToThumbLock()
{
    mTimer = std::make_unique<platform::ui::ToolkitTimer>([this] { settleStepTowards(false); });
    mTimer->start(settleInterval, false);
}

// Enabling -------------------------------------------------------------------------------------------------

void OnOffSlideButton::setEnabled(bool shouldBeEnabled)
{
    if (shouldBeEnabled)
    {
        if (mThumbView != nullptr)
            mThumbView->setAlpha(1.0f);
        if (mBackgroundView != nullptr)
            mBackgroundView->setAlpha(1.0f);
        // Shown again where its state puts it, not at the off end whatever it is.
        setThumbX(isOn() ? thumbLockX() : 0, false);
    }
    else
    {
        if (mThumbView != nullptr)
            mThumbView->setAlpha(0.0f);
        if (mBackgroundView != nullptr)
            mBackgroundView->setAlpha(0.0f);
        // singleTapDetected does not look at isEnabled(), so a timer left running would toggle the
        // disabled switch.
        cancelSingleTap();
    }
    Control::setEnabled(shouldBeEnabled);
}

// Touches --------------------------------------------------------------------------------------------------

void OnOffSlideButton::cancelSingleTap()
{
    mIsSingleTapDetected = false;
    if (mSingleTapTimer != nullptr)
        mSingleTapTimer->stop();
}

void OnOffSlideButton::singleTapDetected()
{
    mIsSingleTapDetected = false;
    setToggle(!isOn(), true);
    sendValueChanged();
}

const Touch* OnOffSlideButton::trackedTouch(const TouchSet& touches) const
{
    for (const auto* touch : touches)
        if (touch->id == mTouchId)
            return touch;
    return nullptr;
}

// Thumb, tray and labels get no touches of their own, since a hit on any of them is reported as
// the switch itself, where the touch is followed.
View* OnOffSlideButton::hitTest(juce::Point<float> point)
{
    return Control::hitTest(point) != nullptr ? this : nullptr;
}

void OnOffSlideButton::touchesBegan(const TouchSet& touches)
{
    if (mTouchId != 0 || touches.empty() || !isEnabled())
        return;
    const auto& touch = *touches.front();
    mTouchId = touch.id;
    const auto location = touch.locationIn(this);
    if (touch.tapCount == 1)
    {
        mIsSingleTapDetected = true;
        if (mSingleTapTimer == nullptr)
            mSingleTapTimer = std::make_unique<platform::ui::ToolkitTimer>([this] { singleTapDetected(); });
        mSingleTapTimer->start(singleTapDelay, false);
    }
    // Only a touch that lands on the thumb drags. Elsewhere on the switch, moves leave the pending
    // tap alone and it still toggles.
    mDragging = mThumbView != nullptr && mThumbView->frame().contains(location);
    mCurrentTouch = location;
    sendActions(touchDragEnter);
}

void OnOffSlideButton::touchesMoved(const TouchSet& touches)
{
    const auto* touch = trackedTouch(touches);
    if (touch == nullptr)
        return;
    const auto location = touch->locationIn(this);
    if (mDragging)
    {
        cancelSingleTap();
        // Whole points, as the thumb's position is: the sum is cut to an integer like the position itself.
        setThumbX(static_cast<int>(static_cast<float>(thumbX()) + along(location) - along(mCurrentTouch)),
                  false);
        // isOn() still holds the state from before the move, so each arrival is reported once: a
        // finger pushing on past the end sends nothing more.
        const bool arrivedOn = thumbX() == thumbLockX() && !isOn();
        const bool arrivedOff = !arrivedOn && thumbX() == 0 && isOn();
        if (arrivedOn || arrivedOff)
        {
            mToggleState = arrivedOn ? 1 : 0;
            mCurrentTouch = location;
            sendValueChanged(); // may be the switch's last act
            return;
        }
    }
    // Each move counts from the last location, so the thumb turns back with the finger: pushed 20
    // past the on end at 50 and then 5 back, it goes to 45.
    mCurrentTouch = location;
}

void OnOffSlideButton::touchesEnded(const TouchSet& touches)
{
    if (trackedTouch(touches) == nullptr)
        return;
    mTouchId = 0;
    juce::Component::SafePointer<OnOffSlideButton> alive(this);
    if (mDragging)
    {
        mDragging = false;
        // touchesMoved has already dealt with a thumb that reached an end, so only places between
        // are settled here. A position other than 0 also means there is a thumb, as thumbX() gives
        // 0 without one.
        const int position = thumbX();
        if (position != 0 && position != thumbLockX())
        {
            const auto t = mThumbView->frame();
            const float thumbLength = isHorizontal() ? t.getWidth() : t.getHeight();
            const float switchSize = isHorizontal() ? bounds().getWidth() : bounds().getHeight();
            // The thumb's centre decides, and the exact middle counts as off. In a switch of 80
            // with a thumb of 30, position 26 gives 41, above 40, so on; position 25 gives 40, so
            // off.
            const bool on =
                static_cast<float>(static_cast<int>(static_cast<float>(position) + thumbLength / 2.0f)) >
                switchSize / 2.0f;
            const bool changed = on != isOn();
            setToggle(on, true);
            if (changed)
                sendValueChanged();
            if (alive == nullptr)
                return;
        }
    }
    sendActions(touchDragExit);
}

void OnOffSlideButton::touchesCancelled(const TouchSet& touches)
{
    if (trackedTouch(touches) == nullptr)
        return;
    mTouchId = 0;
    // A cancelled touch was never a tap: it must not toggle the switch later.
    cancelSingleTap();
    // Takes a half-dragged thumb back to the end of the stored state. No value changed is sent, as
    // the state stays; a change already made by reaching an end is kept.
    setToggle(isOn(), true);
    mDragging = false;
    sendActions(touchDragExit);
}

} // namespace orvane
