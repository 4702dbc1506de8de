/*
 * Runs a drum pad made of a drawn rubber base, a lit picture over it and a name label. Touches go
 * to the delegate and leave the pad's own state alone; the owner answers with setPressed or
 * setSelected, which end in layoutSubviews, where the lit picture is shown or hidden. Both
 * constructors run setup, which adds the subviews and records the bounds before the first layout.
 */
#include "ui/controls/TriggerPad.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitClock.h"

namespace orvane
{

using platform::ui::Fonts;
using platform::ui::ImageLibrary;
using platform::ui::Style;
using platform::ui::ToolkitClock;
using platform::ui::TouchSet;

TriggerPad::TriggerPad()
{
    setup();
}

TriggerPad::TriggerPad(juce::Rectangle<float> frame) : Control(frame)
{
    setup();
}

void TriggerPad::setup()
{
    setBackgroundColour(juce::Colours::transparentBlack);
    pressImage.setImage(ImageLibrary::shared().image("zel-pad-lit.png", ImageLibrary::controlPictureScale));
    pressImage.setContentMode(platform::ui::ContentMode::scaleToFill);
    pressImage.setFrame(bounds());
    // Neither the picture nor the label takes touches, so a finger on them reaches the pad's own
    // handlers.
    pressImage.setUserInteractionEnabled(false);
    addSubview(pressImage);

    nameLabel.setFrame(bounds());
    nameLabel.setNumberOfLines(0);
    nameLabel.setAlignment(platform::ui::TextAlignment::left);
    nameLabel.setFont(Fonts::system(12.0f));
    nameLabel.setTextColour(nameColour);
    nameLabel.setUserInteractionEnabled(false);
    addSubview(nameLabel);

    // Recorded before the first layout, so a pad built with a size skips the first-size step in
    // layoutSubviews.
    lastBounds = bounds();
    setPressed(false);
    setFocused(false);
}

void TriggerPad::setFocused(bool shouldBeFocused)
{
    focused = shouldBeFocused;
    layoutSubviews();
}

void TriggerPad::setPressed(bool shouldBePressed)
{
    // Letting go keeps the old time; pressing a pad that is already pressed stamps it again.
    if (shouldBePressed)
        pressedAt = ToolkitClock::get().now();
    pressed = shouldBePressed;
    layoutSubviews();
}

void TriggerPad::setSelected(bool shouldBeSelected)
{
    Control::setSelected(shouldBeSelected);
    setPressed(shouldBeSelected);
}

void TriggerPad::layoutSubviews()
{
    // A pad laid out before it had a size takes its first real size whole.
    if (lastBounds.isEmpty() && !bounds().isEmpty())
    {
        pressImage.setFrame(bounds());
        nameLabel.setFrame(bounds());
    }
    lastBounds = bounds();

    // The lit picture keeps whatever margins it was given.
    const auto f = pressImage.frame();
    // The picture's origin serves as the margin on both sides: at (4, 4) on a 100 x 100 pad it
    // becomes 92 x 92, still at (4, 4), so repeated layouts don't shrink it further.
    pressImage.setFrame(bounds().reduced(f.getX(), f.getY()));
    pressImage.setHidden(!pressed);
    setNeedsDisplay();
}

void TriggerPad::setSampleName(const juce::String& name, float margin)
{
    if (name == " ")
        return;
    bringSubviewToFront(nameLabel);
    nameLabel.setText(name);
    if (nameLabel.frame().getHeight() <= 0.0f)
        nameLabel.setBounds({ 0.0f, 0.0f, defaultLabelWidth, defaultLabelHeight });
    const auto b = bounds();
    nameLabel.setFrame({ margin, margin, b.getWidth() - 2.0f * margin, nameLabel.frame().getHeight() });
    // Lifts the line limit a longer name may have left, so the height measured next is that of the
    // whole text.
    nameLabel.setNumberOfLines(0);
    nameLabel.sizeToFit();
    if (nameLabel.frame().getHeight() > b.getHeight() - 2.0f * margin)
    {
        // Too long for the pad: as many lines as fit, the last cut short.
        const auto area = b.reduced(margin);
        nameLabel.setFrame(area);
        const auto lineHeight = nameLabel.font().getHeight();
        // An area 60 points high with 14-point lines gives 4 lines. The floor of 1 matters because
        // 0 would lift the limit.
        nameLabel.setNumberOfLines(std::max(1, static_cast<int>(area.getHeight() / lineHeight)));
    }
}

void TriggerPad::touchesBegan(const TouchSet& touches)
{
    if (delegateValue != nullptr)
        delegateValue->triggerDown(*this, touches);
}

void TriggerPad::touchesMoved(const TouchSet&)
{
}

void TriggerPad::touchesEnded(const TouchSet& touches)
{
    if (delegateValue != nullptr)
        delegateValue->triggerUp(*this, touches);
}

// A cancelled touch counts as a lift, so each finger's triggerDown still gets its triggerUp.
void TriggerPad::touchesCancelled(const TouchSet& touches)
{
    if (delegateValue != nullptr)
        delegateValue->triggerUp(*this, touches);
}

void TriggerPad::draw(juce::Graphics& g)
{
    // The unlit pad under the lit picture: pale rubber, so the dark name on it reads.
    const auto area = bounds().reduced(1.5f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(area.translated(0.0f, 1.5f), Style::mediumRadius);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xffbcc5cd), area.getY(),
                                                     juce::Colour(0xff949ea8), area.getBottom()));
    g.fillRoundedRectangle(area, Style::mediumRadius);
    g.setColour(Style::border.darker(0.2f));
    g.drawRoundedRectangle(area, Style::mediumRadius, Style::borderWidth);
}

} // namespace orvane
