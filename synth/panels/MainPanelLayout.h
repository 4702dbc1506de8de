#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>

namespace orvane
{

/** The shared look of the main page and its pan editor: knob and caption sizes, section panels, captions,
    the seven-segment wave displays and the lit switches. */
namespace MainPanelLayout
{
/** Knobs show the dial pictures at this size. */
constexpr float knobSize = 64.0f;
constexpr float captionHeight = 14.0f;
constexpr float sectionTitleHeight = 18.0f;

/** A small capitals caption, centred. */
std::unique_ptr<platform::ui::Label> makeCaption(const juce::String& text, juce::Rectangle<float> frame);
/** Where a caption goes under a control. */
juce::Rectangle<float> captionFrameUnder(juce::Rectangle<float> control, float extraWidth = 16.0f);

/** A framed panel with its title in the top-left corner. */
class Section : public platform::ui::View
{
public:
    Section(const juce::String& title, juce::Rectangle<float> frame);
    platform::ui::Label& titleLabel() { return *title; }

private:
    std::unique_ptr<platform::ui::Label> title;
};

/** A dark display with a lit seven-segment number (the wave buttons). */
std::unique_ptr<platform::ui::Button> makeDisplayButton(juce::Rectangle<float> frame, const juce::Font& font);
/** A raised switch with a light that is lit while selected. */
std::unique_ptr<platform::ui::Button> makeSwitch(const juce::String& title, juce::Rectangle<float> frame);
/** A raised push button. */
std::unique_ptr<platform::ui::Button> makePushButton(const juce::String& title, juce::Rectangle<float> frame);
/** A raised button with a triangle pointing left or right (previous / next). */
std::unique_ptr<platform::ui::Button> makeStepButton(bool pointsRight, juce::Rectangle<float> frame);
} // namespace MainPanelLayout

} // namespace orvane
