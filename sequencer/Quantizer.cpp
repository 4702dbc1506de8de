/*
 * Lays out a quantize panel in code and keeps its settings in the controls themselves: the
 * selected grid button, the shuffle pair and the wheel position. Pressing a grid button or turning
 * the wheel changes that state and the look; the go button then sends value-changed, and
 * quantium() and amount() work out their results from the controls at the moment they are called.
 * build() makes the fixed parts and awakeFromNib() adds the grid buttons, handlers and starting
 * values, so they must run in that order.
 */
#include "sequencer/Quantizer.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"

#include <cmath>

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::ImageLibrary;
using platform::ui::Style;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
// A quarter note is therefore 480 ticks and a sixteenth 120.
constexpr float wholeNoteTicks = 1920.0f;
} // namespace

Quantizer::Quantizer() : Quantizer(Rect(0, 0, width, height))
{
}

Quantizer::Quantizer(Rect frame) : Control(frame)
{
    // awakeFromNib uses the pointers that build sets. Each call adds another set of grid buttons
    // and handlers, so the constructor's call is meant to be the one call.
    build();
    awakeFromNib();
}

Quantizer::~Quantizer()
{
    // The handlers capture this and the buttons, so they are detached before parts destroys the
    // views.
    actions.clear();
}

void Quantizer::build()
{
    setBackgroundColour(Style::raised);
    // The height of 173 is exactly what the four grid buttons take: the last starts at 3 * 43 =
    // 129 and is 44 high.
    mInterval = &platform::ui::addOwnedSubview<View>(parts, *this, Rect(0, 4, 100, 173));
    mShuffleOn = &platform::ui::addOwnedSubview<Button>(parts, *this, Button::Type::roundedRect,
                                                        Rect(110, 10, 80, 32));
    mShuffleOn->setTitle("SHUFFLE");
    mShuffleOff = &platform::ui::addOwnedSubview<Button>(parts, *this, Button::Type::roundedRect,
                                                         Rect(196, 10, 90, 32));
    mShuffleOff->setTitle("STRAIGHT");
    for (auto* pair : { mShuffleOn, mShuffleOff })
    {
        pair->setFont(platform::ui::Fonts::boldSystem(Style::bodySize));
        pair->setTitleColour(Style::selection, Control::selected);
    }
    mAmountWheel = &platform::ui::addOwnedSubview<TimeWheel>(parts, *this, Rect(120, 54, 34, 110));
    mPercentage =
        &platform::ui::addOwnedSubview<platform::ui::ImageView>(parts, *this, Rect(166, 60, 80, 32));
    mGoButton = &platform::ui::addOwnedSubview<Button>(parts, *this, Button::Type::roundedRect,
                                                       Rect(166, 130, 120, 36));
    mGoButton->setTitle("QUANTIZE");
    mGoButton->setFont(platform::ui::Fonts::boldSystem(Style::controlSize));
    actions.push_back(
        mGoButton->addTarget([this](Control&, Control::Event) { quantize(); }, Control::touchUpInside));
}

void Quantizer::awakeFromNib()
{
    mInterval->setBackgroundColour(juce::Colours::transparentBlack);
    auto& pictures = ImageLibrary::shared();
    float y = 0.0f;
    for (const int tag : gridTags)
    {
        auto& button = platform::ui::addOwnedSubview<Button>(parts, *mInterval, Button::Type::custom,
                                                             Rect(buttonX, y, buttonWidth, buttonHeight));
        button.setTag(tag);
        // The tag is both the note division and part of the picture name: 8 gives
        // btn_quantize_8_off and btn_quantize_8_on. A new entry in gridTags needs both pictures.
        const juce::String name = "btn_quantize_" + juce::String(tag);
        button.setImage(pictures.image(name + "_off", ImageLibrary::controlPictureScale), Control::normal);
        button.setImage(pictures.image(name + "_on", ImageLibrary::controlPictureScale), Control::selected);
        button.setSelected(tag == startingGrid);
        actions.push_back(button.addTarget(
            [this, &button](Control&, Control::Event) { intervalPressed(button); }, Control::touchUpInside));
        y += buttonStep;
    }
    actions.push_back(mShuffleOn->addTarget([this](Control&, Control::Event) { shuffleOnPressed(); },
                                            Control::touchUpInside));
    actions.push_back(mShuffleOff->addTarget([this](Control&, Control::Event) { shuffleOffPressed(); },
                                             Control::touchUpInside));
    actions.push_back(mAmountWheel->addTarget([this](Control&, Control::Event) { amountChanged(); },
                                              Control::valueChanged));
    // The range comes before the value, so that the starting 10, meaning 100 percent, is set
    // against 1 to 10.
    mAmountWheel->setRange(wheelMinimum, wheelMaximum);
    mAmountWheel->setWheelValue(wheelMaximum);
    mShuffleOn->setSelected(true);
    // Called directly so that the first percentage picture does not depend on whether setting the
    // wheel reports a change.
    amountChanged();
}

Button* Quantizer::gridButton(int tag) const
{
    // Searches the live subviews, skipping any that are not buttons. A tag that no button has,
    // such as 3, gives nullptr, so callers must check.
    for (auto* child : mInterval->subviews())
        if (auto* button = dynamic_cast<Button*>(child); button != nullptr && button->tag() == tag)
            return button;
    return nullptr;
}

void Quantizer::intervalPressed(Button& sender)
{
    // Clearing the whole group before selecting the sender leaves one grid chosen, even when the
    // sender was chosen already.
    for (auto* child : mInterval->subviews())
        if (auto* button = dynamic_cast<Button*>(child))
            button->setSelected(false);
    sender.setSelected(true);
}

void Quantizer::shuffleOnPressed()
{
    // Both buttons are set on each press, so pressing the one already selected changes nothing.
    mShuffleOn->setSelected(true);
    mShuffleOff->setSelected(false);
}

void Quantizer::shuffleOffPressed()
{
    mShuffleOff->setSelected(true);
    mShuffleOn->setSelected(false);
}

void Quantizer::amountChanged()
{
    // Rounds to a whole wheel step first: 7.4 becomes 7 and shows percent_70. amount() rounds the
    // same way, so the picture and the value handed out agree.
    mPercentageName =
        "percent_" + juce::String(static_cast<int>(std::round(mAmountWheel->wheelValue())) * 10);
    mPercentage->setImage(ImageLibrary::shared().image(mPercentageName, ImageLibrary::controlPictureScale));
}

void Quantizer::quantize()
{
    sendActions(valueChanged);
}

float Quantizer::quantium() const
{
    // The first selected button decides: 1/8 gives 1920 / 8 = 240 ticks. Tags come from gridTags
    // and must not be zero, since they are the divisor.
    for (auto* child : mInterval->subviews())
        if (auto* button = dynamic_cast<Button*>(child); button != nullptr && button->isSelected())
            return wholeNoteTicks / static_cast<float>(button->tag());
    return defaultQuantium;
}

float Quantizer::amount() const
{
    // A wheel at 7.4 gives 7 * 0.1, about 0.7; positions between steps are never handed out.
    return std::round(mAmountWheel->wheelValue()) * 0.1f;
}

} // namespace orvane
