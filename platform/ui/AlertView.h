#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{

/** A question put to the user inside the window: a dimmed overlay over the whole window with a centred box
    of title, message, an optional text entry and buttons.

    While it shows it is the frontmost subview of the window root and takes every touch that lands on the
    window, so nothing beneath can be touched (recognisers of the window root itself still see them). A
    button tap, Return (the default, last, button), Escape (the cancel button, when there is one) or
    dismissWithButton closes it: the overlay leaves the window first, then onDismiss hears the button index
    and the entered text. onDismiss may destroy the alert.

    Whoever shows it owns it (and may show it again later). Two buttons sit side by side; one, or more than
    two, are stacked. Message thread only. */
class AlertView : public View
{
public:
    enum class Style
    {
        plain,
        plainTextInput,
        secureTextInput
    };

    using DismissAction = std::function<void(int buttonIndex, const juce::String& enteredText)>;

    static constexpr float boxWidth = 270.0f;
    static constexpr float padding = 16.0f;
    static constexpr float buttonHeight = 44.0f;
    static constexpr float entryHeight = 28.0f;

    AlertView(const juce::String& title, const juce::String& message, const juce::StringArray& buttonTitles,
              int cancelButtonIndex = -1);
    ~AlertView() override;

    const juce::String& title() const { return titleText; }
    const juce::String& message() const { return messageText; }

    int numberOfButtons() const { return static_cast<int>(buttons.size()); }
    Button& button(int index) const { return *buttons.at(static_cast<size_t>(index)); }
    /** -1 when there is none. */
    int cancelButtonIndex() const { return cancelIndex; }
    /** The last button; -1 when there are none. */
    int defaultButtonIndex() const { return numberOfButtons() - 1; }

    Style style() const { return entryStyle; }
    void setStyle(Style newStyle);
    /** The entry of the text styles; nullptr for plain. */
    juce::TextEditor* textEntry() const { return entry.get(); }
    juce::String text() const;
    void setText(const juce::String& newText);

    DismissAction onDismiss;

    /** Shows it over the window of a view (or over the view's root when it has no window). */
    void show(View& over);
    bool isOpen() const { return open; }
    /** Closes it as if the button had been tapped. Does nothing when it is not open. */
    void dismissWithButton(int buttonIndex);

    /** The box, in the overlay's (the window's) coordinates. */
    juce::Rectangle<float> boxFrame() const { return box; }

    void layoutSubviews() override;
    void draw(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    /** Escape that reached the window without the focus in the alert: the same as Escape in it, and
        nothing behind the alert closes. */
    bool closeOnEscape() override { return keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }

    // The overlay keeps every touch from what lies beneath.
    void touchesBegan(const TouchSet&) override {}
    void touchesMoved(const TouchSet&) override {}
    void touchesEnded(const TouchSet&) override {}
    void touchesCancelled(const TouchSet&) override {}

private:
    float textHeight(const juce::String& text, const juce::Font& font, float width) const;

    juce::String titleText;
    juce::String messageText;
    int cancelIndex = -1;
    Style entryStyle = Style::plain;
    std::vector<std::unique_ptr<Button>> buttons;
    std::vector<Control::TargetAttachment> buttonTaps;
    std::unique_ptr<juce::TextEditor> entry;
    juce::Rectangle<float> box;
    juce::Rectangle<float> titleArea;
    juce::Rectangle<float> messageArea;
    bool open = false;
};

} // namespace platform::ui
