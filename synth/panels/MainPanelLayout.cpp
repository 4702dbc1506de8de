/*
 * Builds the styled labels, buttons and section panels that the main page and its pan editor
 * share. Each factory returns a finished control that the caller owns and has to place in a view;
 * no state is kept between calls. The lights and triangles are drawn here into small transparent
 * images, which the buttons then carry.
 */
#include "synth/panels/MainPanelLayout.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

namespace orvane::MainPanelLayout
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::Style;

namespace
{
constexpr float lightSize = 8.0f;

juce::Image lightImage(bool lit)
{
    // Drawn at twice the size so the light stays round on a scaled window.
    juce::Image image(juce::Image::ARGB, int(lightSize * 2), int(lightSize * 2), true);
    juce::Graphics g(image);
    const auto area = juce::Rectangle<float>(0.0f, 0.0f, lightSize * 2, lightSize * 2).reduced(1.0f);
    // The image is 16 pixels square and area 14. Lit, a faint 14 pixel halo surrounds an 8 pixel
    // core; unlit, a 10 pixel bezel surrounds a 6 pixel lamp. Both images have the same size, so
    // switching state does not shift the title.
    if (lit)
    {
        g.setColour(Style::ledGreen.withAlpha(0.35f));
        g.fillEllipse(area);
        g.setColour(Style::ledGreen);
        g.fillEllipse(area.reduced(3.0f));
    }
    else
    {
        g.setColour(Style::ledBezel);
        g.fillEllipse(area.reduced(2.0f));
        g.setColour(Style::ledOff);
        g.fillEllipse(area.reduced(4.0f));
    }
    return image;
}

juce::Image triangleImage(bool pointsRight)
{
    constexpr int size = 24;
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    juce::Path triangle;
    // The two shapes mirror each other about x = 12, the middle of the 24 pixel image: 7 becomes
    // 17 and 19 becomes 5.
    if (pointsRight)
        triangle.addTriangle(7.0f, 4.0f, 7.0f, 20.0f, 19.0f, 12.0f);
    else
        triangle.addTriangle(17.0f, 4.0f, 17.0f, 20.0f, 5.0f, 12.0f);
    g.setColour(Style::text);
    g.fillPath(triangle);
    return image;
}
} // namespace

std::unique_ptr<platform::ui::Label> makeCaption(const juce::String& text, juce::Rectangle<float> frame)
{
    auto label = std::make_unique<platform::ui::Label>(frame);
    label->setText(text.toUpperCase());
    label->setFont(Fonts::boldSystem(Style::captionSize));
    label->setTextColour(Style::dimText);
    label->setAlignment(platform::ui::TextAlignment::centre);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.7f);
    label->setUserInteractionEnabled(false);
    return label;
}

juce::Rectangle<float> captionFrameUnder(juce::Rectangle<float> control, float extraWidth)
{
    // The extra width is split evenly, which keeps the caption centred under its control: a 64
    // point knob at x = 100 with 16 extra gets a caption from 92 to 172.
    return { control.getX() - extraWidth / 2.0f, control.getBottom(), control.getWidth() + extraWidth,
             captionHeight };
}

Section::Section(const juce::String& titleText, juce::Rectangle<float> frame) : View(frame)
{
    setBackgroundColour(Style::panel);
    setCornerRadius(Style::mediumRadius);
    setBorderWidth(Style::borderWidth);
    setBorderColour(Style::border);

    title = makeCaption(titleText, { 10.0f, 4.0f, frame.getWidth() - 20.0f, sectionTitleHeight - 4.0f });
    // These calls override the centring, colour and font that makeCaption has set; its capitals
    // and its shrinking to fit stay in force.
    title->setAlignment(platform::ui::TextAlignment::left);
    title->setTextColour(Style::accent);
    title->setFont(Fonts::boldSystem(Style::bodySize));
    // The view gets a reference, while the section's own pointer keeps the label alive.
    addSubview(*title);
}

std::unique_ptr<Button> makeDisplayButton(juce::Rectangle<float> frame, const juce::Font& font)
{
    auto button = std::make_unique<Button>(Button::Type::custom, frame);
    button->setBackgroundColour(Style::ledBezel);
    button->setCornerRadius(Style::smallRadius);
    button->setBorderWidth(Style::borderWidth);
    button->setBorderColour(Style::border);
    button->setFont(font);
    button->setTitleColour(Style::accent);
    button->setTitleColour(Style::selectedText, Control::highlighted);
    return button;
}

std::unique_ptr<Button> makeSwitch(const juce::String& title, juce::Rectangle<float> frame)
{
    auto button = std::make_unique<Button>(Button::Type::roundedRect, frame);
    button->setTitle(title.toUpperCase());
    button->setFont(Fonts::boldSystem(Style::captionSize));
    button->setTitleColour(Style::dimText);
    button->setTitleColour(Style::text, Control::selected);
    // One picture for each state, so selecting the button is enough to light it and no caller has
    // to swap images.
    button->setImage(lightImage(false));
    button->setImage(lightImage(true), Control::selected);
    return button;
}

std::unique_ptr<Button> makePushButton(const juce::String& title, juce::Rectangle<float> frame)
{
    auto button = std::make_unique<Button>(Button::Type::roundedRect, frame);
    button->setTitle(title.toUpperCase());
    button->setFont(Fonts::boldSystem(Style::captionSize));
    button->setTitleColour(Style::text);
    return button;
}

std::unique_ptr<Button> makeStepButton(bool pointsRight, juce::Rectangle<float> frame)
{
    auto button = std::make_unique<Button>(Button::Type::roundedRect, frame);
    button->setImage(triangleImage(pointsRight));
    // Insets run top, left, bottom, right: 8 points above and below, 4 at the sides, which keeps
    // the triangle small inside the button.
    button->setContentInsets(juce::BorderSize<float>(8.0f, 4.0f, 8.0f, 4.0f));
    return button;
}

} // namespace orvane::MainPanelLayout
