#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class ToolkitTimer;
}

namespace orvane
{

class KeyboardTextField;

/** Told when a text entry goes away; may keep it with keyboardTextFieldShouldDismiss. */
struct KeyboardTextFieldDelegate
{
    virtual ~KeyboardTextFieldDelegate() = default;

    /** Asked before the entry ends by Done or a click outside; false keeps it up. */
    virtual bool keyboardTextFieldShouldDismiss(KeyboardTextField& entry)
    {
        (void)entry;
        return true;
    }
    /** Editing has ended; the bar is about to leave. */
    virtual void keyboardTextFieldWillDismiss(KeyboardTextField& entry) { (void)entry; }
    /** The bar has left. Read didConfirmInput and the text here; the entry may be destroyed here. */
    virtual void keyboardTextFieldDidFinishDismiss(KeyboardTextField& entry) { (void)entry; }
};

/** A one-line text entry bar that takes over the screen while it is used: shown at the bottom of its parent
    view with a clear full-screen button behind it, so that a click anywhere else ends the entry.

    On a tablet the bar rides on the on-screen keyboard; here editing stands in for the keyboard: showing
    begins editing, and the end of editing is the keyboard going away. Done (Return, or the Done button, both
    enabled only while there is text) ends it confirmed; a click outside the bar, Escape or the field losing
    the keyboard ends it unconfirmed. Either way the delegate is asked first (Done and the click outside only,
    as before), then hears will-dismiss at once and did-finish-dismiss once the bar has slid away
    (hideDuration on the toolkit clock).

    The typed text is filtered: a change holding any refused string is refused whole; with a character limit
    (-1: none) a change is refused when the text would grow past it, counted in UTF-16 units; deleting is
    always allowed. A subclass adding its own tests calls shouldChangeCharacters of this class first.

    Ownership: the caller owns the entry (and may destroy it in did-finish-dismiss); the parent view and the
    delegate are not owned. Message thread only. */
class KeyboardTextField : public platform::ui::View, public platform::ui::TextFieldDelegate
{
public:
    enum class State
    {
        hidden,
        shown,
        dismissing,
        dismissed
    };

    static constexpr float barHeight = 54.0f;
    static constexpr double hideDuration = 0.25;

    /** The entry built and set up. */
    static std::unique_ptr<KeyboardTextField> create();

    KeyboardTextField();
    ~KeyboardTextField() override;

    /** The height the entry takes along the bottom of its parent view; an entry with more rows answers more.
     */
    virtual float entryHeight() const { return barHeight; }

    /** Back to a fresh entry's settings: nothing refused, no limit, not confirmed. */
    void setup();

    /** Puts the bar and the dismiss button into the parent view and begins editing. Without a parent view
        set, the first subview of the window the entry is in is used (and remembered); with neither, nothing
        is shown. */
    void showWithKeyboard();
    /** Ends the entry, confirmed or not, unless the delegate objects; true when it ends. */
    bool dismissKeyboard(bool confirm);

    platform::ui::TextField& textField() { return *mTextField; }
    juce::String text() const { return mTextField->text(); }

    KeyboardTextFieldDelegate* delegate() const { return mDelegate; }
    void setDelegate(KeyboardTextFieldDelegate* newDelegate) { mDelegate = newDelegate; }

    /** The caller's own values, carried with the entry. */
    juce::NamedValueSet& userInfo() { return mUserInfo; }
    void setUserInfo(juce::NamedValueSet info) { mUserInfo = std::move(info); }

    /** Whether the last attempt to end the entry was Done. */
    bool didConfirmInput() const { return mDidConfirmInput; }

    int charLimit() const { return mCharLimit; }
    void setCharLimit(int limit) { mCharLimit = limit; }

    /** The refused strings; callers add to it. */
    juce::StringArray& ignoreCharacters() { return mIgnoreCharacters; }

    platform::ui::View* parentView() const { return mParentView.getComponent(); }
    void setParentView(platform::ui::View* view) { mParentView = view; }

    /** The window's whole area in the parent view's coordinates; empty without a window. */
    juce::Rectangle<float> fullScreenFrame() const;

    State state() const { return currentState; }
    /** The clear button behind the bar while the entry is up, else nullptr. */
    platform::ui::Button* dismissButton() const { return mDismissButton.get(); }
    platform::ui::Button& doneButton() { return *done; }
    platform::ui::Button& clearButton() { return *clear; }
    /** Done (the Return key and the Done button) works only while there is text. */
    bool isDoneEnabled() const { return mTextField->text().isNotEmpty(); }

    // Actions.
    void clearPressed();
    void dismissButtonPressed();

    // The field's delegate.
    bool shouldReturn(platform::ui::TextField& field) override;
    bool shouldEndEditing(platform::ui::TextField& field) override;
    void didEndEditing(platform::ui::TextField& field) override;
    bool shouldChangeCharacters(platform::ui::TextField& field, juce::Range<int> range,
                                const juce::String& replacement) override;

    /** Length in UTF-16 units, as the limit counts. */
    static int utf16Length(const juce::String& text);

    void layoutSubviews() override;
    void draw(juce::Graphics& g) override;

private:
    void keyboardWillHide();
    void keyboardDidHide();
    void updateDone();

    std::unique_ptr<platform::ui::TextField> mTextField;
    std::unique_ptr<platform::ui::Button> clear;
    std::unique_ptr<platform::ui::Button> done;
    std::unique_ptr<platform::ui::Button> mDismissButton;
    juce::Component::SafePointer<platform::ui::View> mParentView;
    KeyboardTextFieldDelegate* mDelegate = nullptr;
    juce::NamedValueSet mUserInfo;
    bool mDidConfirmInput = false;
    int mCharLimit = -1;
    juce::StringArray mIgnoreCharacters;

    std::vector<platform::ui::Control::TargetAttachment> taps;
    platform::ui::Control::TargetAttachment dismissTap;
    std::unique_ptr<platform::ui::ToolkitTimer> hideTimer;
    State currentState = State::hidden;
    bool resigning = false; // inside our own dismissal: the field's end of editing is already agreed
};

} // namespace orvane
