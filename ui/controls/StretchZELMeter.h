#pragma once

#include "ui/controls/ZELMeter.h"

#include <memory>

namespace orvane
{

/** A meter of one bar that stretches with the value: it rises at once and falls in 0.4 s, on the toolkit
    clock, so short peaks stay readable.

    A horizontal bar falls to each lower value. A vertical one, at every reading not above what it shows,
    starts a fall to empty, so it decays between readings and each higher reading lifts it again; its peak
    marker rides just above the bar's top at every rise and stays while the bar falls. With a clip colour,
    the bar flashes in that colour from 0.95 up. Message thread only. */
class StretchZELMeter : public ZELMeter
{
public:
    static constexpr double fallDuration = 0.4;
    static constexpr double clipFlashDuration = 0.05;
    static constexpr float clipLevel = 0.95f;

    StretchZELMeter();
    explicit StretchZELMeter(juce::Rectangle<float> frame);
    ~StretchZELMeter() override;

    /** The bar is a picture; it stretches to maxStretch points at 1 (to the meter's length when 0 or less).
     */
    void setupWithImage(const juce::Image& image, float maxStretch);
    /** The bar is a plain view in the meter's background colour, empty, stretching to the meter's length. */
    void setup();
    /** setup, with a hidden peak marker of the given colour and height at the top of the meter. */
    void setupWithPeaks(juce::Colour colour, float peakHeight);
    /** setup, with a hidden one-point peak marker in the bar's colour and a clip flash of the given colour
        inside the bar. */
    void setupWithPeaksandClipColor(juce::Colour colour);

    void setValue(float newValue) override;

    platform::ui::View* meterOnView() const { return mMeterOnView.get(); }
    platform::ui::View* clipView() const { return mMeterClipView.get(); }
    platform::ui::View* peakView() const { return mMeterPeak.get(); }
    float maxStretch() const { return mMaxStretch; }
    void setMaxStretch(float length) { mMaxStretch = length; }

private:
    void addPeak(juce::Rectangle<float> frame, juce::Colour colour);

    std::unique_ptr<platform::ui::View> mMeterOnView;
    std::unique_ptr<platform::ui::View> mMeterClipView;
    std::unique_ptr<platform::ui::View> mMeterPeak;
    float mMaxStretch = 0.0f;
};

} // namespace orvane
