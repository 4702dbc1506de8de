#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace orvane
{

/** A two-button option stepper: "<" at the left end and ">" at the right end, square at the control's
    height, around a display its owner places (an image or a text view). It starts with no options; what the
    buttons step through is up to its owner. Message thread only. */
class OptionSelector : public platform::ui::Control
{
public:
    OptionSelector();
    explicit OptionSelector(juce::Rectangle<float> frame);

    juce::StringArray& options() { return mOptions; }
    platform::ui::Button& leftButton() { return mLeft; }
    platform::ui::Button& rightButton() { return mRight; }

    /** The display views, made by the owner (not owned here). */
    platform::ui::ImageView* imageDisplay() const { return mImageDisplay; }
    void setImageDisplay(platform::ui::ImageView* view) { mImageDisplay = view; }
    platform::ui::Label* textDisplay() const { return mTextDisplay; }
    void setTextDisplay(platform::ui::Label* view) { mTextDisplay = view; }

private:
    void setup();

    juce::StringArray mOptions;
    platform::ui::Button mLeft{ platform::ui::Button::Type::roundedRect };
    platform::ui::Button mRight{ platform::ui::Button::Type::roundedRect };
    platform::ui::ImageView* mImageDisplay = nullptr;
    platform::ui::Label* mTextDisplay = nullptr;
};

} // namespace orvane
