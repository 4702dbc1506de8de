#pragma once

#include "platform/ui/AlertView.h"

namespace orvane
{

/** An alert that asks for a line of text: the message above a text entry, a cancel button (when given a
    title) and an OK button. The entry takes the keyboard when shown; onDismiss hears the button and the
    text. Nothing in the system makes one yet. Message thread only. */
class AlertPrompt : public platform::ui::AlertView
{
public:
    /** An empty cancel title gives no cancel button. */
    AlertPrompt(const juce::String& title, const juce::String& message, const juce::String& cancelButtonTitle,
                const juce::String& okButtonTitle);

    juce::String enteredText() const { return text(); }
    juce::TextEditor* textField() const { return textEntry(); }

    /** The OK button's index (the default button, chosen by Return). */
    int okButtonIndex() const { return defaultButtonIndex(); }
};

} // namespace orvane
