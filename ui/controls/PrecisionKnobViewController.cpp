/*
 * Shows a knob as a window-sized gauge and turns pans into changes of its value. viewDidLoad
 * places the views around the knob's centre, starts a two-stage opening animation and attaches the
 * one- and two-finger pans. The pans send the knob touch events and change it through stepValue,
 * while setValue here only updates the number, units and arc. The knob has to be set before the
 * view loads. Once dismissKnob sets closing, the opening animation adds nothing more.
 */
#include "ui/controls/PrecisionKnobViewController.h"

#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ImageLibrary.h"
#include "ui/controls/FingerCountPan.h"
#include "ui/controls/Geometry.h"
#include "ui/controls/Knob.h"
#include "ui/controls/PrecisionKnobStyles.h"

#include <cmath>

namespace orvane
{

using platform::ui::Control;
using platform::ui::GestureRecognizer;
using platform::ui::PanRecognizer;
using State = GestureRecognizer::State;

namespace
{
// The editor itself does not consult this flag; it only stores it for whoever decides whether to
// open one.
bool activeFlag = true;
bool setGlobalButtonFlag = true;

juce::AffineTransform scaled(float factor)
{
    return juce::AffineTransform::scale(factor);
}

void placeImage(platform::ui::ImageView& view, const char* name, const juce::Image& image)
{
    // The frame comes from the library's size in points, not from the image's own dimensions. It
    // sits at the origin until viewDidLoad centres it.
    const auto size = platform::ui::ImageLibrary::shared().pointSize(name);
    view.setImage(image);
    view.setFrame({ 0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y) });
}
} // namespace

PrecisionKnobViewController::PrecisionKnobViewController() = default;

PrecisionKnobViewController::~PrecisionKnobViewController()
{
    // Only an editor whose view loaded has sent the begin notice, so only that one sends the end.
    if (mBegun)
        notifyDelegatesEnd();
}

bool PrecisionKnobViewController::isActive()
{
    return activeFlag;
}
void PrecisionKnobViewController::setIsActive(bool active)
{
    activeFlag = active;
}
bool PrecisionKnobViewController::hasSetGlobalButton()
{
    return setGlobalButtonFlag;
}
void PrecisionKnobViewController::setHasSetGlobalButton(bool shown)
{
    setGlobalButtonFlag = shown;
}

void PrecisionKnobViewController::loadView()
{
    auto* root = mKnob != nullptr ? mKnob->window() : nullptr;
    const auto frame = root != nullptr
                           ? root->bounds()
                           : juce::Rectangle<float>(defaultViewSize.width, defaultViewSize.height);
    setView(std::make_unique<platform::ui::View>(frame));
}

juce::Point<float> PrecisionKnobViewController::knobCentre() const
{
    if (mKnob == nullptr)
        return {};
    // Worked out afresh on each call, so a pan measures from where the knob is now. Window
    // coordinates serve as editor coordinates because loadView gives the editor the window's
    // bounds.
    return mKnob->convertPointTo(mKnob->bounds().getCentre(), nullptr);
}

void PrecisionKnobViewController::viewDidLoad()
{
    auto& root = view();
    const auto tint = PrecisionKnobStyles::tintColor();
    notifyDelegatesBegin();
    mBegun = true;

    placeImage(mRange, PrecisionKnobStyles::rangeImageName, PrecisionKnobStyles::rangeImage());
    placeImage(mDial, PrecisionKnobStyles::dialImageName, PrecisionKnobStyles::dialImage());
    root.addSubview(mRange);
    root.addSubview(mDial);

    // The arc and both labels share the scale's size less 10 points on each side, so a 300-point
    // scale gives 280. This must follow placeImage, which gives mRange its size.
    const auto gauge = mRange.bounds().reduced(10.0f);
    for (auto* v : std::initializer_list<platform::ui::View*>{ &mArcControl, &mNumber, &mUnits })
        v->setFrame(gauge);
    mNumber.setTextColour(tint);
    mNumber.setAlignment(platform::ui::TextAlignment::centre);
    mNumber.setFont(PrecisionKnobStyles::numberFont());
    mUnits.setTextColour(juce::Colours::black);
    mUnits.setAlignment(platform::ui::TextAlignment::centre);
    mUnits.setFont(PrecisionKnobStyles::unitsFont());

    const auto centre = knobCentre();
    for (auto* v :
         std::initializer_list<platform::ui::View*>{ &mArcControl, &mNumber, &mUnits, &mRange, &mDial })
        v->setCenter(centre);
    // Moves the units one line of the number's font below the centre, so the two labels, which
    // have equal frames, do not overprint.
    mUnits.setCenter(centre.translated(0.0f, mNumber.font().getHeightInPoints()));

    // The factors of the two stages multiply out to full size: the dial goes 1.2, 0.975, 1.0 and
    // the scale 0.6, 1.025, 1.0. Changing one factor means adjusting the others, or the gauge
    // settles at the wrong size.
    mDial.setTransform(scaled(1.2f));
    mRange.setTransform(scaled(0.6f));

    const auto size = root.bounds();
    mTipLabel.setFrame({ 0.0f, size.getHeight() - 60.0f, size.getWidth(), 60.0f });
    mTipLabel.setBackgroundColour(juce::Colours::black);
    mTipLabel.setTextColour(tint);
    mTipLabel.setAlignment(platform::ui::TextAlignment::centre);
    mTipLabel.setFont(PrecisionKnobStyles::tipFont());
    mTipLabel.setText(tipText);
    mTipLabel.setAlpha(0.0f);
    root.addSubview(mTipLabel);

    root.setBackgroundColour(juce::Colours::black.withAlpha(0.75f));

    // The dial drops in from large while the scale grows from small; both overshoot a little and settle.
    const WeakRef self(this);
    platform::ui::View::animate(
        stageDuration,
        [this]
        {
            mTipLabel.setAlpha(1.0f);
            mDial.setTransform(mDial.transform().scaled(0.8125f));
            mRange.setTransform(mRange.transform().scaled(1.7083334f));
        },
        [this, self](bool)
        {
            // self is tested first because closing is read through this, which may no longer
            // exist. The closing test keeps the arc and labels from being added after dismissKnob
            // has hidden the other views.
            if (self.get() == nullptr || closing)
                return;
            auto& v = view();
            v.addSubview(mArcControl);
            v.addSubview(mNumber);
            v.addSubview(mUnits);
            platform::ui::View::animate(stageDuration,
                                        [this]
                                        {
                                            mDial.setTransform(mDial.transform().scaled(1.0256411f));
                                            mRange.setTransform(mRange.transform().scaled(0.9756098f));
                                        });
        });

    // Fills in the number, units and arc now, although they join the view only after the first
    // stage.
    setValue(value());

    auto& single = root.addGestureRecognizer<FingerCountPan>(1);
    single.addTarget([this](GestureRecognizer& r) { singlePan(static_cast<PanRecognizer&>(r)); });
    auto& twoFingers = root.addGestureRecognizer<FingerCountPan>(2);
    twoFingers.addTarget([this](GestureRecognizer& r) { doublePan(static_cast<PanRecognizer&>(r)); });

    // The flag is read once, at load, so switching it later does not add or remove the button of
    // an open editor.
    if (mKnob != nullptr && mKnob->machineViewController() != nullptr && hasSetGlobalButton())
    {
        mSetGlobalButton = std::make_unique<platform::ui::Button>(platform::ui::Button::Type::custom,
                                                                  juce::Rectangle<float>{ 16, 16, 200, 32 });
        auto& b = *mSetGlobalButton;
        b.setTitle(setGlobalTitle);
        b.setFont(PrecisionKnobStyles::buttonFont());
        b.setTitleColour(tint, Control::normal);
        b.setTitleColour(juce::Colours::black, Control::highlighted);
        b.setBackgroundImage(PrecisionKnobStyles::imageWithColor(tint, { 1, 1 }, 1.0f), Control::highlighted);
        b.setCornerRadius(3.0f);
        b.setBorderColour(tint);
        b.setBorderWidth(1.0f);
        b.setClipsToBounds(true);
        mSetGlobalTarget =
            b.addTarget([this](Control&, Control::Event) { setForSequence(); }, Control::touchUpInside);
        root.addSubview(b);
    }
}

float PrecisionKnobViewController::value() const
{
    return mKnob != nullptr ? mKnob->value() : 0.0f;
}

void PrecisionKnobViewController::setValue(float v)
{
    // A number text set from outside takes the place of the computed controller number. The units
    // label keeps its earlier text when no units are set.
    mNumber.setText(mNumberText ? *mNumberText : juce::String(KUIControl::controllerValue(v)));
    if (mUnitsText)
        mUnits.setText(mUnitsText->toUpperCase());
    if (mKnob != nullptr)
        if (const auto centred = mKnob->arcCenter())
            mArcControl.setArcCenter(*centred);
    mArcControl.setValue(v);
}

void PrecisionKnobViewController::stepValue(double newValue)
{
    // Does not test mKnob, so callers must; both pans return early without a knob.
    mKnob->setValue(static_cast<float>(newValue));
}

void PrecisionKnobViewController::singlePan(PanRecognizer& recognizer)
{
    if (mKnob == nullptr)
        return;
    const auto state = recognizer.state();
    const auto centre = knobCentre();
    const auto location = recognizer.locationIn(&view());
    // Handled before anything moves, so a cancelled pan releases the knob without a last change of
    // value.
    if (state == State::cancelled)
    {
        panCancelled();
        return;
    }
    if (state == State::began)
    {
        mSingleStart = location;
        const auto r = distanceBetweenPoints(centre, mSingleStart);
        // Decided once, where the finger lands, and kept for the whole pan: a start 130 points out
        // turns the dial even if the finger later leaves the ring, and one at exactly 110 slides.
        mDialMode = r > dialInnerRadius && r < dialOuterRadius;
        mKnob->sendActions(Control::touchDown);
    }

    if (mDialMode)
    {
        const auto a = angleBetweenLines(centre, mSingleStart, centre, location);
        // With no measurable angle, as when the finger sits on the centre, the movement is skipped
        // and the starting point stays.
        if (!std::isnan(a))
        {
            // The ring turns one way whichever way the finger goes: it shows motion, not direction.
            mDial.setTransform(mDial.transform().rotated(a));
            if (a > dialStepAngle)
            {
                // With y growing downwards, clockwise motion increases the angle. From 0 to 0.4
                // radians d is 0.4 and the knob gains 1/127. From 2.9 across the half-turn line to
                // -2.9 d is -5.8, though the finger went about 0.48 clockwise, so the reversed
                // sign again gives a gain.
                const double d =
                    std::atan2(static_cast<double>(location.y - centre.y), location.x - centre.x) -
                    std::atan2(static_cast<double>(mSingleStart.y - centre.y), mSingleStart.x - centre.x);
                // A jump of more than a radian is a sweep across the half-turn line: its sign is reversed.
                const double direction = d > 1.0 ? -1.0 : d < -1.0 ? 1.0 : d >= 0.0 ? 1.0 : -1.0;
                // One step however far past 18 degrees this movement went; the next sweep is
                // measured from the new start.
                stepValue(mKnob->value() + direction / 127.0);
                mSingleStart = location;
            }
        }
    }
    else
    {
        // Positive when the finger moves up, which raises the value.
        const auto dy = mSingleStart.y - location.y;
        // Exactly 4 points changes nothing. Beyond that the whole distance counts: 8 points up
        // adds 8 * 0.25 / 127, or 2/127.
        if (std::abs(dy) > dragDeadZone)
        {
            stepValue(mKnob->value() + dy * dragScale);
            mSingleStart = location;
        }
    }

    // The last movement belongs to the gesture: release after it, so no change follows the release.
    if (state == State::ended)
        mKnob->sendActions(Control::touchUpInside);
}

void PrecisionKnobViewController::doublePan(PanRecognizer& recognizer)
{
    if (mKnob == nullptr)
        return;
    const auto state = recognizer.state();
    const auto location = recognizer.locationIn(&view());
    if (state == State::cancelled)
    {
        panCancelled();
        return;
    }
    if (state == State::began)
    {
        mSingleStart = location;
        mKnob->sendActions(Control::touchDown);
    }

    // Read from the knob on each call, so the quarters are counted from the value it really holds
    // after the last snap.
    const double v = mKnob->value();
    const double dy = mSingleStart.y - location.y;
    // A value between quarters stays put until the travel reaches another quarter. At 0.3, q0 is
    // 1; 40 points up makes 0.378, whose four-fold 1.51 rounds to 2, so the knob jumps to 0.5.
    const auto q0 = std::round(v * 4.0);
    const auto q1 = std::round((v + dy / snapTravel) * 4.0);
    if (q1 != q0)
    {
        stepValue(q1 / 4.0);
        // Restarts the travel at the snap. From 0.5 it then takes 64 points up, an eighth of 512,
        // to reach 0.75.
        mSingleStart = location;
    }

    if (state == State::ended)
        mKnob->sendActions(Control::touchUpInside);
}

// Called only after the pans have checked mKnob, which is used here without a test.
void PrecisionKnobViewController::panCancelled()
{
    // Without a release the panel would keep the control touched, and playback would never move it again.
    mKnob->sendActions(Control::touchCancel);
    mKnob->sendActions(Knob::gestureEndEvent);
}

void PrecisionKnobViewController::setForSequence()
{
    if (mKnob != nullptr)
        mKnob->setCurrentValueForTable();
}

void PrecisionKnobViewController::dismissKnob()
{
    auto& root = view();
    // Set before the animation starts, so that an opening stage completing meanwhile leaves the
    // view as it is.
    closing = true;
    root.setBackgroundColour(juce::Colours::transparentBlack);
    // Only the dial and the scale stay visible to animate; the tip, arc, labels and button vanish
    // at once.
    for (auto* v : root.subviews())
        if (v != &mDial && v != &mRange)
            v->setHidden(true);
    platform::ui::View::animate(stageDuration, 0.0, platform::ui::AnimationCurve::easeIn,
                                [this]
                                {
                                    // These are absolute scales, not multiples of the current
                                    // transform, so closing ends at the same sizes even if the
                                    // opening animation was cut short or the dial had been turned.
                                    mDial.setTransform(scaled(1.3f));
                                    mDial.setAlpha(0.0f);
                                    mRange.setTransform(scaled(0.3f));
                                    mRange.setAlpha(0.0f);
                                });
}

bool PrecisionKnobViewController::gestureShouldReceiveTouch(GestureRecognizer&,
                                                            const platform::ui::Touch& touch)
{
    // Without the button every touch may close the editor. The null test comes first so that a
    // touch with no view is not taken for a press on a missing button.
    return mSetGlobalButton == nullptr || touch.view != mSetGlobalButton.get();
}

} // namespace orvane
