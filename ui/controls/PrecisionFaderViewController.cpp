/*
 * Shows a fader as a window-sized editor and turns pans into changes of its value. viewDidLoad
 * builds the track copy, number, tip and optional button; viewDidAppear then spreads the track
 * over the full width and reveals the number. Both pans go through followPanState, which sends the
 * fader its touch events, before they call the fader's setValue, while the editor's own setValue
 * only redraws. The slider has to be set before the view loads, since the views are placed from
 * its geometry.
 */
#include "ui/controls/PrecisionFaderViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/Label.h"
#include "ui/controls/FingerCountPan.h"
#include "ui/controls/GlintOS.h"
#include "ui/controls/kSlider.h"

#include <cmath>

namespace orvane
{

using platform::ui::Control;
using platform::ui::GestureRecognizer;
using platform::ui::Label;
using platform::ui::View;

namespace
{
// One flag shared by all fader editors and read in viewDidLoad, so a change leaves an editor that
// has already loaded as it is.
bool showsSetGlobalButton = true;

juce::Colour editorRed()
{
    return GlintOS::glintRedColor();
}

constexpr float dimAlpha = 0.75f;
constexpr float fillAlpha = 0.25f;
constexpr float valueFontSize = 38.0f;
constexpr float tipHeight = 60.0f;
constexpr double appearStepSeconds = 0.1;
/** Value moved per point of one-finger travel past the dead zone. */
constexpr double stepPerPoint = 0.1 / 127.0;

int displayedNumber(float v)
{
    // Rounds to the nearest number, halves away from zero: 0.5 gives 63.5 and shows as 64, and
    // 89/127 shows as 89.
    return static_cast<int>(std::round(static_cast<double>(v) * 127.0));
}
} // namespace

PrecisionFaderViewController::PrecisionFaderViewController() = default;

PrecisionFaderViewController::~PrecisionFaderViewController()
{
    // The begin notice goes out in viewDidLoad, so an editor whose view was never loaded must not
    // send an end.
    if (mBeganPrecisionMode)
        notifyDelegatesEnd();
    mSlider = nullptr;
}

bool PrecisionFaderViewController::hasSetGlobalButton()
{
    return showsSetGlobalButton;
}

void PrecisionFaderViewController::setHasSetGlobalButton(bool shows)
{
    showsSetGlobalButton = shows;
}

float PrecisionFaderViewController::value() const
{
    return mSlider != nullptr ? mSlider->value() : 0.0f;
}

void PrecisionFaderViewController::loadView()
{
    // The editor covers the window the fader is in.
    auto* root = mSlider != nullptr ? mSlider->window() : nullptr;
    // Without a slider or a window the default size is used, so the controller still gets a view.
    const auto frame = root != nullptr
                           ? root->bounds()
                           : juce::Rectangle<float>(defaultViewSize.width, defaultViewSize.height);
    setView(std::make_unique<View>(frame));
}

void PrecisionFaderViewController::viewDidLoad()
{
    notifyDelegatesBegin();
    // Set before the early return below, so that an editor loaded without a slider still sends its
    // matching end from the destructor.
    mBeganPrecisionMode = true;
    auto& editor = view();
    editor.setBackgroundColour(juce::Colours::black.withAlpha(dimAlpha));
    if (mSlider == nullptr)
        return;

    // Positions are in the window's points, which the editor's view covers exactly.
    const auto fader = mSlider->convertRectTo(mSlider->bounds(), nullptr);
    const auto thumb = mSlider->getThumbImageFrame();
    // The copy leaves half a thumb's height off each end of the fader: with a 200-point fader and
    // a 30-point thumb it starts 15 points down and is 170 high.
    mFaderDetails = std::make_unique<View>(
        juce::Rectangle<float>(fader.getX(), fader.getY() + std::floor(thumb.getHeight() / 2.0f),
                               fader.getWidth(), fader.getHeight() - thumb.getHeight()));
    editor.addSubview(*mFaderDetails);

    mValueLabel = std::make_unique<Label>();
    mValueLabel->setTextColour(editorRed());
    mValueLabel->setFont(platform::ui::Fonts::named("HelveticaNeue-Light", valueFontSize));
    mValueLabel->setAlignment(platform::ui::TextAlignment::centre);
    mValueLabel->setText("127"); // sized for the widest number
    mValueLabel->sizeToFit();
    mValueLabel->setCenter(fader.getCentre());
    // Stays invisible until the second animation of viewDidAppear has finished.
    mValueLabel->setAlpha(0.0f);
    editor.addSubview(*mValueLabel);

    // The label exists here but the fill does not, so this call sets the number's text and
    // position and skips the fill. The fill gets its height from a later moveDetailsWithFader.
    setValue(mSlider->value());

    auto& single = editor.addGestureRecognizer<FingerCountPan>(1);
    single.addTarget([this](GestureRecognizer& g) { singlePan(g); });
    auto& twoFingers = editor.addGestureRecognizer<FingerCountPan>(2);
    twoFingers.addTarget([this](GestureRecognizer& g) { doublePan(g); });

    const auto details = mFaderDetails->frame();
    // Starts flat on the bottom edge of the track copy, with its top at the full height, so it
    // grows upwards from there.
    mFaderFill =
        std::make_unique<View>(juce::Rectangle<float>(0.0f, details.getHeight(), details.getWidth(), 0.0f));
    mFaderFill->setBackgroundColour(editorRed().withAlpha(fillAlpha));
    mFaderFill->setUserInteractionEnabled(false);
    mFaderDetails->addSubview(*mFaderFill);

    const auto size = editor.bounds();
    mTipLabel = std::make_unique<Label>(
        juce::Rectangle<float>(0.0f, size.getHeight() - tipHeight, size.getWidth(), tipHeight));
    mTipLabel->setBackgroundColour(juce::Colours::black);
    mTipLabel->setTextColour(editorRed());
    mTipLabel->setAlignment(platform::ui::TextAlignment::centre);
    mTipLabel->setFont(GlintOS::level2Font());
    mTipLabel->setText(tipText);
    mTipLabel->setAlpha(0.0f);
    editor.addSubview(*mTipLabel);

    // The button needs both the flag and a fader that belongs to a machine's controller.
    if (mSlider->machineViewController() != nullptr && hasSetGlobalButton())
    {
        using platform::ui::Button;
        mSetGloballyButton =
            std::make_unique<Button>(Button::Type::custom, juce::Rectangle<float>(16, 16, 200, 32));
        mSetGloballyButton->setTitle(setGloballyTitle);
        mSetGloballyButton->setFont(GlintOS::controlFont());
        mSetGloballyButton->setTitleColour(editorRed());
        mSetGloballyButton->setTitleColour(juce::Colours::black, Control::highlighted);
        mSetGloballyButton->setBackgroundImage(GlintOS::imageWithColor(editorRed(), { 1, 1 }, 1.0f),
                                               Control::highlighted);
        mSetGloballyButton->setCornerRadius(3.0f);
        mSetGloballyButton->setBorderColour(editorRed());
        mSetGloballyButton->setBorderWidth(1.0f);
        mSetGloballyButton->setClipsToBounds(true);
        mButtonAttachment = mSetGloballyButton->addTarget(
            [this](Control&, Control::Event) { setForSequence(); }, Control::touchUpInside);
        editor.addSubview(*mSetGloballyButton);
    }
}

void PrecisionFaderViewController::viewDidAppear(bool)
{
    // No track copy means that viewDidLoad found no slider and built nothing to animate.
    if (mFaderDetails == nullptr)
        return;
    const float width = view().bounds().getWidth();
    // The completions may come after the editor has closed.
    const WeakRef self(this);
    View::animate(
        appearStepSeconds,
        [this, width]
        {
            mTipLabel->setAlpha(1.0f);
            auto details = mFaderDetails->frame();
            mFaderDetails->setFrame(details.withX(0.0f).withWidth(width));
            mFaderFill->setFrame(mFaderFill->frame().withWidth(width));
        },
        [self](bool)
        {
            // Looked up again here instead of using a captured this, because the editor may be
            // gone when the first animation completes.
            auto* editor = static_cast<PrecisionFaderViewController*>(self.get());
            if (editor == nullptr)
                return;
            // The fill rises only in this second step, when the track copy already has its full
            // width, since moveDetailsWithFader takes the fill's width from it.
            View::animate(
                appearStepSeconds, 0.0, platform::ui::AnimationCurve::easeIn,
                [editor] { editor->moveDetailsWithFader(); },
                [self](bool)
                {
                    if (auto* shown = static_cast<PrecisionFaderViewController*>(self.get()))
                        shown->mValueLabel->setAlpha(1.0f);
                });
        });
}

void PrecisionFaderViewController::setValue(float newValue)
{
    // Kept so that moveDetailsWithFader can lay things out again later without being given a
    // value, as viewDidAppear does.
    mShownValue = newValue;
    if (mValueLabel != nullptr)
        mValueLabel->setText(juce::String(displayedNumber(newValue)));
    moveDetailsWithFader();
}

void PrecisionFaderViewController::moveDetailsWithFader()
{
    if (mSlider == nullptr)
        return;
    const float v = mShownValue;
    if (mFaderFill != nullptr && mFaderDetails != nullptr)
    {
        const auto details = mFaderDetails->bounds();
        // Rounded down to whole points and measured from the bottom: a 170-point track at 0.7
        // gives a fill 119 high or a point less, with its top at the remaining height.
        const float filled = std::floor(details.getHeight() * v);
        mFaderFill->setFrame({ 0.0f, details.getHeight() - filled, details.getWidth(), filled });
    }
    // The number follows the thumb's present frame, not mShownValue, so the two agree only once
    // the fader itself has taken the value.
    if (mValueLabel != nullptr)
        mValueLabel->setCenter(mSlider->convertRectTo(mSlider->getThumbImageFrame(), nullptr).getCentre());
}

// Uses mSlider without a null test, so both pans check it before calling. A false result means the
// caller must leave the value alone.
bool PrecisionFaderViewController::followPanState(GestureRecognizer& pan)
{
    switch (pan.state())
    {
    case GestureRecognizer::State::began:
        // Both pans share this anchor and mPanning. The anchor is where the next travel is
        // measured from, and the pans move it along after each change.
        mStartYPosition = pan.locationIn(&view()).y;
        mPanning = true;
        mSlider->sendActions(Control::touchDown);
        return true;
    case GestureRecognizer::State::ended:
        // The release goes out before this call's last movement, so one change may follow it.
        if (mPanning)
        {
            // Cleared along with the release, so that a later endPanning does not release the
            // fader a second time.
            mPanning = false;
            mSlider->sendActions(Control::touchUpInside);
        }
        return true;
    case GestureRecognizer::State::cancelled:
        // The system took the fingers away: the fader must not stay touched, and nothing more moves.
        releaseSlider();
        return false;
    default:
        return true;
    }
}

void PrecisionFaderViewController::releaseSlider()
{
    // After a normal end mPanning is already false, so only a pan still in progress is released
    // here.
    if (!mPanning || mSlider == nullptr)
        return;
    // Cleared before the events go out: if a listener closes the editor in response, the nested
    // call returns at the test above.
    mPanning = false;
    // Cancelled, then released: a panel takes only the gesture-end as letting go of the controller.
    mSlider->sendActions(Control::touchCancel);
    mSlider->sendActions(Control::touchDragExit);
}

void PrecisionFaderViewController::endPanning()
{
    releaseSlider();
}

void PrecisionFaderViewController::singlePan(GestureRecognizer& pan)
{
    if (mSlider == nullptr || !followPanState(pan))
        return;
    const float y = pan.locationIn(&view()).y;
    // Screen y grows downwards, so moving up gives a positive dy and raises the value.
    const float dy = mStartYPosition - y;
    // Exactly 10 points is still inside the dead zone. Once past it the whole distance counts: 20
    // points up adds 20 * 0.1 / 127, or about 0.0157, which is two controller numbers.
    if (std::abs(dy) > deadZone)
    {
        mSlider->setValue(static_cast<float>(mSlider->value() + dy * stepPerPoint));
        // Measuring restarts here, so the next change needs more than another 10 points and no
        // travel is counted twice.
        mStartYPosition = y;
    }
}

void PrecisionFaderViewController::doublePan(GestureRecognizer& pan)
{
    if (mSlider == nullptr || !followPanState(pan))
        return;
    const float y = pan.locationIn(&view()).y;
    // Direction does not matter here: more than 10 points up or down sets the same 0 dB value, and
    // smaller travel leaves the fader alone.
    if (std::abs(mStartYPosition - y) > deadZone)
    {
        mSlider->setValue(zeroDecibelValue);
        mStartYPosition = y;
    }
}

void PrecisionFaderViewController::setForSequence()
{
    if (mSlider != nullptr)
        mSlider->setCurrentValueForTable();
}

// The cast accepts every kind of Control, not just the one button. A touch with no view also casts
// to null and is let through.
bool PrecisionFaderViewController::ClosingTapDelegate::gestureShouldReceiveTouch(
    GestureRecognizer&, const platform::ui::Touch& touch)
{
    // A press on the set-globally button is the button's, not a tap to close.
    return dynamic_cast<Control*>(touch.view) == nullptr;
}

} // namespace orvane
