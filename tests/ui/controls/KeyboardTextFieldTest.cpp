/*
 * Checks a text entry bar that appears with the keyboard, filters what is typed and asks its
 * delegate before it leaves. Tests send keys to the field's editor or taps to the window, then
 * compare the delegate's log. Ending runs in a fixed order: the delegate is asked, told that the
 * bar will leave, and told that it has gone once the hide time has passed on the clock. Whether
 * the user confirmed is a flag on the entry, set before the delegate is asked. Later tests cover
 * refusal, destruction at different stages, and showing again.
 */
#include "ui/controls/KeyboardTextField.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using orvane::KeyboardTextField;
using orvane::KeyboardTextFieldDelegate;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Rect = juce::Rectangle<float>;
using Log = std::vector<std::string>;

struct RecordingDelegate : KeyboardTextFieldDelegate
{
    Log log;
    // The answer given when asked to dismiss; false keeps the entry up.
    bool allow = true;
    std::function<void()> onFinish;

    bool keyboardTextFieldShouldDismiss(KeyboardTextField& entry) override
    {
        log.push_back(entry.didConfirmInput() ? "should (confirmed)" : "should");
        return allow;
    }
    void keyboardTextFieldWillDismiss(KeyboardTextField&) override { log.push_back("will"); }
    void keyboardTextFieldDidFinishDismiss(KeyboardTextField& entry) override
    {
        log.push_back(entry.didConfirmInput() ? "did (confirmed) " + entry.text().toStdString()
                                              : "did " + entry.text().toStdString());
        // Runs last, after the text has been read, because the callback may destroy the entry that
        // the reference points to.
        if (onFinish)
            onFinish();
    }
};

struct TextEntry : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View window{ Rect(0, 0, 1024, 768) };
    // Starts 64 points below the window's top, so that confusing panel and window coordinates
    // shows up in the expected frames.
    View panel{ Rect(0, 64, 1024, 704) };
    TouchDispatcher dispatcher{ window };
    RecordingDelegate delegate;
    // Declared last and so destroyed first, while the delegate, the panel and the clock it uses
    // still exist.
    std::unique_ptr<KeyboardTextField> entry = KeyboardTextField::create();

    TextEntry()
    {
        window.setWindowRoot(true);
        window.addSubview(panel);
        entry->setParentView(&panel);
        entry->setDelegate(&delegate);
    }

    // Sends one key press per character, so the filter judges each character separately.
    void type(const juce::String& characters)
    {
        for (auto c : characters)
            entry->textField().editor().keyPressed(juce::KeyPress(static_cast<int>(c), 0, c));
    }
    void press(int keyCode) { entry->textField().editor().keyPressed(juce::KeyPress(keyCode)); }
    // Inserts the text as a single change, so the filter sees the whole string at once.
    void paste(const juce::String& text) { entry->textField().editor().insertTextAtCaret(text); }
    // The point lies in the panel, well above the bar, and so lands on the clear button that
    // covers the window.
    void tapOutside() { TouchScript().tap({ 500, 300 }).play(dispatcher, clock); }
};

// Input filter ---------------------------------------------------------------------------------------------

TEST_F(TextEntry, WithALimitOfThirteenATypedCharacterPastItIsRefusedAReplacementAndDeletionsAreNot)
{
    entry->setCharLimit(13);
    entry->showWithKeyboard();
    type("ABCDEFGHIJKLM");
    ASSERT_EQ(entry->text(), "ABCDEFGHIJKLM");

    type("N");
    EXPECT_EQ(entry->text(), "ABCDEFGHIJKLM");

    // Selects the \"F\". Replacing it keeps the length at 13 - 1 + 1 = 13, so a full field still
    // accepts it.
    entry->textField().editor().setHighlightedRegion({ 5, 6 });
    type("x");
    EXPECT_EQ(entry->text(), "ABCDExGHIJKLM");

    press(juce::KeyPress::backspaceKey);
    EXPECT_EQ(entry->text(), "ABCDEGHIJKLM");
}

TEST_F(TextEntry, TheLimitCountsUtf16UnitsAndDeletionsPassEvenOverIt)
{
    // This character lies beyond U+FFFF, so UTF-16 needs a surrogate pair for it, although it is a
    // single juce_wchar.
    const juce::String clef = juce::String::charToString(static_cast<juce::juce_wchar>(0x1D11E)); // two units
    struct Case
    {
        const char* name;
        int limit;
        juce::String current;
        juce::Range<int> range;
        juce::String replacement;
        bool accepted;
    };
    // The limit applies to the length after the change. \"ABC\" plus the clef is four characters
    // but five units, so 4 refuses it, while the clef plus \"A\" is three units and leaves room
    // for \"B\". Deleting one of \"ABCD\" under a limit of 2 still leaves three, yet passes
    // because nothing is added.
    const Case cases[] = {
        { "no limit", -1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", { 26, 26 }, "A", true },
        { "up to the limit", 4, "ABC", { 3, 3 }, "D", true },
        { "past the limit", 4, "ABCD", { 4, 4 }, "E", false },
        { "a two-unit character past the limit", 4, "ABC", { 3, 3 }, clef, false },
        { "a two-unit character in the text", 4, clef + "A", { 3, 3 }, "B", true },
        { "... and one more", 4, clef + "AB", { 3, 3 }, "C", false },
        { "replacing two-unit with one", 4, clef + "AB", { 0, 1 }, "C", true },
        { "deleting from text over the limit", 2, "ABCD", { 1, 2 }, "", true },
        { "replacing over the limit with less", 2, "ABCD", { 0, 3 }, "X", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        entry->setCharLimit(c.limit);
        // Sets the text directly, which lets some cases begin with more than the limit allows.
        entry->textField().setText(c.current);
        EXPECT_EQ(entry->shouldChangeCharacters(entry->textField(), c.range, c.replacement), c.accepted);
    }
}

TEST_F(TextEntry, AChangeHoldingARefusedStringIsRefusedWhole)
{
    entry->ignoreCharacters().add("/");
    entry->ignoreCharacters().add("..");
    entry->showWithKeyboard();
    type("Pad");

    // The whole paste is turned down; the permitted \"A\" and \"B\" are not kept with the slash
    // cut out.
    paste("A/B");
    EXPECT_EQ(entry->text(), "Pad");
    paste("/");
    type("/");
    EXPECT_EQ(entry->text(), "Pad");
    paste("x..y");
    EXPECT_EQ(entry->text(), "Pad");
    // One dot is fine, since \"..\" is matched as a string and not as a set of characters.
    paste(" 2.0");
    EXPECT_EQ(entry->text(), "Pad 2.0");
    press(juce::KeyPress::backspaceKey);
    EXPECT_EQ(entry->text(), "Pad 2.");

    // The text stays as it was; only the filter starts afresh.
    entry->setup();
    paste("/");
    EXPECT_EQ(entry->text(), "Pad 2./") << "set-up forgets the refused strings";
}

// Showing and ending ---------------------------------------------------------------------------------------

TEST_F(TextEntry, ShowingPutsTheBarAtTheBottomOverAClearButtonCoveringTheWindow)
{
    entry->showWithKeyboard();

    EXPECT_EQ(entry->state(), KeyboardTextField::State::shown);
    EXPECT_TRUE(entry->textField().isEditing());
    ASSERT_NE(entry->dismissButton(), nullptr);
    // Frames are relative to the panel, which sits at y = 64 in the window, so the window's top is
    // at -64.
    EXPECT_EQ(entry->dismissButton()->frame(), Rect(0, -64, 1024, 768));
    EXPECT_EQ(entry->frame(),
              Rect(0, 704 - KeyboardTextField::barHeight, 1024, KeyboardTextField::barHeight));
    // Later subviews lie in front, so the bar has to come second or the clear button would take
    // its touches.
    const auto order = panel.subviews();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], entry->dismissButton());
    EXPECT_EQ(order[1], entry.get());
}

TEST_F(TextEntry, DoneIsOffWhileTheFieldIsEmpty)
{
    entry->showWithKeyboard();
    EXPECT_FALSE(entry->isDoneEnabled());
    EXPECT_FALSE(entry->doneButton().isEnabled());

    // With an empty field Return is dropped before the delegate is even asked, which is why the
    // log stays empty.
    press(juce::KeyPress::returnKey);
    EXPECT_EQ(entry->state(), KeyboardTextField::State::shown);
    EXPECT_TRUE(delegate.log.empty());

    type("A");
    EXPECT_TRUE(entry->doneButton().isEnabled());
    entry->clearPressed();
    EXPECT_EQ(entry->text(), "");
    EXPECT_FALSE(entry->doneButton().isEnabled());
}

TEST_F(TextEntry, ReturnEndsConfirmedAndTheBarLeavesAfterTheKeyboardWould)
{
    entry->showWithKeyboard();
    type("Warm Pad");
    press(juce::KeyPress::returnKey);

    // The flag is already set when the delegate is first asked, so it can base its answer on how
    // the entry was ended.
    EXPECT_EQ(delegate.log, (Log{ "should (confirmed)", "will" }));
    EXPECT_FALSE(entry->textField().isEditing());
    EXPECT_EQ(entry->state(), KeyboardTextField::State::dismissing);

    // Only once the hide time is over do the bar and the clear button leave the panel and the last
    // delegate call come.
    clock.advance(KeyboardTextField::hideDuration);
    EXPECT_EQ(delegate.log, (Log{ "should (confirmed)", "will", "did (confirmed) Warm Pad" }));
    EXPECT_EQ(entry->dismissButton(), nullptr);
    EXPECT_TRUE(panel.subviews().empty());
    EXPECT_EQ(entry->state(), KeyboardTextField::State::dismissed);
}

TEST_F(TextEntry, AClickOutsideTheBarEndsWithoutConfirming)
{
    entry->showWithKeyboard();
    type("Warm");
    tapOutside();
    clock.advance(1.0);
    // The text is handed over even when unconfirmed; an owner has to look at the flag before using
    // it.
    EXPECT_EQ(delegate.log, (Log{ "should", "will", "did Warm" }));
    EXPECT_FALSE(entry->didConfirmInput());
}

TEST_F(TextEntry, EscapeEndsWithoutConfirming)
{
    entry->showWithKeyboard();
    type("Warm");
    press(juce::KeyPress::escapeKey);
    clock.advance(1.0);
    EXPECT_EQ(delegate.log, (Log{ "should", "will", "did Warm" }));
}

TEST_F(TextEntry, ADelegateSayingNoKeepsTheEntryUpWithTheLastAttemptsFlag)
{
    delegate.allow = false;
    entry->showWithKeyboard();
    type("Warm");

    press(juce::KeyPress::returnKey);
    EXPECT_TRUE(entry->textField().isEditing());
    // A refused attempt still leaves its flag behind, so the flag alone does not mean that the
    // entry has ended.
    EXPECT_TRUE(entry->didConfirmInput());

    tapOutside();
    clock.advance(1.0);
    EXPECT_TRUE(entry->textField().isEditing());
    EXPECT_FALSE(entry->didConfirmInput());
    EXPECT_NE(entry->dismissButton(), nullptr);
    EXPECT_EQ(delegate.log, (Log{ "should (confirmed)", "should" }));

    delegate.allow = true;
    // Ends the entry from code, with the argument as the confirmed flag. The return value says
    // whether the dismissal was allowed.
    EXPECT_TRUE(entry->dismissKeyboard(true));
    clock.advance(1.0);
    EXPECT_EQ(delegate.log.back(), "did (confirmed) Warm");
}

TEST_F(TextEntry, TheOwnerMayDestroyTheEntryWhenItHasGone)
{
    // Destroys the entry from inside its own last callback, so the entry must not touch its
    // members after making that call.
    delegate.onFinish = [this] { entry.reset(); };
    entry->showWithKeyboard();
    type("Warm");
    entry->doneButton().sendActions(platform::ui::Control::touchUpInside);
    clock.advance(1.0);
    EXPECT_EQ(entry, nullptr);
    EXPECT_TRUE(panel.subviews().empty());
}

TEST_F(TextEntry, AnEntryDestroyedWhileUpOrLeavingTakesItsViewsAndCallsNothingMore)
{
    entry->showWithKeyboard();
    type("Warm");
    // Destruction while shown is no dismissal: the views go, but the delegate is neither asked nor
    // told.
    entry.reset();
    EXPECT_TRUE(panel.subviews().empty());
    EXPECT_TRUE(delegate.log.empty());

    entry = KeyboardTextField::create();
    entry->setParentView(&panel);
    entry->setDelegate(&delegate);
    entry->showWithKeyboard();
    type("Warm");
    press(juce::KeyPress::returnKey);
    // Falls between \"will\" and \"did\". The finish still due on the clock must not reach the
    // destroyed entry when time moves on.
    entry.reset();
    clock.advance(1.0);
    EXPECT_EQ(delegate.log, (Log{ "should (confirmed)", "will" }));
    EXPECT_TRUE(panel.subviews().empty());
}

TEST_F(TextEntry, AnEntryCanBeShownAgainAfterItHasGone)
{
    entry->showWithKeyboard();
    type("A");
    press(juce::KeyPress::returnKey);
    clock.advance(1.0);

    entry->showWithKeyboard();
    EXPECT_EQ(entry->state(), KeyboardTextField::State::shown);
    // The bar has to return to its shown place, although the last dismissal moved it away.
    EXPECT_EQ(entry->frame(),
              Rect(0, 704 - KeyboardTextField::barHeight, 1024, KeyboardTextField::barHeight));
    EXPECT_NE(entry->dismissButton(), nullptr);
    EXPECT_TRUE(entry->textField().isEditing());
}

TEST_F(TextEntry, WithoutAParentViewTheEntryFindsTheWindowsFirstView)
{
    auto loose = KeyboardTextField::create();
    loose->showWithKeyboard();
    // Without a parent or a window, showing gives up quietly and changes no state, so the call can
    // be repeated later.
    EXPECT_EQ(loose->state(), KeyboardTextField::State::hidden) << "nowhere to show";
    EXPECT_EQ(loose->fullScreenFrame(), Rect());

    // The entry can now reach the window through its superview. It picks the panel, added first by
    // the fixture, and moves itself there.
    window.addSubview(*loose);
    loose->showWithKeyboard();
    EXPECT_EQ(loose->parentView(), &panel);
    EXPECT_EQ(loose->superview(), &panel);
    EXPECT_EQ(loose->state(), KeyboardTextField::State::shown);
}

} // namespace
