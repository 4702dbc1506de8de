#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "ui/controls/TimeWheel.h"

#include <memory>
#include <vector>

namespace orvane
{

/** The after-the-fact quantize control: four grid buttons (1/2, 1/4, 1/8, 1/16), a shuffle on/off pair and
    an amount wheel of 10 to 100 percent. Its go button sends value-changed; whoever listens (a machine panel)
    reads quantium() and amount() and quantizes the loop with them. Main thread only. */
class Quantizer final : public platform::ui::Control
{
public:
    static constexpr int gridTags[] = { 2, 4, 8, 16 };
    static constexpr int startingGrid = 4;
    static constexpr float buttonWidth = 49.0f;
    static constexpr float buttonHeight = 44.0f;
    static constexpr float buttonX = 46.0f;
    static constexpr float buttonStep = 43.0f;
    /** The grid when no button is chosen, in ticks. */
    static constexpr float defaultQuantium = 240.0f;
    static constexpr float wheelMinimum = 1.0f;
    static constexpr float wheelMaximum = 10.0f;

    static constexpr float width = 300.0f;
    static constexpr float height = 180.0f;

    Quantizer();
    explicit Quantizer(juce::Rectangle<float> frame);
    ~Quantizer() override;

    /** The set-up a layout file would have done. */
    void awakeFromNib();

    void intervalPressed(platform::ui::Button& sender);
    void shuffleOnPressed();
    void shuffleOffPressed();
    void amountChanged();
    /** Sends value-changed: the listener quantizes with quantium() and amount(). */
    void quantize();

    /** 1920 / the chosen grid, in ticks. */
    float quantium() const;
    /** The wheel in tenths: 0.1 to 1.0. */
    float amount() const;

    platform::ui::View& interval() const { return *mInterval; }
    platform::ui::Button* gridButton(int tag) const;
    platform::ui::Button& shuffleOn() const { return *mShuffleOn; }
    platform::ui::Button& shuffleOff() const { return *mShuffleOff; }
    TimeWheel& amountWheel() const { return *mAmountWheel; }
    platform::ui::ImageView& percentage() const { return *mPercentage; }
    platform::ui::Button& goButton() const { return *mGoButton; }
    /** The picture the percentage shows. */
    const juce::String& percentageName() const { return mPercentageName; }

private:
    void build();

    platform::ui::View* mInterval = nullptr;
    platform::ui::Button* mShuffleOn = nullptr;
    platform::ui::Button* mShuffleOff = nullptr;
    TimeWheel* mAmountWheel = nullptr;
    platform::ui::ImageView* mPercentage = nullptr;
    platform::ui::Button* mGoButton = nullptr;
    juce::String mPercentageName;
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
};

} // namespace orvane
