/*
 * Shows a level as a bar stretched along the meter: from the left edge when horizontal, from the
 * bottom up when vertical. One of the setup methods must create the bar first; until then setValue
 * stores the value but has no bar to move. Rises are shown at once and falls are animated, so each
 * reading is compared with what is on screen, not with the frame last set. Optional peak and clip
 * views follow the same readings.
 */
#include "ui/controls/StretchZELMeter.h"

#include "platform/ui/ImageView.h"

namespace orvane
{

using platform::ui::ImageView;
using platform::ui::View;

namespace
{
/** Starts a move unless the view is already where it would go or on its way there: readings arrive many
    times a second, and a fall begun again at every one would never get going. Falls start at full speed
    and slow down as they land, as a meter's needle does. */
void moveTo(double duration, const std::function<void()>& change, bool alreadyThere)
{
    if (alreadyThere)
        return;
    View::animate(duration, 0.0, platform::ui::AnimationCurve::easeOut, change);
}
} // namespace

StretchZELMeter::StretchZELMeter() = default;

StretchZELMeter::StretchZELMeter(juce::Rectangle<float> frame) : ZELMeter(frame)
{
}

StretchZELMeter::~StretchZELMeter() = default;

void StretchZELMeter::setupWithImage(const juce::Image& image, float maxStretch)
{
    auto bar = std::make_unique<ImageView>(image);
    addSubview(*bar);
    mMeterOnView = std::move(bar);
    // A maxStretch of zero or less means the full meter: its width when horizontal, otherwise its
    // height.
    if (maxStretch > 0.0f)
        mMaxStretch = maxStretch;
    else
        mMaxStretch = isHorizontal() ? frame().getWidth() : frame().getHeight();
    setBackgroundColour(juce::Colours::transparentBlack);
}

void StretchZELMeter::setup()
{
    const auto f = frame();
    // The bar starts empty: no width at the left edge, or no height at the bottom edge.
    mMeterOnView = std::make_unique<View>(
        isHorizontal() ? juce::Rectangle<float>(0.0f, 0.0f, 0.0f, f.getHeight())
                       : juce::Rectangle<float>(0.0f, f.getHeight(), f.getWidth(), 0.0f));
    mMeterOnView->setUserInteractionEnabled(false);
    // The bar takes over the meter's own background colour, so that colour must be set before
    // setup and read here before it is cleared below.
    mMeterOnView->setBackgroundColour(backgroundColour());
    addSubview(*mMeterOnView);
    mMaxStretch = isHorizontal() ? f.getWidth() : f.getHeight();
    setBackgroundColour(juce::Colours::transparentBlack);
}

void StretchZELMeter::addPeak(juce::Rectangle<float> peakFrame, juce::Colour colour)
{
    mMeterPeak = std::make_unique<View>(peakFrame);
    mMeterPeak->setBackgroundColour(colour);
    mMeterPeak->setUserInteractionEnabled(false);
    addSubview(*mMeterPeak);
    // Hidden until the first reading above zero.
    mMeterPeak->setHidden(true);
}

void StretchZELMeter::setupWithPeaks(juce::Colour colour, float peakHeight)
{
    // Must come first: it creates the bar, and the peak is then added over it.
    setup();
    const auto b = bounds();
    addPeak({ b.getX(), b.getY(), b.getWidth(), peakHeight }, colour);
}

void StretchZELMeter::setupWithPeaksandClipColor(juce::Colour colour)
{
    setup();
    const auto b = bounds();
    // The peak takes its colour from the bar, since setup has already cleared the meter's own
    // background.
    addPeak({ b.getX(), b.getY(), b.getWidth(), 1.0f }, mMeterOnView->backgroundColour());
    mMeterClipView = std::make_unique<View>(b);
    mMeterClipView->setBackgroundColour(colour);
    mMeterClipView->setAlpha(0.0f);
    mMeterClipView->setUserInteractionEnabled(false);
    // The clip colour is as large as the whole meter but lies inside the bar, and clipping to the
    // bar's bounds shows it only over the lit part.
    mMeterOnView->addSubview(*mMeterClipView);
    mMeterOnView->setClipsToBounds(true);
}

void StretchZELMeter::setValue(float newValue)
{
    const float v = clampUnit(newValue);
    storeValue(v);

    if (mMeterClipView != nullptr)
    {
        auto* clip = mMeterClipView.get();
        const bool clipping = v >= clipLevel;
        // Alpha is only ever set to 0 or 1 here, so the exact comparison reliably tells whether
        // the move was already started.
        moveTo(
            clipping ? clipFlashDuration : fallDuration,
            [clip, clipping] { clip->setAlpha(clipping ? 1.0f : 0.0f); },
            clip->alpha() == (clipping ? 1.0f : 0.0f));
    }
    if (mMeterPeak != nullptr)
        mMeterPeak->setHidden(v == 0.0f);
    if (mMeterOnView == nullptr)
        return;

    auto* bar = mMeterOnView.get();
    const auto current = bar->frame();
    // With a stretch of 200, a value of 0.25 gives a length of 50.
    const float length = v * mMaxStretch;
    // What is on screen lags behind the frame set while the bar falls.
    const auto shown = bar->presentation().frame();
    if (isHorizontal())
    {
        const auto target = current.withWidth(length);
        // If the bar was falling and still shows 80, a target of 100 jumps up, while a target of
        // 50 lets it fall on.
        if (shown.getWidth() < target.getWidth())
        {
            bar->setFrame(shown); // stops the fall where it is
            bar->setFrame(target);
        }
        else
        {
            // A horizontal bar falls to the reading itself and rests there while the reading stays
            // the same.
            moveTo(
                fallDuration, [bar, target] { bar->setFrame(target); }, current == target);
        }
        return;
    }

    // Only the top moves: with the bottom at 200 and a length of 50, the top is at 150.
    const auto target = current.withTop(current.getBottom() - length);
    if (shown.getHeight() < target.getHeight())
    {
        bar->setFrame(shown);
        bar->setFrame(target);
        if (mMeterPeak != nullptr)
        {
            const auto peak = mMeterPeak->frame();
            // Leaves a gap of one point: for a bar top at 150 and a peak 1 high, the peak goes to
            // 148. It moves only on a rise, so it marks where the latest rise ended while the bar
            // falls away below it.
            mMeterPeak->setFrame(peak.withY(target.getY() - 1.0f - peak.getHeight()));
        }
    }
    else
    {
        const auto f = frame();
        // A vertical bar falls towards empty, not to the reading. With 80 shown and readings
        // steady at 50, it sinks until it shows less than 50, and the next reading lifts it back
        // to 50.
        const juce::Rectangle<float> empty{ 0.0f, f.getHeight(), f.getWidth(), 0.0f };
        moveTo(
            fallDuration, [bar, empty] { bar->setFrame(empty); }, current == empty);
    }
}

} // namespace orvane
