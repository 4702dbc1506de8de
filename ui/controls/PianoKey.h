#pragma once

#include "platform/ui/Button.h"

namespace orvane
{

/** One key of the on-screen keyboard: a clear button that takes no touches itself (the keyboard follows
    the fingers), shows its up picture normally and its pressed picture when selected, each stretched over
    the key, and its title (a note name in scale mode) along its bottom.

    A key whose note MIDI cannot carry is disabled: drawn under a dark veil and never played. */
class PianoKey : public platform::ui::Button
{
public:
    PianoKey();

    /** Where the title sits inside the content insets. */
    juce::Justification titleJustification() const { return justification; }
    void setTitleJustification(juce::Justification newJustification);

    /** The veil over a disabled key. */
    static inline const juce::Colour disabledVeil{ 0xa0000000 };

    void draw(juce::Graphics& g) override;

private:
    juce::Justification justification = juce::Justification::centredBottom;
};

} // namespace orvane
