/*
 * Sends scripted touches through a dispatcher to faders placed in a window root and checks the
 * values and events they report. A drag changes the value and sends it, but does not draw the
 * thumb; drawing follows when a value is put in with setValueNoEvent, which sends nothing. The
 * tests therefore play both sides, finger and echo. The precision editor opens from a tap and
 * joins the window root as a further view, and the bar slider tests reuse the same root, clock and
 * dispatcher.
 */
#include "ui/controls/kSlider.h"
#include "ui/controls/FaderPictures.h"
#include "ui/controls/PrecisionFaderViewController.h"
#include "ui/controls/kBarSlider.h"

#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::FaderPictures;
using orvane::kBarSlider;
using orvane::kSlider;
using orvane::KUIControl;
using platform::ui::Control;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
using Events = std::vector<unsigned>;

/** Event bits the fader sent, and every value it reported with value-changed. */
struct SliderHeard
{
    Events events;
    std::vector<float> values;
};

Control::TargetAttachment listen(KUIControl& control, SliderHeard& heard)
{
    // The handler keeps references to both arguments, so they must outlive the returned
    // attachment. The fixtures keep to this by declaring the control and its record before the
    // attachment.
    return control.addTarget(
        [&heard, &control](Control&, Control::Event e)
        {
            heard.events.push_back(static_cast<unsigned>(e));
            if (e == Control::valueChanged)
                heard.values.push_back(control.value());
        },
        Control::allEvents);
}

/** A fader 200 points high at (100, 100) with a 40-point thumb: a track of 160 points. */
struct FaderTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock{ 10.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    TouchDispatcher dispatcher{ root };
    kSlider fader{ Rect(100, 100, 60, 200) };
    SliderHeard heard;
    Control::TargetAttachment attachment = listen(fader, heard);

    FaderTest()
    {
        root.setWindowRoot(true);
        root.addSubview(fader);
        fader.setThumb(std::make_unique<View>(Rect(0, 0, 40, 40)));
        fader.setPrecisionModeEnabled(true);
    }

    /** The fader's point (x, y) in window points. */
    static Point at(float x, float y) { return { 100.0f + x, 100.0f + y }; }
    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

TEST_F(FaderTest, TheThumbSitsOnTheTrackAtTheValueInWholePoints)
{
    EXPECT_EQ(fader.trackHeightForThumb(), 160.0f);
    // The thumb's top is at (1 - value) * 160, so 0.3 gives 112, and it is centred across the
    // fader: (60 - 40) / 2 = 10.
    const std::pair<float, Rect> cases[] = { { 0.0f, Rect(10, 160, 40, 40) },
                                             { 1.0f, Rect(10, 0, 40, 40) },
                                             { 0.5f, Rect(10, 80, 40, 40) },
                                             { 0.3f, Rect(10, 112, 40, 40) } };
    for (const auto& [value, frame] : cases)
    {
        fader.setValueNoEvent(value);
        EXPECT_EQ(fader.getThumbImageFrame(), frame) << value;
    }
    EXPECT_TRUE(heard.events.empty()) << "drawing sends nothing";
}

TEST_F(FaderTest, ATouchBesideTheThumbPutsTheThumbsCentreOnTheFinger)
{
    struct Case
    {
        float y;
        float expected;
    };
    // With the thumb at the bottom (value 0), every touch above it is beside it.
    const Case cases[] = { { 100.0f, 0.5f }, { 150.0f, 0.1875f }, { 20.0f, 1.0f }, { 5.0f, 1.0f } };
    for (const auto& c : cases)
    {
        fader.setValueNoEvent(0.0f);
        heard = {};
        play(TouchScript().down(0, at(30, c.y)).up(0, at(30, c.y)));
        EXPECT_FLOAT_EQ(fader.value(), c.expected) << c.y;
        // The jump is reported before the gesture begins, as a knob's double tap is.
        EXPECT_EQ(heard.events,
                  (Events{ Control::valueChanged, Control::touchDragEnter, Control::touchDragExit }))
            << c.y;
        clock.advance(1.0);
    }
}

TEST_F(FaderTest, ADragKeepsTheGrabOffsetAndClampsAtTheEnds)
{
    fader.setValueNoEvent(0.5f); // thumb from y 80 to 120
    // The script ends with the finger still down; the next script carries on the same drag, so the
    // first can be checked part way.
    play(TouchScript().down(0, at(30, 90)).wait(0.05).move(0, at(30, 50)).wait(0.05).move(0, at(30, -300)));
    // Grabbed 10 points below the thumb's top: the top follows 10 points above the finger.
    ASSERT_EQ(heard.values.size(), 2u);
    // The finger went from 90 to 50, so the thumb's top goes from 80 to 40 and the value to 0.75.
    // Without the kept offset the thumb would jump on the first move.
    EXPECT_FLOAT_EQ(heard.values[0], 1.0f - 40.0f / 160.0f);
    EXPECT_FLOAT_EQ(heard.values[1], 1.0f);
    play(TouchScript().move(0, at(30, 250)).up(0, at(30, 250)));
    EXPECT_FLOAT_EQ(fader.value(), 0.0f);
    EXPECT_EQ(heard.events.front(), Control::touchDragEnter);
    EXPECT_EQ(heard.events.back(), Control::touchDragExit);
    // 0.5 was the last value set from outside, so the thumb is still drawn there, at 80, while
    // value() is already 0.
    EXPECT_EQ(fader.getThumbImageFrame().getY(), 80.0f) << "the drag does not draw; the echo does";
}

TEST_F(FaderTest, ATouchThatDoesNotGrabTheThumbDoesNotDrag)
{
    fader.setValueNoEvent(0.5f);

    // The bottom of the thumb picture is its shadow: pressing there holds nothing.
    orvane::registerFaderPictures(platform::ui::ImageLibrary::shared());
    kSlider shadowed{ Rect(300, 100, 60, 200) };
    root.addSubview(shadowed);
    shadowed.setThumbImage(FaderPictures::thumb, FaderPictures::thumbShadowHeight);
    SliderHeard shadowHeard;
    auto shadowAttachment = listen(shadowed, shadowHeard);
    const auto thumbFrame = shadowed.getThumbImageFrame();
    // In window points: the middle of the fader's width, two points above the bottom of the
    // picture and so within the shadow.
    const Point onShadow{ 330.0f, 100.0f + thumbFrame.getBottom() - 2.0f };
    play(TouchScript()
             .down(0, onShadow)
             .wait(0.05)
             .move(0, onShadow - Point(0, 40))
             .up(0, onShadow - Point(0, 40)));
    EXPECT_TRUE(shadowHeard.values.empty());
    // The touch counts as a gesture and is reported as begun and ended even though it holds
    // nothing.
    EXPECT_EQ(shadowHeard.events, (Events{ Control::touchDragEnter, Control::touchDragExit }));

    // Not adjusting to the finger: a touch beside the thumb moves nothing.
    fader.setAdjustsValueToFinger(false);
    play(TouchScript().down(0, at(30, 10)).wait(0.05).move(0, at(30, 40)).up(0, at(30, 40)));
    EXPECT_TRUE(heard.values.empty());
    EXPECT_FLOAT_EQ(fader.value(), 0.5f);
}

TEST_F(FaderTest, OnlyAPlainTapOnTheThumbOpensThePrecisionEditor)
{
    struct Case
    {
        const char* what;
        bool precisionEnabled;
        TouchScript script;
        bool opens;
    };
    const Point onThumb = at(30, 100); // the thumb spans 80..120 at 0.5
    // Two points along the track make a drag, one point does not, and sideways travel does not
    // count. The furthest travel decides, not the final place: going 5 points and back is still a
    // drag.
    const Case cases[] = {
        { "tap", true, TouchScript().down(0, onThumb).wait(0.05).up(0, onThumb), true },
        { "one point of travel", true,
          TouchScript()
              .down(0, onThumb)
              .wait(0.05)
              .move(0, onThumb + Point(0, 1))
              .up(0, onThumb + Point(0, 1)),
          true },
        { "sideways travel", true,
          TouchScript()
              .down(0, onThumb)
              .wait(0.05)
              .move(0, onThumb + Point(8, 0))
              .up(0, onThumb + Point(8, 0)),
          true },
        { "two points of travel", true,
          TouchScript()
              .down(0, onThumb)
              .wait(0.05)
              .move(0, onThumb + Point(0, 2))
              .up(0, onThumb + Point(0, 2)),
          false },
        { "back where it began", true,
          TouchScript()
              .down(0, onThumb)
              .wait(0.05)
              .move(0, onThumb + Point(0, 5))
              .move(0, onThumb)
              .up(0, onThumb),
          false },
        { "beside the thumb", true, TouchScript().down(0, at(30, 10)).wait(0.05).up(0, at(30, 10)), false },
        { "precision disabled", false, TouchScript().down(0, onThumb).wait(0.05).up(0, onThumb), false },
        { "cancelled", true, TouchScript().down(0, onThumb).wait(0.05).cancel(0), false },
    };
    for (const auto& c : cases)
    {
        fader.setPrecisionModeEnabled(c.precisionEnabled);
        fader.setValueNoEvent(0.5f);
        heard = {};
        play(c.script);
        EXPECT_EQ(fader.precisionEditor() != nullptr, c.opens) << c.what;
        // A cancelled touch must end its gesture as well, or a listener would believe the finger
        // is still down.
        EXPECT_EQ(heard.events.back(), Control::touchDragExit) << c.what;
        if (fader.precisionEditor() != nullptr)
        {
            EXPECT_EQ(root.subviews().back(), &fader.precisionEditor()->view()) << c.what;
            // The editor is closed here so that the next case starts without one; a leftover would
            // make a case that expects no editor fail.
            fader.exitPrecisionMode();
        }
        clock.advance(1.0);
    }
}

TEST_F(FaderTest, TheEditorCoversTheWindowShowsEchoedValuesAndATapClosesIt)
{
    fader.setValueNoEvent(0.5f);
    play(TouchScript().tap(at(30, 100)));
    auto* editor = fader.precisionEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->view().frame(), root.bounds());
    EXPECT_EQ(editor->slider(), &fader);

    fader.setValueNoEvent(1.0f);
    // Full value reads 127 in the label, which is updated by the same call that draws the fader.
    EXPECT_EQ(editor->valueLabel()->text(), "127");
    EXPECT_EQ(heard.events, (Events{ Control::touchDragEnter, Control::touchDragExit }));

    clock.advance(1.0);
    // A point well outside the fader, which spans x 100 to 160: the touch reaches the editor since
    // its view fills the window.
    play(TouchScript().tap({ 600, 300 }));
    EXPECT_EQ(fader.precisionEditor(), nullptr);
    EXPECT_EQ(root.subviews().back(), &fader);
}

TEST_F(FaderTest, ASecondFingerOnTheFaderIsIgnored)
{
    fader.setValueNoEvent(0.5f);
    play(TouchScript()
             .down(0, at(30, 100))
             .wait(0.05)
             .down(1, at(30, 10))
             .wait(0.05)
             .move(1, at(30, 190))
             .up(1, at(30, 190)));
    EXPECT_TRUE(heard.values.empty());
    // The second finger adds no enter and no exit of its own; the gesture belongs to the first
    // finger until it lifts.
    EXPECT_EQ(heard.events, (Events{ Control::touchDragEnter }));
    play(TouchScript().up(0, at(30, 100)));
    EXPECT_EQ(heard.events.back(), Control::touchDragExit);
}

TEST_F(FaderTest, ALabelledThumbCarriesItsTextAndLeavesThePrecisionEditorAsItWas)
{
    orvane::registerFaderPictures(platform::ui::ImageLibrary::shared());
    fader.setPrecisionModeEnabled(false);
    fader.setThumbImage(FaderPictures::thumb, "VOL", juce::Font(10.0f), juce::Colours::white);
    ASSERT_NE(fader.thumbView(), nullptr);
    // The fixture's plain thumb was 40 wide, so 44 shows that the picture has taken its place.
    EXPECT_EQ(fader.getThumbImageFrame().getWidth(), 44.0f);
    EXPECT_FALSE(fader.precisionModeEnabled());
    const auto subviews = fader.thumbView()->subviews();
    ASSERT_EQ(subviews.size(), 1u);
    auto* label = dynamic_cast<platform::ui::Label*>(subviews.front());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "VOL");
    EXPECT_EQ(label->frame(), fader.thumbView()->bounds());
    EXPECT_EQ(fader.subviews().size(), 1u) << "the old thumb is gone";
}

TEST_F(FaderTest, AFaderThatGoesTakesItsOpenEditorAlong)
{
    // Held by pointer so the test can destroy it while its editor is open.
    auto other = std::make_unique<kSlider>(Rect(300, 100, 60, 200));
    root.addSubview(*other);
    other->setThumb(std::make_unique<View>(Rect(0, 0, 40, 40)));
    other->setPrecisionModeEnabled(true);
    other->enterPrecisionMode();
    ASSERT_NE(other->precisionEditor(), nullptr);
    // The fixture's fader, the other fader and the open editor's view.
    EXPECT_EQ(root.subviews().size(), 3u);
    other.reset();
    // Both the destroyed fader and its editor's view must have left the root, or the later tap
    // could be dispatched to a dead view.
    EXPECT_EQ(root.subviews(), std::vector<View*>{ &fader });
    clock.advance(1.0); // the opening animations finish without it
    play(TouchScript().tap({ 600, 300 }));
}

// Bar sliders
// ------------------------------------------------------------------------------------------------

struct BarSliderTest : FaderTest
{
    kBarSlider bar{ Rect(400, 100, 30, 100) };
    SliderHeard barHeard;
    Control::TargetAttachment barAttachment = listen(bar, barHeard);

    BarSliderTest() { root.addSubview(bar); }
};

TEST_F(BarSliderTest, TheBarGrowsUpDownOrOutFromTheMiddle)
{
    // The size of the view passed in does not matter: its 10 by 10 becomes 30 by 50, the full
    // width of the slider and half its height.
    bar.setupBarSlider(std::make_unique<View>(Rect(0, 0, 10, 10)));
    ASSERT_NE(bar.barView(), nullptr);
    EXPECT_EQ(bar.value(), 0.5f);
    EXPECT_EQ(bar.barView()->frame(), Rect(0, 50, 30, 50)) << "set up growing up and drawn at once";
    EXPECT_TRUE(barHeard.events.empty());

    struct Case
    {
        kBarSlider::Growth growth;
        float value;
        Rect frame;
    };
    // Growing up, the bar covers value * 100 points from the bottom: 0.25 starts at 75. Split, it
    // covers the distance from the middle: 0.75 runs from 25 to 50, 0.25 from 50 to 75, and 0.5
    // has no height.
    const Case cases[] = {
        { kBarSlider::Growth::up, 0.25f, Rect(0, 75, 30, 25) },
        { kBarSlider::Growth::up, 1.0f, Rect(0, 0, 30, 100) },
        { kBarSlider::Growth::down, 0.25f, Rect(0, 0, 30, 25) },
        { kBarSlider::Growth::split, 0.75f, Rect(0, 25, 30, 25) },
        { kBarSlider::Growth::split, 0.25f, Rect(0, 50, 30, 25) },
        { kBarSlider::Growth::split, 0.5f, Rect(0, 50, 30, 0) },
    };
    for (const auto& c : cases)
    {
        bar.setGrowth(c.growth);
        bar.setValueNoEvent(c.value);
        EXPECT_EQ(bar.barView()->frame(), c.frame) << static_cast<int>(c.growth) << " " << c.value;
    }
}

TEST_F(BarSliderTest, TheValueFollowsTheFingerOverTheWholeHeightEvenUnderADecoratingThumb)
{
    bar.setupBarSlider(std::make_unique<View>(), std::make_unique<View>());
    EXPECT_EQ(bar.getThumbImageFrame(), Rect(0, 0, 30, 100)) << "the thumb covers the bar";
    // Window y 125 is 25 points down the bar, so 1 - 25 / 100 = 0.75; y 160 gives 0.4. No grab
    // offset applies here, although the thumb lies under the finger.
    play(TouchScript().down(0, { 415, 125 }).wait(0.05).move(0, { 415, 160 }).up(0, { 415, 160 }));
    ASSERT_EQ(barHeard.values.size(), 2u);
    EXPECT_FLOAT_EQ(barHeard.values[0], 0.75f);
    EXPECT_FLOAT_EQ(barHeard.values[1], 0.4f);
    EXPECT_EQ(bar.getThumbImageFrame(), Rect(0, 0, 30, 100)) << "and stays put";
}

} // namespace
