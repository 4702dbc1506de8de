/*
 * Covers a trigger pad and the starting layout of an option selector. The pad tests set its tag,
 * frame, pressed state and sample name directly and read back the press picture and label. Another
 * plays touches through the dispatcher to a recording delegate, which shows that the pad reports
 * fingers but leaves its own lighting alone. The selector test needs no fixture, as it looks only
 * at a newly built control.
 */
#include "ui/controls/TriggerPad.h"
#include "ui/controls/OptionSelector.h"
#include "ui/controls/WidgetPictures.h"

#include "platform/ui/ImageLibrary.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::OptionSelector;
using orvane::TriggerPad;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::TouchSet;
using platform::ui::View;

using Rect = juce::Rectangle<float>;

struct TriggerPadTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock{ 5.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    TouchDispatcher dispatcher{ root };
    TriggerPad pad{ Rect(100, 100, 100, 100) };

    // Runs once before the first fixture is built, so the shared library has the widget pictures
    // by the time a pad is constructed.
    static void SetUpTestSuite() { orvane::registerWidgetPictures(platform::ui::ImageLibrary::shared()); }

    TriggerPadTest()
    {
        root.setWindowRoot(true);
        root.addSubview(pad);
    }
    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

TEST_F(TriggerPadTest, TheTagIsTheNoteAndPadsCountFromNote111)
{
    const struct
    {
        // The pad number is the tag minus 111 with no clamping, so a tag of 36 gives -75.
        int tag, note, padNumber;
    } cases[] = { { 111, 111, 0 }, { 126, 126, 15 }, { 36, 36, -75 } };
    for (const auto& c : cases)
    {
        pad.setTag(c.tag);
        EXPECT_EQ(pad.noteNumber(), c.note);
        EXPECT_EQ(pad.padNumber(), c.padNumber);
    }
}

TEST_F(TriggerPadTest, TheLitPictureShowsOnlyWhilePressedAndKeepsItsMargins)
{
    EXPECT_TRUE(pad.pressView().isHidden());
    EXPECT_FALSE(pad.isFocused());
    // In the 100 by 100 pad this leaves margins of 4 at the left and right and 6 at the top and
    // bottom.
    pad.pressView().setFrame({ 4, 6, 92, 88 });

    clock.advance(1.5);
    pad.setPressed(true);
    EXPECT_FALSE(pad.pressView().isHidden());
    EXPECT_EQ(pad.pressedTime(), clock.now());
    EXPECT_EQ(pad.pressView().frame(), Rect(4, 6, 92, 88));

    pad.setFrame({ 100, 100, 120, 80 });
    // The margins stay fixed and the picture takes the change: 120 - 8 is 112 and 80 - 12 is 68.
    EXPECT_EQ(pad.pressView().frame(), Rect(4, 6, 112, 68));

    const double pressedAt = clock.now();
    clock.advance(1.0);
    pad.setPressed(false);
    EXPECT_TRUE(pad.pressView().isHidden());
    EXPECT_EQ(pad.pressedTime(), pressedAt); // releasing keeps the time of the press

    pad.setSelected(true); // selecting is pressing
    EXPECT_TRUE(pad.isPressed());
    EXPECT_FALSE(pad.pressView().isHidden());
    pad.setFocused(true);
    EXPECT_TRUE(pad.isFocused());
    EXPECT_FALSE(pad.pressView().isHidden());
}

TEST_F(TriggerPadTest, APadMadeWithoutASizeFillsItselfWhenItGetsOne)
{
    // Growing from no size, the press picture and the label have no margins to keep, so both take
    // the pad's full bounds.
    TriggerPad unsized;
    unsized.setFrame({ 10, 10, 80, 60 });
    EXPECT_EQ(unsized.pressView().frame(), Rect(0, 0, 80, 60));
    EXPECT_EQ(unsized.sampleNameLabel().frame(), Rect(0, 0, 80, 60));
}

TEST_F(TriggerPadTest, ASampleNameSitsInsideTheMarginsAndALongOneIsCutToThePad)
{
    auto& label = pad.sampleNameLabel();
    pad.setSampleName("Kick", 5.0f);
    EXPECT_EQ(label.text(), "Kick");
    EXPECT_EQ(label.frame().getX(), 5.0f);
    EXPECT_EQ(label.frame().getY(), 5.0f);
    // The margin is taken off both sides: 100 - 2 * 5 leaves 90.
    EXPECT_LE(label.frame().getWidth(), 90.0f);
    EXPECT_EQ(label.displayedLines().size(), 1u);

    pad.setSampleName(" ", 5.0f); // a blank name leaves the name shown
    EXPECT_EQ(label.text(), "Kick");

    // Twelve repeats make 288 characters, too many for the pad, so the label takes the whole 90 by
    // 90 area and the text has to be shortened.
    pad.setSampleName(juce::String::repeatedString("A very long sample name ", 12), 5.0f);
    EXPECT_EQ(label.frame(), Rect(5, 5, 90, 90));
    const auto lines = label.displayedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(static_cast<float>(lines.size()) * label.font().getHeight(), 90.0f);
    // Either form of ellipsis is accepted, the single character or three full stops.
    EXPECT_TRUE(lines.back().endsWith(juce::String::fromUTF8("\xe2\x80\xa6")) ||
                lines.back().endsWith("..."));
}

// Keeps the size of the touch set with each call, so two fingers reported one at a time can be
// told from one call carrying both.
struct PadHeard : orvane::TriggerPadDelegate
{
    std::vector<std::pair<char, size_t>> calls; // 'd' or 'u', and how many touches
    void triggerDown(TriggerPad&, const TouchSet& t) override { calls.push_back({ 'd', t.size() }); }
    void triggerUp(TriggerPad&, const TouchSet& t) override { calls.push_back({ 'u', t.size() }); }
};

TEST_F(TriggerPadTest, EveryFingerLandingAndLeavingIsPassedOnAndMovesAreNot)
{
    PadHeard heard;
    pad.setDelegate(&heard);
    play(TouchScript()
             .down(0, { 120, 120 })
             .wait(0.02)
             .down(1, { 170, 170 })
             .wait(0.02)
             .move(0, { 130, 130 })
             .wait(0.02)
             .up(0, { 130, 130 })
             .wait(0.02)
             .cancel(1));
    using Call = std::pair<char, size_t>;
    // The second finger arrives while the first is down, yet its call carries one touch. The move
    // leaves no entry, and the cancelled finger is reported through triggerUp() like a lifted one.
    EXPECT_EQ(heard.calls, (std::vector<Call>{ { 'd', 1 }, { 'd', 1 }, { 'u', 1 }, { 'u', 1 } }));
    EXPECT_FALSE(pad.isPressed()); // lighting is the owner's business
}

TEST(OptionSelector, StartsEmptyWithSquareStepButtonsAtBothEnds)
{
    // The second frame is away from the origin to show that the buttons are placed in the
    // selector's own coordinates. Their side is its height, so the right one starts at 200 - 40 =
    // 160, or at 120 - 24 = 96.
    const Rect frames[] = { { 0, 0, 200, 40 }, { 30, 50, 120, 24 } };
    for (const auto& f : frames)
    {
        OptionSelector selector{ f };
        const float w = f.getWidth(), h = f.getHeight();
        EXPECT_TRUE(selector.options().isEmpty());
        EXPECT_EQ(selector.leftButton().frame(), Rect(0, 0, h, h));
        EXPECT_EQ(selector.rightButton().frame(), Rect(w - h, 0, h, h));
        EXPECT_EQ(selector.leftButton().currentTitle(), "<");
        EXPECT_EQ(selector.rightButton().currentTitle(), ">");
        EXPECT_EQ(selector.imageDisplay(), nullptr);
        EXPECT_EQ(selector.textDisplay(), nullptr);
    }
}

} // namespace
