/*
 * Exercises a sliding switch whose thumb and tray move together, by finger and by call, with time
 * under the tests' control. A touch takes one of two paths: a tap toggles 0.3 seconds after
 * landing, while a drag that starts on the thumb switches at the ends, or by the thumb's centre on
 * release. The state can be set while the views are still on their way, so after a tap or a
 * release between the ends settle() lets the motion finish before the position is checked.
 */
#include "ui/controls/OnOffSlideButton.h"

#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/SwitchPictures.h"

#include "tests/ui/controls/SwitchEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::OnOffSlideButton;
using platform::ui::Animator;
using platform::ui::Control;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
// The standard look: a 94 x 27 tray and a 40 point cap, so the thumb travels from 0 to 54.
constexpr float switchX = 50.0f;
constexpr float switchY = 50.0f;
constexpr int lockX = 54;

/** A point on the switch, in window points, from a point in the switch. */
Point onSwitch(float x, float y = 13.0f)
{
    return { switchX + x, switchY + y };
}

// Every test on this fixture starts with the switch off, in its standard look and with an empty
// event list. Cases that share one test have to reset these themselves.
struct SlideSwitch : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 400, 300) };
    OnOffSlideButton button{ Rect(switchX, switchY, 94, 27) };
    TouchDispatcher dispatcher{ root };
    Events events;
    Control::TargetAttachment attachment =
        button.addTarget([this](Control&, Control::Event e) { events.push_back(e); }, Control::allEvents);

    SlideSwitch()
    {
        orvane::registerSwitchPictures(ImageLibrary::shared());
        root.setWindowRoot(true);
        root.addSubview(button);
        button.setupOnOffButton();
    }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }

    /** Lets every animation reach its end. */
    void settle()
    {
        // Time goes first: a toggle or settling step that falls due may start a motion, which
        // finishAll then completes. One second is well past the tap delay, so a tap that should
        // have been dropped shows up here.
        clock.advance(1.0);
        Animator::finishAll();
    }

    /** Where the tray is, relative to where it is at the off end. */
    int trayShift() const { return static_cast<int>(button.backgroundView()->frame().getX()) + lockX; }
};

// Taps -----------------------------------------------------------------------------------------------------

TEST_F(SlideSwitch, TheStandardLookPutsTheTrayAtTheOffEndWithTheThumbOverItsLeftEdge)
{
    // The tray is 94 + 54 = 148 wide, so it fills the 94 point mask at both ends of its travel:
    // from -54 it reaches 94, from 0 it reaches 148.
    EXPECT_EQ(button.backgroundView()->frame(), Rect(-54, 0, 148, 27));
    EXPECT_EQ(button.maskView()->frame(), Rect(0, 0, 94, 27));
    EXPECT_EQ(button.thumbView()->frame(), Rect(0, 0, 40, 27));
    EXPECT_EQ(button.thumbLockX(), lockX);
    EXPECT_TRUE(button.isHorizontal());
    // The shadow lies between the tray and the thumb.
    const auto subviews = button.subviews();
    ASSERT_EQ(subviews.size(), 3u);
    EXPECT_EQ(subviews[1], button.shadowView());
    EXPECT_EQ(subviews[2], button.thumbView());
}

TEST_F(SlideSwitch, ATapTogglesThreeTenthsOfASecondAfterTheFingerLandsLiftedOrNot)
{
    struct Case
    {
        const char* what;
        Point at;
        double hold;
        Events afterToggle;
    };
    const Case cases[] = {
        { "tap on the thumb", onSwitch(20), 0.05, { began, ended, changed } },
        { "tap beside the thumb", onSwitch(70), 0.05, { began, ended, changed } },
        { "finger held on the thumb", onSwitch(20), 0.6, { began, changed, ended } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        button.setToggle(false, false);
        events.clear();
        // 0.29 is one hundredth short of the delay. A finger lifted at 0.05 is followed by 0.24
        // more of waiting; one held for 0.6 stays down through the toggle at 0.3, so its change is
        // reported before its end.
        const bool liftedEarly = c.hold < 0.29;
        play(TouchScript().down(0, c.at));
        if (liftedEarly)
            play(TouchScript().wait(c.hold).up(0, c.at).wait(0.29 - c.hold));
        else
            play(TouchScript().wait(0.29));
        EXPECT_FALSE(button.isOn());
        play(TouchScript().wait(0.01));
        EXPECT_TRUE(button.isOn());
        if (!liftedEarly)
            play(TouchScript().wait(c.hold - 0.3).up(0, c.at));
        EXPECT_TRUE(button.isOn());
        EXPECT_EQ(events, c.afterToggle);
        settle();
        EXPECT_EQ(button.thumbX(), lockX);
        EXPECT_EQ(trayShift(), lockX);
    }
}

TEST_F(SlideSwitch, ADoubleTapTogglesOnce)
{
    play(TouchScript().tap(onSwitch(20)).wait(0.1).tap(onSwitch(20)).wait(0.5));
    EXPECT_TRUE(button.isOn());
    EXPECT_EQ(events, (Events{ began, ended, began, ended, changed }));
}

// Dragging -------------------------------------------------------------------------------------------------

TEST_F(SlideSwitch, DraggingTheThumbToAnEndSwitchesTheMomentItArrivesWithOneChange)
{
    play(TouchScript().down(0, onSwitch(20)).wait(0.05).move(0, onSwitch(50)));
    // The finger took hold 20 points into the thumb and moved 30, so the thumb goes from 0 to 30.
    EXPECT_EQ(button.thumbX(), 30);
    EXPECT_EQ(trayShift(), 30); // the tray slides with the thumb
    EXPECT_FALSE(button.isOn());
    // Sliding gives up the tap, which would otherwise toggle the switch 0.3 seconds after the
    // finger landed.
    EXPECT_FALSE(button.isSingleTapPending());

    play(TouchScript().wait(0.05).move(0, onSwitch(74)));
    EXPECT_EQ(button.thumbX(), lockX);
    EXPECT_TRUE(button.isOn());
    EXPECT_EQ(events, (Events{ began, changed }));

    // Past the end the thumb stays and nothing more is said; back at 0 it switches off.
    play(TouchScript().wait(0.05).move(0, onSwitch(90)).wait(0.05).move(0, onSwitch(40)));
    EXPECT_TRUE(button.isOn());
    // The thumb follows the finger's last step, not its distance from where it took hold: from 90
    // to 40 is -50, and 54 - 50 = 4. Overrun past an end is therefore not made up on the way back.
    EXPECT_EQ(button.thumbX(), 4);
    play(TouchScript().wait(0.05).move(0, onSwitch(-10)).wait(0.5).up(0, onSwitch(-10)));
    // 4 - 50 is limited to 0, and reaching 0 is what switches off; at 4 the switch was still on.
    EXPECT_FALSE(button.isOn());
    EXPECT_EQ(button.thumbX(), 0);
    EXPECT_EQ(events, (Events{ began, changed, changed, ended }));
}

TEST_F(SlideSwitch, AThumbLetGoBetweenTheEndsSettlesByItsCentreAndSaysSoOnlyWhenTheStateChanged)
{
    struct Case
    {
        bool startOn;
        float dragBy;
        bool endsOn;
        Events expected;
    };
    // The switch's middle is 47: a thumb at 7 has its centre at 27, at 8 at 28 ... at 30 at 50.
    const Case cases[] = {
        { false, 20.0f, false, { began, ended } },
        { false, 30.0f, true, { began, changed, ended } },
        { true, -20.0f, true, { began, ended } },
        { true, -30.0f, false, { began, changed, ended } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << (c.startOn ? "on" : "off") << " by " << c.dragBy);
        button.setToggle(c.startOn, false);
        events.clear();
        // Takes hold at the thumb's middle wherever the state has put it: 20 when off, 74 when on.
        // From on, a drag by -20 leaves the thumb at 34 with its centre at 54, past 47, so it
        // stays on; by -30 the centre is at 44 and it goes off.
        const float from = static_cast<float>(button.thumbX()) + 20.0f;
        play(TouchScript()
                 .down(0, onSwitch(from))
                 .wait(0.05)
                 .move(0, onSwitch(from + c.dragBy))
                 .wait(0.05)
                 .up(0, onSwitch(from + c.dragBy)));
        EXPECT_EQ(button.isOn(), c.endsOn);
        EXPECT_EQ(events, c.expected);
        settle();
        EXPECT_EQ(button.thumbX(), c.endsOn ? lockX : 0);
        EXPECT_EQ(events, c.expected); // the cancelled tap never fires
    }
}

TEST_F(SlideSwitch, ATouchThatBeginsBesideTheThumbNeverMovesItButStillTaps)
{
    play(TouchScript()
             .down(0, onSwitch(60))
             .wait(0.05)
             .move(0, onSwitch(10))
             .wait(0.05)
             .move(0, onSwitch(90)));
    // Whether a touch drags is decided where it lands. 60 is beyond the thumb's 0 to 40, so
    // crossing the thumb later does not pick it up.
    EXPECT_EQ(button.thumbX(), 0);
    EXPECT_FALSE(button.isDragging());
    play(TouchScript().wait(0.3).up(0, onSwitch(90)));
    // Moves beside the thumb do not cancel the tap: 0.4 seconds after landing the toggle has come,
    // with the finger still down.
    EXPECT_TRUE(button.isOn());
    EXPECT_EQ(events, (Events{ began, changed, ended }));
}

TEST_F(SlideSwitch, ACancelledTouchPutsTheThumbBackAndNeverToggles)
{
    play(TouchScript().down(0, onSwitch(20)).wait(0.05).move(0, onSwitch(45)));
    EXPECT_EQ(button.thumbX(), 25);
    dispatcher.cancelAll();
    settle();
    EXPECT_EQ(button.thumbX(), 0);
    EXPECT_FALSE(button.isOn());
    EXPECT_EQ(events, (Events{ began, ended }));

    // A plain tap cancelled before its toggle is due is not a tap.
    events.clear();
    // 0.1 seconds is inside the delay, so settle() would run a toggle that the cancel had left
    // pending.
    play(TouchScript().down(0, onSwitch(20)).wait(0.1));
    dispatcher.cancelAll();
    settle();
    EXPECT_FALSE(button.isOn());
    EXPECT_EQ(events, (Events{ began, ended }));
}

// Setting it -----------------------------------------------------------------------------------------------

TEST_F(SlideSwitch, SetValueNoEventChangesTheStateOnlyAndSetToggleMovesTheThumbToo)
{
    // 5 reads back as 1, and the thumb stays at the off end, so state and position disagree until
    // setToggle is called.
    button.setValueNoEvent(5);
    EXPECT_TRUE(button.isOn());
    EXPECT_EQ(button.value(), 1);
    EXPECT_EQ(button.thumbX(), 0);

    // The state is already on, so this shows that setToggle places the thumb even when the state
    // does not change.
    button.setToggle(true, true);
    EXPECT_EQ(button.thumbView()->presentation().frame().getX(), 0.0f); // on its way
    clock.advance(OnOffSlideButton::thumbAnimationDuration);
    EXPECT_EQ(button.thumbView()->presentation().frame().getX(), static_cast<float>(lockX));
    EXPECT_EQ(trayShift(), lockX);
    EXPECT_TRUE(events.empty());
}

TEST_F(SlideSwitch, EnablingShowsThumbAndTrayAgainWithTheThumbAtItsStatesEnd)
{
    // On is used because its end is 54; with off, a thumb left at 0 would look right by chance.
    button.setToggle(true, false);
    button.setEnabled(false);
    EXPECT_EQ(button.thumbView()->alpha(), 0.0f);
    EXPECT_EQ(button.backgroundView()->alpha(), 0.0f);
    EXPECT_EQ(button.hitTest({ 20, 13 }), nullptr);

    button.setEnabled(true);
    EXPECT_EQ(button.thumbView()->alpha(), 1.0f);
    EXPECT_EQ(button.backgroundView()->alpha(), 1.0f);
    EXPECT_TRUE(button.isOn());
    EXPECT_EQ(button.thumbX(), lockX);
    EXPECT_EQ(trayShift(), lockX);
}

TEST_F(SlideSwitch, DisablingDropsAPendingTap)
{
    play(TouchScript().tap(onSwitch(20)));
    button.setEnabled(false);
    // Enabled again at once, so that a tap still pending would be free to toggle when settle()
    // moves the clock.
    button.setEnabled(true);
    settle();
    EXPECT_FALSE(button.isOn());
}

TEST_F(SlideSwitch, TheSettleAnimationsStepTwelvePointsAtATimeWithoutChangingTheState)
{
    button.setToggle(true, false);
    button.animateToZero();
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i)
    {
        clock.advance(OnOffSlideButton::settleInterval);
        positions.push_back(button.thumbX());
    }
    // 54 falls by 12 to 42, 30, 18 and 6. The next step would be -6 and stops at 0, and the sixth
    // shows that it stays there.
    EXPECT_EQ(positions, (std::vector<int>{ 42, 30, 18, 6, 0, 0 }));
    EXPECT_EQ(trayShift(), 0);
    EXPECT_TRUE(button.isOn());

    button.animateToThumbLock();
    clock.advance(1.0);
    EXPECT_EQ(button.thumbX(), lockX);
    EXPECT_TRUE(events.empty());
}

TEST(SlideSwitchShape, AStandingSwitchSlidesAlongYAndItsTrayWithIt)
{
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 200, 200) };
    root.setWindowRoot(true);
    OnOffSlideButton button{ Rect(10, 10, 30, 100) };
    root.addSubview(button);
    TouchDispatcher dispatcher{ root };

    auto mask = std::make_unique<View>(Rect(0, 0, 30, 100));
    auto tray = std::make_unique<View>(Rect(0, 0, 30, 160));
    button.setBackgroundView(std::move(tray), std::move(mask));
    button.setThumbView(std::make_unique<ImageView>(Rect(0, 0, 30, 40)));
    EXPECT_FALSE(button.isHorizontal());
    // The thumb can travel 100 - 40 = 60, and the tray is 100 + 60 long. thumbLockX gives that
    // travel even though it runs along y here.
    EXPECT_EQ(button.backgroundView()->frame(), Rect(0, -60, 30, 160));
    EXPECT_EQ(button.thumbLockX(), 60);

    int changes = 0;
    auto counted = button.addTarget([&](Control&, Control::Event) { ++changes; }, Control::valueChanged);
    // These are window points: y 30 is 20 in the switch, on the thumb. The finger travels 70
    // points, 10 more than the thumb can, which gives one change on arrival and none on release.
    TouchScript().drag({ 25, 30 }, { 25, 100 }, 0.2, 7).play(dispatcher, clock);
    EXPECT_TRUE(button.isOn());
    EXPECT_EQ(button.thumbView()->frame().getY(), 60.0f);
    EXPECT_EQ(button.backgroundView()->frame().getY(), 0.0f);
    EXPECT_EQ(changes, 1);

    button.forceVertical(false);
    EXPECT_TRUE(button.isHorizontal());
}

TEST(SlideSwitchShape, ASwitchWithoutThumbOrTrayPlacesNothingAndReadsZero)
{
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    OnOffSlideButton button{ Rect(0, 0, 94, 27) };
    button.setToggle(true, true);
    EXPECT_TRUE(button.isOn());
    EXPECT_EQ(button.thumbX(), 0);
    EXPECT_EQ(button.thumbLockX(), 0);
    // No expectation follows: this runs the settling steps with no view to move.
    button.animateToZero();
    clock.advance(1.0);
}

TEST(SlideSwitchOffset, SetOffsetPlacesAViewAtItsBoundsOriginPlusTheOffset)
{
    View view{ Rect(5, 7, 30, 20) };
    // The view's bounds begin at 0, 0, so the frame's own 5 and 7 play no part: x becomes 0 - 12
    // and y 0, with the size kept.
    orvane::setOffset(view, -12);
    EXPECT_EQ(view.frame(), Rect(-12, 0, 30, 20));
}

} // namespace
