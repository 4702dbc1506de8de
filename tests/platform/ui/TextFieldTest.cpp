/*
 * Drives a TextField and the juce::TextEditor inside it, and checks what the user's edits do to
 * the text, the editing state and the calls made outwards. Most tests share a fixture whose
 * delegate logs the questions it is asked and answers from settable flags; key presses go straight
 * to the editor, so no real window or keyboard focus is needed. An edit travels from the editor to
 * the delegate as a range and a replacement, and reaches the text if the delegate agrees. Starting
 * and ending an edit follow the same pattern of question first, notice after. A derived fixture
 * adds control events to the same log, so the order of both kinds of call can be compared.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

using platform::ui::Control;
using platform::ui::TextField;
using platform::ui::TextFieldDelegate;

/** Records every question and answers as told. */
struct FieldLog : TextFieldDelegate
{
    // One proposed edit: the half-open range of existing text to go and what would take its place.
    // Typing has an empty range, such as [1,1) -> "b", and deleting has an empty replacement, such
    // as [1,2) -> "".
    struct Change
    {
        juce::Range<int> range;
        juce::String replacement;
        // Lets EXPECT_EQ compare whole vectors of changes, order included.
        bool operator==(const Change& other) const
        {
            return range == other.range && replacement == other.replacement;
        }
    };

    // Kept apart from events, so a test can compare exact edits without begin and end calls in
    // between.
    std::vector<Change> changes;
    std::vector<juce::String> events;
    // Tests swap this to refuse some or all edits. It runs before the edit lands, so a test's rule
    // can read the field's current text.
    std::function<bool(juce::Range<int>, const juce::String&)> allow = [](auto, auto&) { return true; };
    bool beginAllowed = true;
    bool returnAllowed = true;
    bool endAllowed = true;

    bool shouldBeginEditing(TextField&) override
    {
        events.push_back("shouldBegin");
        return beginAllowed;
    }
    void didBeginEditing(TextField&) override { events.push_back("didBegin"); }
    // Logs before answering, so a refused change is counted as well as an accepted one.
    bool shouldChangeCharacters(TextField&, juce::Range<int> range, const juce::String& replacement) override
    {
        changes.push_back({ range, replacement });
        return allow(range, replacement);
    }
    bool shouldReturn(TextField&) override
    {
        events.push_back("shouldReturn");
        return returnAllowed;
    }
    bool shouldEndEditing(TextField&) override
    {
        events.push_back("shouldEnd");
        return endAllowed;
    }
    void didEndEditing(TextField&) override { events.push_back("didEnd"); }
};

// gtest finds this by argument-dependent lookup and uses it to print a failed comparison, for
// example [0,2) -> "xyz", instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const FieldLog::Change& c)
{
    return os << "[" << c.range.getStart() << "," << c.range.getEnd() << ") -> \"" << c.replacement << "\"";
}

// The editor is reached through field.editor(), and neither helper below starts editing: a test
// that needs the editing state calls becomeFirstResponder() first.
struct TextFieldTest : ::testing::Test
{
    TextField field{ juce::Rectangle<float>(0, 0, 200, 30) };
    FieldLog delegate;

    TextFieldTest() { field.setDelegate(&delegate); }

    // Sends one key press per character, so the delegate is asked about "ab" as two changes. The
    // character is passed both as key code and as text, because the editor inserts the text
    // character.
    void type(const juce::String& characters)
    {
        for (auto c : characters)
            field.editor().keyPressed(juce::KeyPress(static_cast<int>(c), 0, c));
    }
    // The text character is 0, so the editor treats the press as a command key and has nothing to
    // insert.
    void press(int keyCode, juce::ModifierKeys modifiers = {})
    {
        field.editor().keyPressed(juce::KeyPress(keyCode, modifiers, 0));
    }
};

using Change = FieldLog::Change;

// Changes reach the delegate -------------------------------------------------------------------------------

TEST_F(TextFieldTest, TypedDeletedAndReplacedTextReachesTheDelegateWithItsRange)
{
    ASSERT_TRUE(field.becomeFirstResponder());
    type("ab");
    press(juce::KeyPress::backspaceKey);
    type("c");
    field.editor().setHighlightedRegion({ 0, 2 });
    field.editor().insertTextAtCaret("xyz");
    EXPECT_EQ(field.text(), "xyz");
    // Traced: "a" and "b" go in at 0 and 1, backspace takes [1,2), "c" goes in at 1, giving "ac".
    // Inserting over the selection is one change of [0,2), not a deletion followed by an
    // insertion.
    const std::vector<Change> expected = {
        { { 0, 0 }, "a" }, { { 1, 1 }, "b" }, { { 1, 2 }, "" }, { { 1, 1 }, "c" }, { { 0, 2 }, "xyz" },
    };
    EXPECT_EQ(delegate.changes, expected);
}

TEST_F(TextFieldTest, DelegateSeesALineBreakAsTheSpaceThatWouldLand)
{
    // The question must carry the text as it would land: if the delegate were shown the raw line
    // break, it would approve something other than what the field ends up holding.
    field.editor().insertTextAtCaret("one\ntwo");
    ASSERT_EQ(delegate.changes.size(), 1u);
    EXPECT_EQ(delegate.changes[0].replacement, "one two");
    EXPECT_EQ(field.text(), "one two");
}

// The cases share one field, so each relies on the one before having left "abc" intact. Cases that
// depend on a caret or selection set their own.
TEST_F(TextFieldTest, RefusedChangesLeaveTheTextAsItWas)
{
    field.setText("abc");
    struct Case
    {
        const char* name;
        std::function<void(TextFieldTest&)> act;
    };
    const Case cases[] = {
        { "typing a character", [](TextFieldTest& t) { t.type("x"); } },
        { "typing over a selection",
          [](TextFieldTest& t)
          {
              t.field.editor().setHighlightedRegion({ 0, 3 });
              t.type("x");
          } },
        { "deleting a selection",
          [](TextFieldTest& t)
          {
              t.field.editor().setHighlightedRegion({ 1, 3 });
              t.press(juce::KeyPress::backspaceKey);
          } },
        { "forward delete",
          [](TextFieldTest& t)
          {
              t.field.editor().setCaretPosition(0);
              t.press(juce::KeyPress::deleteKey);
          } },
        { "inserting at the caret", [](TextFieldTest& t) { t.field.editor().insertTextAtCaret("pasted"); } },
        { "cutting",
          [](TextFieldTest& t)
          {
              t.field.editor().setHighlightedRegion({ 0, 2 });
              t.field.editor().cut();
          } },
    };
    delegate.allow = [](auto, auto&) { return false; };
    for (const auto& c : cases)
    {
        // Cleared per case so the size check below counts this case alone. Exactly one question is
        // expected: typing over a selection must not ask once for the removal and again for the
        // insertion.
        delegate.changes.clear();
        c.act(*this);
        EXPECT_EQ(field.text(), "abc") << c.name;
        EXPECT_EQ(delegate.changes.size(), 1u) << c.name;
    }
}

TEST_F(TextFieldTest, ARefusedDeletionLeavesNothingSelectedForTheNextKey)
{
    field.setText("abc");
    field.editor().setCaretPosition(3);
    // Refuses deletions, whose replacement is empty, and lets typing through. The editor deletes
    // by selecting the neighbouring character and cutting it, so a refused cut could leave that
    // character selected and the next key would overwrite it: "abx" here instead of "abcx", and
    // "aycx" instead of "aybcx" further down.
    delegate.allow = [](auto, const juce::String& replacement) { return replacement.isNotEmpty(); };
    press(juce::KeyPress::backspaceKey);
    type("x");
    EXPECT_EQ(field.text(), "abcx");
    field.editor().setCaretPosition(1);
    press(juce::KeyPress::deleteKey);
    type("y");
    EXPECT_EQ(field.text(), "aybcx");
}

TEST_F(TextFieldTest, DelegateCanKeepOnlyTheChangesItLikes)
{
    // Digits only, at most four: a tempo field.
    delegate.allow = [this](juce::Range<int> range, const juce::String& replacement)
    {
        // The text is still the old one when this runs, so the length afterwards is current minus
        // removed plus inserted. With "1234" in place, typing "5" gives 4 - 0 + 1 = 5 and is
        // refused. Deletions pass, since an empty replacement contains no other characters.
        return replacement.containsOnly("0123456789") &&
               field.text().length() - range.getLength() + replacement.length() <= 4;
    };
    field.becomeFirstResponder();
    type("1a2b3c45");
    EXPECT_EQ(field.text(), "1234");
}

TEST_F(TextFieldTest, UndoCannotBringBackTextPastTheDelegate)
{
    field.becomeFirstResponder();
    type("ab");
    // An undo would alter the text without a question to the delegate, so the shortcut must do
    // nothing.
    press('z', juce::ModifierKeys::commandModifier);
    EXPECT_EQ(field.text(), "ab");
    press(juce::KeyPress::backspaceKey);
    // Both redo shortcuts are tried after a real deletion; either one working would bring back the
    // "b".
    press('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    press('y', juce::ModifierKeys::commandModifier);
    EXPECT_EQ(field.text(), "a");
}

TEST_F(TextFieldTest, UserChangesAreAnnouncedButTextSetByCodeAsksNobody)
{
    int announced = 0;
    // Counts user edits that landed, not proposals: the refused "3" below must leave it at 1.
    field.onTextChanged = [&](TextField&) { ++announced; };
    field.setText("preset 1");
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(delegate.changes.empty());
    // "preset 1" has eight characters, so 8 is its end and the "2" lands after the "1".
    field.editor().setCaretPosition(8);
    type("2");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(field.text(), "preset 12");

    delegate.allow = [](auto, auto&) { return false; };
    type("3");
    EXPECT_EQ(announced, 1);
}

// Beginning and ending -------------------------------------------------------------------------------------

TEST_F(TextFieldTest, ReturnEndsEditingOnlyWhenTheDelegateAllows)
{
    ASSERT_TRUE(field.becomeFirstResponder());
    // Beginning has already logged "shouldBegin" and "didBegin"; they are dropped so the lists
    // below hold just what the return key causes.
    delegate.events.clear();
    delegate.returnAllowed = false;
    press(juce::KeyPress::returnKey);
    EXPECT_TRUE(field.isEditing());
    EXPECT_EQ(delegate.events, (std::vector<juce::String>{ "shouldReturn" }));

    delegate.returnAllowed = true;
    delegate.events.clear();
    press(juce::KeyPress::returnKey);
    EXPECT_FALSE(field.isEditing());
    // Return needs two approvals: shouldReturn first, and then the ordinary question about ending.
    // In the refused case above, the chain stopped before "shouldEnd".
    EXPECT_EQ(delegate.events, (std::vector<juce::String>{ "shouldReturn", "shouldEnd", "didEnd" }));
    EXPECT_TRUE(delegate.changes.empty()); // the return key is not text
}

TEST_F(TextFieldTest, OnlyAFieldBeingEditedHasACaret)
{
    // A caret blinks on a timer of its own, so an idle window must have none.
    EXPECT_FALSE(field.editor().isCaretVisible());
    ASSERT_TRUE(field.becomeFirstResponder());
    EXPECT_TRUE(field.editor().isCaretVisible());
    field.resignFirstResponder();
    EXPECT_FALSE(field.isEditing());
    EXPECT_FALSE(field.editor().isCaretVisible());
}

// Counts among the field's direct children instead of calling editor(), which returns a reference
// even on a fresh field and so cannot answer whether an editor exists yet.
int editorsIn(const TextField& field)
{
    int count = 0;
    for (auto* child : field.getChildren())
        count += dynamic_cast<juce::TextEditor*>(child) != nullptr ? 1 : 0;
    return count;
}

TEST_F(TextFieldTest, AnEmptyFieldNobodyHasEditedHoldsNoEditor)
{
    // Every editor watches the whole desktop's mouse, which keeps the toolkit polling the pointer ten times a
    // second: an idle window's empty search bar must not have one.
    field.setPlaceholder("Search");
    // No editor exists to receive the font and colour, so the field has to remember them and hand
    // them over when editing creates one; the checks after becomeFirstResponder() look for exactly
    // that.
    field.setFont(platform::ui::Fonts::system(platform::ui::Style::labelSize));
    field.setTextColour(juce::Colours::white);
    // Setting empty text must not count as text that needs an editor to show it.
    field.setText({});
    EXPECT_EQ(editorsIn(field), 0);
    EXPECT_EQ(field.text(), "");
    EXPECT_TRUE(field.isShowingPlaceholder());

    ASSERT_TRUE(field.becomeFirstResponder());
    ASSERT_EQ(editorsIn(field), 1);
    EXPECT_EQ(field.editor().findColour(juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_EQ(field.editor().getFont(), field.font());

    // Text set by code needs one to show it, in the looks given before.
    TextField filled;
    filled.setSecureTextEntry(true);
    filled.setText("secret");
    EXPECT_EQ(editorsIn(filled), 1);
    EXPECT_EQ(filled.text(), "secret");
    // The password character is 0 when the editor shows its text plainly, so any other value means
    // it is masked.
    EXPECT_NE(filled.editor().getPasswordCharacter(), 0);
}

TEST_F(TextFieldTest, EscapeEndsEditingWhenTheDelegateAllowsWithoutAskingAboutReturn)
{
    field.becomeFirstResponder();
    delegate.events.clear();
    delegate.endAllowed = false;
    press(juce::KeyPress::escapeKey);
    EXPECT_TRUE(field.isEditing());
    delegate.endAllowed = true;
    press(juce::KeyPress::escapeKey);
    EXPECT_FALSE(field.isEditing());
    // The first escape is refused and leaves one "shouldEnd"; the second adds "shouldEnd" and
    // "didEnd". A "shouldReturn" here would mean escape had taken the return key's path.
    EXPECT_EQ(delegate.events, (std::vector<juce::String>{ "shouldEnd", "shouldEnd", "didEnd" }));
}

TEST_F(TextFieldTest, BeginAndEndAskTheDelegateOnceAndTellItOnce)
{
    delegate.beginAllowed = false;
    EXPECT_FALSE(field.becomeFirstResponder());
    EXPECT_FALSE(field.isEditing());

    delegate.beginAllowed = true;
    EXPECT_TRUE(field.becomeFirstResponder());
    EXPECT_TRUE(field.becomeFirstResponder()); // already editing: nobody asked again
    delegate.endAllowed = false;
    EXPECT_FALSE(field.resignFirstResponder());
    EXPECT_TRUE(field.isEditing());
    delegate.endAllowed = true;
    EXPECT_TRUE(field.resignFirstResponder());
    EXPECT_TRUE(field.resignFirstResponder()); // not editing: nothing to end
    // The two "shouldBegin" entries are the refused attempt and the accepted one, and likewise for
    // "shouldEnd". Repeated calls that succeed without a change of state add nothing.
    EXPECT_EQ(delegate.events, (std::vector<juce::String>{ "shouldBegin", "shouldBegin", "didBegin",
                                                           "shouldEnd", "shouldEnd", "didEnd" }));
}

TEST_F(TextFieldTest, TapLiftedInsideBeginsEditingAndOneDraggedOffDoesNot)
{
    platform::ui::View window(juce::Rectangle<float>(0, 0, 400, 300));
    // In window points the field covers x 100 to 300 and y 100 to 130, so 350 is outside and 290
    // inside. Read as the field's own coordinates, 290 would be past its width of 200, so the
    // second tap also proves the location is converted.
    field.setFrame({ 100, 100, 200, 30 });
    window.addSubview(field);
    platform::ui::Touch touch;
    touch.view = &field;
    touch.phase = platform::ui::Touch::Phase::ended;
    touch.location = { 350, 115 }; // window points, right of the field
    field.touchesEnded({ &touch });
    EXPECT_FALSE(field.isEditing());
    touch.location = { 290, 115 };
    field.touchesEnded({ &touch });
    EXPECT_TRUE(field.isEditing());
    // The window is a local and is destroyed before the fixture's field, so the field is taken out
    // of it first.
    field.removeFromSuperview();
}

// Events to targets ---------------------------------------------------------------------------------------

/** Control events and delegate calls in one log, so their order shows. */
struct TextFieldEvents : TextFieldTest
{
    // Events are logged as their decimal values. As a member of the derived fixture, the
    // attachment is destroyed before the field it listens to and the delegate it writes to.
    Control::TargetAttachment watch = field.addTarget([this](Control&, Control::Event event)
                                                      { delegate.events.push_back(juce::String(event)); },
                                                      Control::allEvents);
};

TEST_F(TextFieldEvents, BeginTypingAndReturnSendTheEditingEventsAfterTheDelegateIsTold)
{
    // Refuses just "x", so typing "ax" should yield one changed event, for the "a". In the
    // expected order the on-exit event falls between "shouldEnd" and "didEnd", while the plain
    // ended event comes after "didEnd".
    delegate.allow = [](auto, const juce::String& replacement) { return replacement != "x"; };
    ASSERT_TRUE(field.becomeFirstResponder());
    type("ax");
    press(juce::KeyPress::returnKey);
    EXPECT_EQ(field.text(), "a");
    // 65536 begin, 131072 changed (none for the refused "x"), 524288 ended on exit, then 262144 ended.
    EXPECT_EQ(delegate.events,
              (std::vector<juce::String>{ "shouldBegin", "didBegin", "65536", "131072", "shouldReturn",
                                          "shouldEnd", "524288", "didEnd", "262144" }));
}

TEST_F(TextFieldEvents, EditingEndedOtherwiseOrNotAtAllSendsNoOnExitEvent)
{
    struct Case
    {
        const char* name;
        std::function<void(TextFieldEvents&)> act;
        // Empty where the field stays in editing, since a refused return or a refused end must
        // send no ending event at all.
        std::vector<juce::String> expected;
    };
    const Case cases[] = {
        { "escape", [](TextFieldEvents& t) { t.press(juce::KeyPress::escapeKey); }, { "262144" } },
        { "resigning", [](TextFieldEvents& t) { (void)t.field.resignFirstResponder(); }, { "262144" } },
        { "return refused",
          [](TextFieldEvents& t)
          {
              t.delegate.returnAllowed = false;
              t.press(juce::KeyPress::returnKey);
          },
          {} },
        { "end refused on return",
          [](TextFieldEvents& t)
          {
              t.delegate.endAllowed = false;
              t.press(juce::KeyPress::returnKey);
          },
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Earlier cases leave an answer at false, so both are restored before the next one starts.
        delegate.returnAllowed = delegate.endAllowed = true;
        ASSERT_TRUE(field.becomeFirstResponder());
        std::vector<juce::String> sent;
        // Added after editing has begun, so the begin event is not among those sent.
        auto only =
            field.addTarget([&](Control&, Control::Event event) { sent.push_back(juce::String(event)); },
                            Control::allEditingEvents);
        c.act(*this);
        EXPECT_EQ(sent, c.expected);
        // Detached before the clean-up ends editing, so that ending is not recorded as part of the
        // case.
        only.reset();
        // A case that refused the end leaves the field in editing; without this the call below
        // would be refused too.
        delegate.endAllowed = true;
        (void)field.resignFirstResponder();
    }
}

TEST_F(TextFieldEvents, ATapSendsTheTouchEventsAndBeginsEditingUnlessTheFieldIsDisabled)
{
    // Time moves when the test says so, which lets the scripted taps play without real waiting.
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    platform::ui::View window(juce::Rectangle<float>(0, 0, 400, 300));
    window.setWindowRoot(true);
    field.setFrame({ 100, 100, 200, 30 });
    window.addSubview(field);
    platform::ui::TouchDispatcher dispatcher{ window };

    field.setEnabled(false);
    // The point lies inside the field, which covers x 100 to 300 and y 100 to 130, so its being
    // disabled is what must stop the tap.
    platform::ui::TouchScript().tap({ 150, 115 }).play(dispatcher, clock);
    EXPECT_FALSE(field.becomeFirstResponder());
    EXPECT_FALSE(field.isEditing());
    field.setEnabled(true);
    clock.advance(1.0); // not a second tap of the first
    // Drops whatever the disabled field logged, so the list below describes the second tap alone:
    // both touch events come before the delegate is asked.
    delegate.events.clear();
    platform::ui::TouchScript().tap({ 150, 115 }).play(dispatcher, clock);
    EXPECT_TRUE(field.isEditing());
    EXPECT_EQ(delegate.events, (std::vector<juce::String>{ "1", "64", "shouldBegin", "didBegin",
                                                           "65536" })); // down, up inside
    field.removeFromSuperview();
}

// A field whose input is switched off -------------------------------------------------------------------

struct FieldWithInputOff
{
    const char* name;
    // Receives the holder as well, because input can be switched off on the parent while the
    // field's own settings stay untouched.
    std::function<void(TextField& field, platform::ui::View& holder)> switchOff;
};

// Tries the routes to the keyboard one after another: a click, focus traversal, focus given to the
// editor directly, and becomeFirstResponder(). The views are built anew for each case, so one way
// of switching off cannot hide a gap in another.
TEST_F(TextFieldTest, AFieldWhoseInputIsOffTakesNoKeyboardHoweverItIsReached)
{
    const FieldWithInputOff cases[] = {
        { "its own interaction off",
          [](TextField& f, platform::ui::View&) { f.setUserInteractionEnabled(false); } },
        { "its holder's interaction off",
          [](TextField&, platform::ui::View& h) { h.setUserInteractionEnabled(false); } },
        { "disabled", [](TextField& f, platform::ui::View&) { f.setEnabled(false); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        platform::ui::View window(juce::Rectangle<float>(0, 0, 400, 300));
        window.setWindowRoot(true);
        platform::ui::View holder(juce::Rectangle<float>(50, 50, 300, 100));
        window.addSubview(holder);
        TextField named(juce::Rectangle<float>(50, 30, 200, 30));
        named.setDelegate(&delegate);
        named.setText("Morning Chorus");
        holder.addSubview(named);
        // Comes after the text is set, so an editor already exists and the switch has to reach it.
        c.switchOff(named, holder);

        // A real mouse click goes to the component JUCE finds under the pointer, which takes the keyboard on
        // the way down: it must not be the editor.
        const juce::Point<int> onTheName(150, 95);
        EXPECT_NE(window.getComponentAt(onTheName), &named.editor()) << "a click reaches the editor";
        // Focus traversal lists only components that want the keyboard.
        const auto focusable = juce::KeyboardFocusTraverser().getAllComponents(&window);
        EXPECT_EQ(std::count(focusable.begin(), focusable.end(), &named.editor()), 0)
            << "focus traversal stops at the editor";
        // However the editor comes to the keyboard focus, the field does not begin editing.
        for (auto cause :
             { juce::Component::focusChangedByMouseClick, juce::Component::focusChangedByTabKey })
        {
            // Called directly, as there is no on-screen window to deliver real focus.
            named.editor().focusGained(cause);
            EXPECT_FALSE(named.isEditing());
        }
        EXPECT_FALSE(named.becomeFirstResponder());
        // Keys that reach the editor anyway change nothing.
        named.editor().moveCaretToEnd(false);
        // Two letters go in and one backspace follows, so if both got through the text would end
        // in "z" and the check would still fail.
        named.editor().insertTextAtCaret("zz");
        named.editor().keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
        EXPECT_EQ(named.text(), "Morning Chorus");
        named.setDelegate(nullptr);
    }
}

TEST_F(TextFieldTest, AFieldWhoseInputIsOnAgainTakesTheClickAndTheKeys)
{
    platform::ui::View window(juce::Rectangle<float>(0, 0, 400, 300));
    window.setWindowRoot(true);
    platform::ui::View holder(juce::Rectangle<float>(50, 50, 300, 100));
    window.addSubview(holder);
    field.setFrame({ 50, 30, 200, 30 });
    field.setText("Morning");
    holder.addSubview(field);
    // Switched off and on at the parent, so the editor two levels down has to regain both clicks
    // and its place in focus traversal.
    holder.setUserInteractionEnabled(false);
    holder.setUserInteractionEnabled(true);

    EXPECT_EQ(window.getComponentAt(juce::Point<int>(150, 95)), &field.editor());
    const auto focusable = juce::KeyboardFocusTraverser().getAllComponents(&window);
    EXPECT_EQ(std::count(focusable.begin(), focusable.end(), &field.editor()), 1);
    field.editor().focusGained(juce::Component::focusChangedByMouseClick);
    EXPECT_TRUE(field.isEditing());
    // Puts the caret after "Morning", so the typed text is appended.
    field.editor().moveCaretToEnd(false);
    type(" Chorus");
    EXPECT_EQ(field.text(), "Morning Chorus");
    field.removeFromSuperview();
}

// With nobody to ask, every question along the way has to count as a yes, including the ones
// return raises.
TEST(TextFieldWithoutDelegate, EditsFreelyAndReturnEnds)
{
    TextField field(juce::Rectangle<float>(0, 0, 100, 30));
    EXPECT_TRUE(field.becomeFirstResponder());
    field.editor().insertTextAtCaret("free");
    field.editor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(field.text(), "free");
    EXPECT_FALSE(field.isEditing());
}

// Placeholder and looks ------------------------------------------------------------------------------------

TEST_F(TextFieldTest, PlaceholderShowsOnlyWhileEmptyAndNotEditing)
{
    EXPECT_FALSE(field.isShowingPlaceholder()); // none set
    field.setPlaceholder("Bank name");
    EXPECT_TRUE(field.isShowingPlaceholder());
    // The field is still empty here, so editing alone must hide the placeholder; after "x" is
    // typed and editing ends, the text alone must keep it hidden.
    field.becomeFirstResponder();
    EXPECT_FALSE(field.isShowingPlaceholder());
    type("x");
    field.resignFirstResponder();
    EXPECT_FALSE(field.isShowingPlaceholder());
    field.setText({});
    EXPECT_TRUE(field.isShowingPlaceholder());
}

TEST_F(TextFieldTest, PlaceholderIsDrawnInItsColourAndGoneOnceThereIsText)
{
    const juce::Colour tint(0xff40c0f0);
    // Wide letters give plenty of fully covered pixels. Antialiased edges blend with what lies
    // behind and do not match the tint exactly.
    field.setPlaceholder("WWWW");
    field.setPlaceholderColour(tint);
    // Paints the field and its children into a cleared image of the field's own size and counts
    // the pixels equal to the tint. The tint is opaque, so its premultiplied value is the one a
    // fully covered pixel holds.
    auto countTinted = [&]
    {
        juce::Image image(juce::Image::ARGB, 200, 30, true);
        juce::Graphics g(image);
        field.paintEntireComponent(g, true);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getPixelARGB().getNativeARGB() ==
                    tint.getPixelARGB().getNativeARGB())
                    ++count;
        return count;
    };
    EXPECT_GT(countTinted(), 20);
    field.setText("typed");
    EXPECT_EQ(countTinted(), 0);
}

TEST_F(TextFieldTest, SecureEntryHidesTheCharactersButKeepsTheText)
{
    field.setSecureTextEntry(true);
    // Inserted after masking is on, so text() has to return the real characters and not the ones
    // drawn in their place.
    field.editor().insertTextAtCaret("hunter2");
    EXPECT_EQ(field.text(), "hunter2");
    EXPECT_NE(field.editor().getPasswordCharacter(), 0);
    field.setSecureTextEntry(false);
    EXPECT_EQ(field.editor().getPasswordCharacter(), 0);
}

TEST_F(TextFieldTest, TextStartsInTheSystemFontAndTheStylesColours)
{
    using platform::ui::Fonts;
    using platform::ui::Style;
    const auto system = Fonts::system(Style::textSize);
    // The field's answer and the font the editor draws with are separate values, so both are
    // checked.
    for (const auto& font : { field.font(), field.editor().getFont() })
    {
        EXPECT_EQ(font.getTypefaceName(), system.getTypefaceName());
        EXPECT_EQ(font.getTypefaceStyle(), system.getTypefaceStyle());
        EXPECT_FLOAT_EQ(font.getHeight(), system.getHeight());
    }
    EXPECT_EQ(field.editor().findColour(juce::TextEditor::textColourId), Style::text);
    EXPECT_EQ(field.placeholderColour(), Style::dimText);
}

TEST_F(TextFieldTest, EditorFollowsTheFieldsLooks)
{
    field.setFont(juce::Font(24.0f));
    field.setTextColour(juce::Colours::orange);
    field.setAlignment(platform::ui::TextAlignment::right);
    EXPECT_FLOAT_EQ(field.editor().getFont().getHeight(), 24.0f);
    EXPECT_EQ(field.editor().findColour(juce::TextEditor::textColourId), juce::Colours::orange);
    EXPECT_TRUE(field.editor().getJustificationType().testFlags(juce::Justification::right));
    // The editor is inset by 4 on the left and right and keeps the full height: 200 - 4 - 4 = 192.
    EXPECT_EQ(field.editor().getBounds(), juce::Rectangle<int>(4, 0, 192, 30));
}

} // namespace
