#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

#include <map>

namespace platform::ui
{

/** A control that shows a title, an image and a background image, each chosen by its state.

    Each can be set for any State combination. Looking one up for a state takes the exact combination when
    set, else the first set of disabled, highlighted and selected that the state holds (in that order), else
    normal. A disabled button without its own disabled look draws its normal one faded; a highlighted one
    without its own highlighted image darkens the image. The button is highlighted while a finger on it is
    inside (Control's tracking area).

    A custom button draws only what it is given over its background colour; a rounded-rect button draws a
    rounded raised panel of the Style behind its content. Titles without a colour of their own are in the
    Style's text colour (a rounded-rect button's in its accent until pressed), in the system font at
    Style::controlSize unless given a font. Message thread only. */
class Button : public Control
{
public:
    enum class Type
    {
        custom,
        roundedRect
    };

    /** Between the image and the title when both are shown. */
    static constexpr float imageTitleGap = 4.0f;

    explicit Button(Type type = Type::custom);
    Button(Type type, juce::Rectangle<float> frame);

    Type buttonType() const { return type; }

    // Looks by state ---------------------------------------------------------------------------------------
    void setTitle(const juce::String& title, unsigned forState = normal);
    void setTitleColour(juce::Colour colour, unsigned forState = normal);
    void setImage(const juce::Image& image, unsigned forState = normal);
    void setBackgroundImage(const juce::Image& image, unsigned forState = normal);
    /** A background image whose caps (in the image's pixels, drawn as points) keep their size: the corners
        stay as they are, the edges stretch along their side and the middle both ways, so one small picture
        makes a button of any size. */
    void setBackgroundImage(const juce::Image& image, unsigned forState, juce::BorderSize<int> capInsets);

    /** What the state shows, fallbacks included (empty or invalid when nothing applies). */
    juce::String titleForState(unsigned forState) const;
    juce::Colour titleColourForState(unsigned forState) const;
    juce::Image imageForState(unsigned forState) const;
    juce::Image backgroundImageForState(unsigned forState) const;
    /** The caps of the background image the state shows (none when it stretches whole). */
    juce::BorderSize<int> backgroundCapInsetsForState(unsigned forState) const;

    juce::String currentTitle() const { return titleForState(state()); }
    juce::Colour currentTitleColour() const { return titleColourForState(state()); }
    juce::Image currentImage() const { return imageForState(state()); }
    juce::Image currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Layout -----------------------------------------------------------------------------------------------
    const juce::Font& font() const { return titleFont; }
    void setFont(const juce::Font& newFont);

    /** Space kept clear around the image and title. */
    juce::BorderSize<float> contentInsets() const { return insets; }
    void setContentInsets(juce::BorderSize<float> newInsets);

    bool adjustsImageWhenHighlighted = true;
    bool adjustsImageWhenDisabled = true;

    /** Where the current image and title are drawn, in the bounds' coordinates (empty when not shown). */
    juce::Rectangle<float> imageRect() const;
    juce::Rectangle<float> titleRect() const;

    void draw(juce::Graphics& g) override;

private:
    template <typename Value> using ByState = std::map<unsigned, Value>;
    template <typename Value> static const Value* lookUp(const ByState<Value>& values, unsigned forState);
    void contentLayout(juce::Rectangle<float>& imageArea, juce::Rectangle<float>& titleArea) const;

    Type type;
    ByState<juce::String> titles;
    ByState<juce::Colour> titleColours;
    ByState<juce::Image> images;
    struct BackgroundImage
    {
        juce::Image image;
        juce::BorderSize<int> caps;
    };
    ByState<BackgroundImage> backgroundImages;
    juce::Font titleFont = Fonts::system(Style::controlSize);
    juce::BorderSize<float> insets;
};

} // namespace platform::ui
