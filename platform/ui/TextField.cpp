#include "platform/ui/TextField.h"

namespace platform::ui
{

namespace
{

constexpr juce::juce_wchar secureCharacter = 0x2022; // a bullet

bool isUndoOrRedo(const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shiftCommand = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
    return key == juce::KeyPress('z', command, 0) || key == juce::KeyPress('z', shiftCommand, 0) ||
           key == juce::KeyPress('y', command, 0);
}

} // namespace

/** The editor inside the field: every change it is about to make goes through insertTextAtCaret (typing,
    deleting, cutting, pasting), so that is where the delegate is asked, before anything is removed. */
class TextField::Editor final : public juce::TextEditor
{
public:
    explicit Editor(TextField& field) : owner(field)
    {
        setMultiLine(false);
        setReturnKeyStartsNewLine(false);
        setScrollbarsShown(false);
        // The menu's undo and redo would bypass the delegate; a touch screen's field has no such menu either.
        setPopupMenuEnabled(false);
        setIndents(0, 0);
        setBorder({});
        for (auto id : { backgroundColourId, outlineColourId, focusedOutlineColourId, shadowColourId })
            setColour(id, juce::Colours::transparentBlack);
        // A caret blinks on its own timer even in a field nobody edits: it exists only while editing.
        setCaretVisible(false);
    }

    void insertTextAtCaret(const juce::String& textToInsert) override
    {
        // What a one-line editor would really insert, so the delegate judges what would land.
        const auto landing = textToInsert.replaceCharacters("\r\n", "  ");
        const auto range = getHighlightedRegion();
        if (range.isEmpty() && landing.isEmpty())
            return;
        if (!owner.allowChange(range, landing))
        {
            refusedDuringKey = true;
            return;
        }
        juce::TextEditor::insertTextAtCaret(landing);
        owner.textChangedByUser();
    }

    bool keyPressed(const juce::KeyPress& key) override
    {
        // Undo and redo replay earlier changes without asking the delegate again.
        if (isUndoOrRedo(key))
            return true;
        // Deleting keys select what they delete before asking; after a refusal that selection must go too, or
        // the next character typed would replace it.
        const auto selectionBefore = getHighlightedRegion();
        refusedDuringKey = false;
        const bool used = juce::TextEditor::keyPressed(key);
        if (refusedDuringKey)
            setHighlightedRegion(selectionBefore);
        refusedDuringKey = false;
        return used;
    }

    bool hitTest(int x, int y) override
    {
        // A mouse click lands here without passing the touch path's hit test: a field that takes no input
        // lets it fall through to the views, as a touch would.
        return owner.takesInput() && juce::TextEditor::hitTest(x, y);
    }

    void returnPressed() override { owner.returnPressed(); }
    void escapePressed() override { owner.resignFirstResponder(); }

    void focusGained(FocusChangeType cause) override
    {
        juce::TextEditor::focusGained(cause);
        owner.editorGainedFocus();
    }

    void focusLost(FocusChangeType cause) override
    {
        juce::TextEditor::focusLost(cause);
        owner.editorLostFocus();
    }

private:
    TextField& owner;
    bool refusedDuringKey = false;
};

TextField::TextField() = default;

TextField::Editor& TextField::makeEditor()
{
    if (textEditor != nullptr)
        return *textEditor;
    textEditor = std::make_unique<Editor>(*this);
    textEditor->setFont(fontValue);
    textEditor->setColour(juce::TextEditor::textColourId, colour);
    textEditor->setJustification(justificationFor(align));
    textEditor->setPasswordCharacter(secure ? secureCharacter : 0);
    textEditor->setBounds(getLocalBounds().toFloat().reduced(textInset, 0.0f).getSmallestIntegerContainer());
    textEditor->setWantsKeyboardFocus(takesInput());
    addAndMakeVisible(*textEditor);
    return *textEditor;
}

TextField::TextField(juce::Rectangle<float> initialFrame) : TextField()
{
    setFrame(initialFrame);
}

TextField::~TextField()
{
    // No delegate calls while being torn down.
    delegateObject = nullptr;
    onTextChanged = nullptr;
    editing = false;
    textEditor.reset();
}

juce::TextEditor& TextField::editor()
{
    return makeEditor();
}

juce::String TextField::text() const
{
    return textEditor != nullptr ? textEditor->getText() : juce::String();
}

void TextField::setText(const juce::String& newText)
{
    if (textEditor == nullptr && newText.isEmpty())
        return;
    makeEditor().setText(newText.replaceCharacters("\r\n", "  "), false);
    setNeedsDisplay();
}

void TextField::setPlaceholder(const juce::String& newPlaceholder)
{
    placeholderText = newPlaceholder;
    setNeedsDisplay();
}

void TextField::setPlaceholderColour(juce::Colour newColour)
{
    placeholderTint = newColour;
    setNeedsDisplay();
}

bool TextField::isShowingPlaceholder() const
{
    return !editing && placeholderText.isNotEmpty() && (textEditor == nullptr || textEditor->isEmpty());
}

void TextField::setFont(const juce::Font& newFont)
{
    fontValue = newFont;
    if (textEditor != nullptr)
        textEditor->applyFontToAllText(newFont);
    setNeedsDisplay();
}

void TextField::setTextColour(juce::Colour newColour)
{
    colour = newColour;
    if (textEditor == nullptr)
        return;
    textEditor->setColour(juce::TextEditor::textColourId, newColour);
    textEditor->applyColourToAllText(newColour);
}

void TextField::setAlignment(TextAlignment newAlignment)
{
    align = newAlignment;
    if (textEditor != nullptr)
        textEditor->setJustification(justificationFor(newAlignment));
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool shouldHide)
{
    secure = shouldHide;
    if (textEditor != nullptr)
        textEditor->setPasswordCharacter(shouldHide ? secureCharacter : 0);
}

bool TextField::takesInput() const
{
    return isEnabled() && receivesInput();
}

bool TextField::becomeFirstResponder()
{
    if (editing)
        return true;
    if (!takesInput())
        return false;
    if (delegateObject != nullptr && !delegateObject->shouldBeginEditing(*this))
        return false;
    // Set first: taking the keyboard focus below calls back into editorGainedFocus.
    editing = true;
    auto& entry = makeEditor();
    entry.setCaretVisible(true);
    if (entry.isShowing())
        entry.grabKeyboardFocus();
    setNeedsDisplay();
    juce::Component::SafePointer<TextField> alive(this);
    if (delegateObject != nullptr)
        delegateObject->didBeginEditing(*this);
    if (alive != nullptr && editing)
        sendActions(editingDidBegin);
    return alive != nullptr && editing;
}

bool TextField::resignFirstResponder()
{
    if (!editing)
        return true;
    if (delegateObject != nullptr && !delegateObject->shouldEndEditing(*this))
        return false;
    endEditing();
    return !editing;
}

void TextField::endEditing()
{
    editing = false;
    textEditor->setCaretVisible(false);
    // Set first: giving the focus away calls back into editorLostFocus.
    if (textEditor->hasKeyboardFocus(true))
        textEditor->giveAwayKeyboardFocus();
    setNeedsDisplay();
    juce::Component::SafePointer<TextField> alive(this);
    if (delegateObject != nullptr)
        delegateObject->didEndEditing(*this);
    if (alive != nullptr)
        sendActions(editingDidEnd);
}

bool TextField::allowChange(juce::Range<int> range, const juce::String& replacement)
{
    if (!takesInput())
        return false;
    return delegateObject == nullptr || delegateObject->shouldChangeCharacters(*this, range, replacement);
}

void TextField::textChangedByUser()
{
    setNeedsDisplay();
    juce::Component::SafePointer<TextField> alive(this);
    sendActions(editingChanged);
    if (alive != nullptr && onTextChanged)
        onTextChanged(*this);
}

void TextField::returnPressed()
{
    if (delegateObject != nullptr && !delegateObject->shouldReturn(*this))
        return;
    if (!editing)
        return;
    if (delegateObject != nullptr && !delegateObject->shouldEndEditing(*this))
        return;
    // Asked first, so that the on-exit event only goes out for a Return that really ends editing.
    juce::Component::SafePointer<TextField> alive(this);
    sendActions(editingDidEndOnExit);
    if (alive != nullptr && editing)
        endEditing();
}

void TextField::editorGainedFocus()
{
    if (editing)
        return;
    if (!becomeFirstResponder())
        textEditor->giveAwayKeyboardFocus();
}

void TextField::editorLostFocus()
{
    // Another component took the keyboard: the field has no say in that.
    if (editing)
        endEditing();
}

void TextField::touchesEnded(const TouchSet& touches)
{
    juce::Component::SafePointer<TextField> alive(this);
    Control::touchesEnded(touches);
    if (alive == nullptr)
        return;
    for (const auto* touch : touches)
        if (pointInside(convertPointFrom(touch->location, nullptr)))
        {
            becomeFirstResponder();
            return;
        }
}

void TextField::inputStateChanged()
{
    // Focus traversal passes over an editor that does not want the keyboard.
    if (textEditor != nullptr)
        textEditor->setWantsKeyboardFocus(takesInput());
}

void TextField::layoutSubviews()
{
    if (textEditor == nullptr)
        return;
    const auto area = getLocalBounds().toFloat().reduced(textInset, 0.0f);
    textEditor->setBounds(area.getSmallestIntegerContainer());
}

void TextField::draw(juce::Graphics& g)
{
    if (!isShowingPlaceholder())
        return;
    g.setFont(fontValue);
    g.setColour(placeholderTint);
    g.drawText(placeholderText, bounds().reduced(textInset, 0.0f), justificationFor(align), true);
}

} // namespace platform::ui
