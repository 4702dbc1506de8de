/*
 * Runs a one-line text entry from showing to removal as a small state machine. showWithKeyboard
 * puts a full-screen button and the bar into the parent and starts editing; each way out ends the
 * field's editing, and didEndEditing then starts the slide away. A timer as long as the slide
 * calls keyboardDidHide, which takes the views down and tells the delegate last. The resigning
 * flag separates an end asked for through dismissKeyboard, already agreed with the delegate, from
 * one the field starts itself.
 */
#include "ui/controls/KeyboardTextField.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitTimer.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::Style;
using platform::ui::TextField;
using platform::ui::ToolkitTimer;
using platform::ui::View;

namespace
{
constexpr float margin = 12.0f;
constexpr float gap = 8.0f;
constexpr float buttonWidth = 76.0f;
constexpr float controlHeight = 34.0f;
} // namespace

std::unique_ptr<KeyboardTextField> KeyboardTextField::create()
{
    auto entry = std::make_unique<KeyboardTextField>();
    entry->setup();
    return entry;
}

KeyboardTextField::KeyboardTextField()
    : mTextField(std::make_unique<TextField>()), clear(std::make_unique<Button>(Button::Type::roundedRect)),
      done(std::make_unique<Button>(Button::Type::roundedRect))
{
    setBackgroundColour(Style::panel);
    mTextField->setBackgroundColour(Style::background);
    mTextField->setCornerRadius(Style::smallRadius);
    mTextField->setBorderWidth(Style::borderWidth);
    mTextField->setBorderColour(Style::border);
    mTextField->setFont(Fonts::system(Style::textSize));
    mTextField->onTextChanged = [this](TextField&) { updateDone(); };

    clear->setTitle("Clear");
    done->setTitle("Done");
    taps.push_back(
        clear->addTarget([this](Control&, Control::Event) { clearPressed(); }, Control::touchUpInside));
    taps.push_back(
        done->addTarget([this](Control&, Control::Event) { dismissKeyboard(true); }, Control::touchUpInside));

    addSubview(*mTextField);
    addSubview(*clear);
    addSubview(*done);
    setFrame({ 0.0f, 0.0f, 1024.0f, barHeight });
    setup();
}

KeyboardTextField::~KeyboardTextField()
{
    // The field ends its editing as it goes; that must not come back here.
    mTextField->setDelegate(nullptr);
    hideTimer.reset();
}

void KeyboardTextField::setup()
{
    // A limit or refused strings set by a caller are lost here, so set them after create() or
    // setup().
    mIgnoreCharacters.clear();
    mTextField->setDelegate(this);
    mDidConfirmInput = false;
    mCharLimit = -1;
    updateDone();
}

juce::Rectangle<float> KeyboardTextField::fullScreenFrame() const
{
    auto* parent = parentView();
    if (parent == nullptr)
        return {};
    auto* screen = parent->window();
    if (screen == nullptr)
        return {};
    return screen->convertRectTo(screen->bounds(), parent);
}

void KeyboardTextField::showWithKeyboard()
{
    if (currentState == State::shown)
        return;
    // The parent is held by a SafePointer, so one deleted since the last showing reads as null and
    // the fallback is looked up again.
    if (parentView() == nullptr)
        if (auto* screen = window(); screen != nullptr && !screen->subviews().empty())
            mParentView = screen->subviews().front();
    auto* parent = parentView();
    if (parent == nullptr)
        return;

    // A showing during the slide away must drop the pending timer, or keyboardDidHide would remove
    // the bar just put back.
    hideTimer.reset();
    mDismissButton = std::make_unique<Button>(Button::Type::custom);
    mDismissButton->setFrame(fullScreenFrame());
    mDismissButton->setBackgroundColour(juce::Colours::transparentBlack);
    dismissTap = mDismissButton->addTarget([this](Control&, Control::Event) { dismissButtonPressed(); },
                                           Control::touchUpInside);
    parent->addSubview(*mDismissButton);

    // Where the keyboard would be: along the bottom of the parent, in front of the dismiss button.
    const auto area = parent->bounds();
    setFrame({ area.getX(), area.getBottom() - entryHeight(), area.getWidth(), entryHeight() });
    parent->addSubview(*this);

    currentState = State::shown;
    updateDone();
    mTextField->becomeFirstResponder();
}

bool KeyboardTextField::dismissKeyboard(bool confirm)
{
    // Stored before the delegate is asked, so it can tell Done from a click outside while
    // deciding; a refusal leaves it stored.
    mDidConfirmInput = confirm;
    if (mDelegate != nullptr && !mDelegate->keyboardTextFieldShouldDismiss(*this))
        return false;
    // While the flag is up, shouldEndEditing agrees without asking the delegate twice and
    // didEndEditing keeps the confirmation.
    resigning = true;
    mTextField->resignFirstResponder();
    resigning = false;
    return true;
}

void KeyboardTextField::clearPressed()
{
    mTextField->setText({});
    updateDone();
}

void KeyboardTextField::dismissButtonPressed()
{
    dismissKeyboard(false);
}

bool KeyboardTextField::shouldReturn(TextField&)
{
    if (!isDoneEnabled())
        return false;
    return dismissKeyboard(true);
}

bool KeyboardTextField::shouldEndEditing(TextField&)
{
    if (resigning)
        return true;
    // Escape: the same as a click outside.
    mDidConfirmInput = false;
    return mDelegate == nullptr || mDelegate->keyboardTextFieldShouldDismiss(*this);
}

void KeyboardTextField::didEndEditing(TextField&)
{
    // Editing that ended without asking (the field lost the keyboard) is not a confirmation.
    if (!resigning)
        mDidConfirmInput = false;
    keyboardWillHide();
}

void KeyboardTextField::keyboardWillHide()
{
    // Only an entry that is up starts the slide; a second end of editing while dismissing would
    // restart the timer and move the bar again.
    if (currentState != State::shown)
        return;
    currentState = State::dismissing;
    hideTimer = std::make_unique<ToolkitTimer>([this] { keyboardDidHide(); });
    hideTimer->start(hideDuration, false);
    View::animate(hideDuration, [this] { setFrame(frame().translated(0.0f, entryHeight())); });
    if (mDelegate != nullptr)
        mDelegate->keyboardTextFieldWillDismiss(*this);
}

void KeyboardTextField::keyboardDidHide()
{
    currentState = State::dismissed;
    mDismissButton.reset();
    removeFromSuperview();
    // Last: the delegate may destroy the entry.
    if (mDelegate != nullptr)
        mDelegate->keyboardTextFieldDidFinishDismiss(*this);
}

int KeyboardTextField::utf16Length(const juce::String& text)
{
    int units = 0;
    // The pointer steps by code point; those from 0x10000 up take a surrogate pair, so a letter
    // and one such emoji count 3.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        units += *p >= 0x10000 ? 2 : 1;
    return units;
}

bool KeyboardTextField::shouldChangeCharacters(TextField& field, juce::Range<int> range,
                                               const juce::String& replacement)
{
    // An empty entry is skipped because contains would find it in any text, which would block all
    // typing.
    for (const auto& refused : mIgnoreCharacters)
        if (refused.isNotEmpty() && replacement.contains(refused))
            return false;
    if (mCharLimit < 0)
        return true;
    if (replacement.isEmpty())
        return true;
    const auto current = field.text();
    // The range counts characters, not UTF-16 units, so the replaced text itself is measured. With
    // a limit of 8 and 8 units present, replacing 2 by 2 gives 8 and passes; 2 by 3 gives 9 and is
    // refused.
    const int replaced = utf16Length(current.substring(range.getStart(), range.getEnd()));
    return utf16Length(current) + utf16Length(replacement) - replaced <= mCharLimit;
}

void KeyboardTextField::updateDone()
{
    done->setEnabled(isDoneEnabled());
}

void KeyboardTextField::layoutSubviews()
{
    // Cut from the right so the field takes what is left: at 1024 wide, Done spans 936 to 1012,
    // Clear 852 to 928 and the field 12 to 844.
    auto area = bounds().reduced(margin, (barHeight - controlHeight) / 2.0f);
    done->setFrame(area.removeFromRight(buttonWidth));
    area.removeFromRight(gap);
    clear->setFrame(area.removeFromRight(buttonWidth));
    area.removeFromRight(gap);
    mTextField->setFrame(area);
}

void KeyboardTextField::draw(juce::Graphics& g)
{
    g.setColour(Style::border);
    g.fillRect(bounds().withHeight(Style::hairline));
}

} // namespace orvane
