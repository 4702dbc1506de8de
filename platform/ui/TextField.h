#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

#include <functional>
#include <memory>

namespace platform::ui
{

class TextField;

/** Asked and told about a text field's editing; every function is optional. */
struct TextFieldDelegate
{
    virtual ~TextFieldDelegate() = default;

    virtual bool shouldBeginEditing(TextField&) { return true; }
    virtual void didBeginEditing(TextField&) {}
    /** Asked before a typed, pasted or deleted change: the characters in range (of the current text) are to
        become replacement. Returning false leaves the text as it was. */
    virtual bool shouldChangeCharacters(TextField&, juce::Range<int> /*range*/,
                                        const juce::String& /*replacement*/)
    {
        return true;
    }
    /** Asked when the return key is pressed; true lets the field end editing. */
    virtual bool shouldReturn(TextField&) { return true; }
    virtual bool shouldEndEditing(TextField&) { return true; }
    virtual void didEndEditing(TextField&) {}
};

/** One line of editable text on a juce::TextEditor inside the view, with a placeholder, secure entry and a
    delegate that may refuse each change.

    The editor is made when the field is first edited, filled or asked for it: every editor watches the
    whole desktop's mouse, which keeps the toolkit polling the pointer ten times a second, so an empty field
    nobody has touched (a search bar in a closed popover) does without one.

    Editing is this field's own state (begin with becomeFirstResponder, end with resignFirstResponder, the
    return or escape key, or the editor losing focus), so it can be driven and read without a window. Text set
    by code does not ask the delegate.

    As a control it sends editingDidBegin when editing begins and editingDidEnd when it ends, each after the
    delegate's didBegin / didEnd, and editingChanged after each change the delegate let through (its targets
    must not destroy the field: the editor is still handling the key). A Return that ends editing sends
    editingDidEndOnExit once the delegate agreed, before editing ends and so before editingDidEnd, the order
    of the tablet toolkits; a Return refused by shouldReturn or shouldEndEditing sends neither. A tap on it
    sends the touch events; a disabled field does not begin editing. A field whose interaction is off (its own
    or an ancestor's) or that is disabled takes no input however it is reached: a mouse click passes through
    its editor, focus traversal passes over it, it does not begin editing and its editor takes no text.
    Message thread only. */
class TextField : public Control
{
public:
    TextField();
    explicit TextField(juce::Rectangle<float> frame);
    ~TextField() override;

    juce::String text() const;
    void setText(const juce::String& newText);

    /** Drawn in place of the text while it is empty and the field is not being edited. */
    const juce::String& placeholder() const { return placeholderText; }
    void setPlaceholder(const juce::String& newPlaceholder);
    juce::Colour placeholderColour() const { return placeholderTint; }
    void setPlaceholderColour(juce::Colour newColour);
    bool isShowingPlaceholder() const;

    const juce::Font& font() const { return fontValue; }
    void setFont(const juce::Font& newFont);

    juce::Colour textColour() const { return colour; }
    void setTextColour(juce::Colour newColour);

    TextAlignment alignment() const { return align; }
    void setAlignment(TextAlignment newAlignment);

    /** Shows every character as a dot; the text itself is unchanged. */
    bool isSecureTextEntry() const { return secure; }
    void setSecureTextEntry(bool shouldHide);

    /** Not owned; the delegate must outlive the field or be cleared first. */
    TextFieldDelegate* delegate() const { return delegateObject; }
    void setDelegate(TextFieldDelegate* newDelegate) { delegateObject = newDelegate; }

    /** Called after each change the user made (not after setText). */
    std::function<void(TextField&)> onTextChanged;

    bool isEditing() const { return editing; }
    /** Enabled, with interaction on here and in every superview: clicks and focus may reach the editor. */
    bool takesInput() const;
    /** Begins editing if the field takes input and the delegate allows; true when editing afterwards. */
    bool becomeFirstResponder();
    /** Ends editing if the delegate allows; true when no longer editing afterwards. */
    bool resignFirstResponder();

    /** The editor inside (made now if the field had none): key presses and typed text reach it as they do
        from the keyboard. */
    juce::TextEditor& editor();

    /** Space between the view's edges and the text. */
    static constexpr float textInset = 4.0f;

    /** A tap that lifts inside the field begins editing. */
    void touchesEnded(const TouchSet& touches) override;

    void inputStateChanged() override;
    void layoutSubviews() override;
    void draw(juce::Graphics& g) override;

private:
    class Editor;
    friend class Editor;

    /** From the editor: true lets the change go ahead. */
    bool allowChange(juce::Range<int> range, const juce::String& replacement);
    void textChangedByUser();
    void returnPressed();
    void editorGainedFocus();
    void editorLostFocus();
    void endEditing();
    /** The editor, made with the field's looks and placed when there was none. */
    Editor& makeEditor();

    std::unique_ptr<Editor> textEditor;
    TextFieldDelegate* delegateObject = nullptr;
    juce::String placeholderText;
    juce::Colour placeholderTint = Style::dimText;
    juce::Font fontValue = Fonts::system(Style::textSize);
    juce::Colour colour = Style::text;
    TextAlignment align = TextAlignment::left;
    bool secure = false;
    bool editing = false;
};

} // namespace platform::ui
