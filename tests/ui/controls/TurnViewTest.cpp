/*
 * Checks how a turntable view turns its records, on its timer and under a finger. Speeds are in
 * turns a second, with 0.2775 as the playing default, and the records are drawn turning at twice
 * that figure. Some tests advance the manual clock and call updateVinyl() themselves to see a
 * single tick; others start the timers or play touches and let the clock drive the view. A
 * delegate counts touches, updates and ticks. Angles are read back from the views' transforms,
 * where whole turns are lost.
 */
#include "ui/controls/TurnView.h"
#include "ui/controls/WidgetPictures.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using orvane::TurnView;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** The turn of a rotation, in (-pi, pi]. */
double angleOf(const juce::AffineTransform& t)
{
    // A rotation holds its cosine in mat00 and its sine in mat10, so this recovers the angle
    // whatever the translation.
    return std::atan2(static_cast<double>(t.mat10), static_cast<double>(t.mat00));
}

struct Heard : orvane::TurnViewDelegate
{
    int touched = 0, updated = 0, ticks = 0;
    void turnTouched(TurnView&) override { ++touched; }
    void turnUpdated(TurnView&) override { ++updated; }
    void timer(TurnView&) override { ++ticks; }
};

struct TurnViewTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock{ 5.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    TouchDispatcher dispatcher{ root };
    // Held by pointer so that a test can swap in a fresh turntable for each case.
    std::unique_ptr<TurnView> turntable;
    Heard heard;

    static void SetUpTestSuite() { orvane::registerWidgetPictures(platform::ui::ImageLibrary::shared()); }

    TurnViewTest()
    {
        turntable = std::make_unique<TurnView>(Rect(100, 100, 319, 319));
        root.setWindowRoot(true);
        root.addSubview(*turntable);
        turntable->setDelegate(&heard);
    }
    void play(const TouchScript& script) { script.play(dispatcher, clock); }

    /** A window point at this angle (radians, clockwise on screen from the right) about the centre. */
    Point around(double angle, float radius = 100.0f) const
    {
        // The centre has to match the frame the turntable is built with: 100 + 319 / 2 is 259.5
        // both ways.
        return Point(259.5f, 259.5f) +
               Point(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))) * radius;
    }
};

TEST_F(TurnViewTest, EachTickEasesThePlayingSpeedTowardsTheDefaultOrLetsItDieAwayWhenStopped)
{
    // While playing, a tick closes 70 percent of the gap to 0.2775: from 0 the speed becomes
    // 0.19425, from -0.5 it becomes 0.04425. When stopped, 30 percent of the speed is left, so
    // 0.2775 falls to 0.08325. A record already at the default sends no update, while one that is
    // stopped and still does.
    const struct
    {
        const char* what;
        bool playing, fingerDown;
        float before, after;
        bool updated;
    } cases[] = {
        { "playing, fast", true, false, 1.0f, 0.2775f + 0.7225f * 0.3f, true },
        { "playing, still", true, false, 0.0f, 0.2775f * 0.7f, true },
        { "playing, backwards", true, false, -0.5f, -0.5f + 0.7775f * 0.7f, true },
        { "playing at the default", true, false, 0.2775f, 0.2775f, false },
        { "stopped", false, false, 0.2775f, 0.08325f, true },
        { "stopped and still", false, false, 0.0f, 0.0f, true },
        { "playing under a finger", true, true, 1.0f, 1.0f, false },
        { "stopped under a finger", false, true, 1.0f, 1.0f, false }, // a scratch is not damped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new turntable for each case keeps the previous case's speed, finger and tick time out
        // of this one.
        turntable = std::make_unique<TurnView>(Rect(100, 100, 319, 319));
        root.addSubview(*turntable);
        turntable->setDelegate(&heard);
        turntable->setPlaying(c.playing);
        EXPECT_FLOAT_EQ(turntable->velocity(), 0.2775f); // starting or stopping, it sets off at the default
        if (c.fingerDown)
            play(TouchScript().down(0, around(0.0)));
        // The speed is set after the finger lands, because landing stops the record and would wipe
        // it out.
        turntable->setVelocity(c.before);
        // The touch may already have reported updates; from here the count covers the tick alone.
        heard.updated = 0;
        clock.advance(0.05);
        turntable->updateVinyl();
        EXPECT_NEAR(turntable->velocity(), c.after, 1e-6);
        EXPECT_EQ(heard.updated, c.updated ? 1 : 0);
        if (c.fingerDown)
            play(TouchScript().up(0, around(0.0)));
    }
}

TEST_F(TurnViewTest, RecordsTurnByTwiceTheSpeedBeforeTheTickAndTheWheelOnlyWhilePlaying)
{
    turntable->updateVinyl(); // the first call only notes the time
    clock.advance(0.3);
    turntable->updateVinyl();
    EXPECT_TRUE(turntable->slipmat().transform().isIdentity());

    turntable->setPlaying(true);
    clock.advance(0.05);
    turntable->updateVinyl();
    // The angle for one tick: 0.05 s at 0.2775 turns a second is 0.013875 turns, about 0.0872
    // radians. vinylTransform() holds this single angle, while the slipmat and vinyl views show it
    // doubled.
    const double a = 0.05 * twoPi * 0.2775;
    EXPECT_NEAR(angleOf(turntable->slipmat().transform()), 2 * a, 1e-5);
    EXPECT_NEAR(angleOf(turntable->vinyl().transform()), 2 * a, 1e-5);
    EXPECT_NEAR(angleOf(turntable->vinylTransform()), a, 1e-5);
    // The rate equals twoPi * 0.2775, so the wheel turns by the same single angle, half as far as
    // the records.
    EXPECT_NEAR(angleOf(turntable->wheel().transform()), 0.05 * 1.743583922742335, 1e-5);

    // Stopped: the records move by the speed they had, which then falls; the wheel stays.
    turntable->setPlaying(false);
    // Has to follow setPlaying(), which puts the speed back to the default when stopping as well
    // as when starting.
    turntable->setVelocity(0.5f);
    const double wheel = angleOf(turntable->wheel().transform());
    const double records = angleOf(turntable->slipmat().transform());
    clock.advance(0.05);
    turntable->updateVinyl();
    // The tick turns the records with the old speed, 0.5, and afterwards cuts it to 0.5 * 0.3 =
    // 0.15. Using the new speed for the turn would give less than a third of this angle.
    EXPECT_NEAR(angleOf(turntable->slipmat().transform()) - records, 2 * 0.05 * twoPi * 0.5, 1e-5);
    EXPECT_FLOAT_EQ(turntable->velocity(), 0.15f);
    EXPECT_NEAR(angleOf(turntable->wheel().transform()), wheel, 1e-6);
}

TEST_F(TurnViewTest, PlayingOnTheTimerTheRecordsTurnThirtyThreeAndAThirdTimesAMinute)
{
    turntable->setPlaying(true);
    turntable->startTimers();
    clock.advance(0.9);
    // One tick comes every 0.05 s, so 0.9 s makes 18.
    EXPECT_EQ(heard.ticks, 18);
    // 0.9 s at 0.555 turns a second, modulo whole turns.
    const double expected = std::remainder(0.9 * 0.555 * twoPi, twoPi);
    // 0.9 * 0.555 is 0.4995 turns, just short of the half turn where angleOf() jumps from pi to
    // -pi. The gap is about 0.003 radians, wider than the tolerance; a longer run could land on
    // the jump and fail for a tiny error.
    EXPECT_NEAR(angleOf(turntable->slipmat().transform()), expected, 1e-3);
    EXPECT_FLOAT_EQ(turntable->velocityRatio(), 1.0f);

    turntable->stopTimers();
    clock.advance(0.5);
    EXPECT_EQ(heard.ticks, 18);
}

TEST_F(TurnViewTest, AFingerSetsTheSpeedFromItsTurnAboutTheCentreUpToTheLimitEitherWay)
{
    const double deg = juce::MathConstants<double>::pi / 180.0;
    // Speed is the turn divided by the time: 36 degrees is 0.1 turn, and over 0.5 s that makes
    // 0.2. A flick of 90 degrees in 0.1 s would be 2.5 and is held to 2.22, eight times the
    // default.
    const struct
    {
        const char* what;
        double from, to, seconds;
        float velocity;
    } cases[] = {
        { "a tenth of a turn in half a second", 0.0, 36 * deg, 0.5, 0.2f },
        { "the same backwards", 0.0, -36 * deg, 0.5, -0.2f },
        { "a flick", 0.0, 90 * deg, 0.1, 2.22f },
        { "a flick backwards", 0.0, -90 * deg, 0.1, -2.22f },
        // Passing the left of the centre the angle of the finger wraps from +180 to -180 degrees.
        { "clockwise past the left", 170 * deg, 190 * deg, 0.5, static_cast<float>(20.0 / 360.0 / 0.5) },
        { "anticlockwise past the left", 190 * deg, 170 * deg, 0.5, static_cast<float>(-20.0 / 360.0 / 0.5) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the counts in place; the turntable keeps its pointer to this same object.
        heard = {};
        play(TouchScript().down(0, around(c.from)).wait(c.seconds).move(0, around(c.to)));
        EXPECT_NEAR(turntable->velocity(), c.velocity, 1e-4);
        // The angle since landing is signed and takes the short way round: from 170 to 190 degrees
        // is +20, not -340.
        EXPECT_NEAR(turntable->downAngle(), c.to - c.from, 1e-4);
        EXPECT_EQ(heard.touched, 1);
        EXPECT_EQ(heard.updated, 2); // held still for the wait, then the move
        play(TouchScript().up(0, around(c.to)));
        EXPECT_FALSE(turntable->isDown());
    }
}

TEST_F(TurnViewTest, MovesAtOneInstantAddUpInsteadOfMakingAnEndlessSpeed)
{
    const double deg = juce::MathConstants<double>::pi / 180.0;
    play(TouchScript()
             .down(0, around(0.0))
             .wait(0.05)
             .move(0, around(10 * deg))
             .move(0, around(20 * deg)) // no time has passed
             .wait(0.05)
             .move(0, around(30 * deg)));
    EXPECT_TRUE(std::isfinite(turntable->velocity()));
    // The move made with no time passed does not count as a new starting point: the last speed
    // covers 10 to 30 degrees over 0.05 s, about 1.11 turns a second. Measuring from 20 degrees
    // would give half of that.
    EXPECT_NEAR(turntable->velocity(), 20.0 / 360.0 / 0.05, 1e-3);
}

TEST_F(TurnViewTest, AFingerHeldStillForATenthOfASecondStopsTheRecord)
{
    turntable->setPlaying(true);
    play(TouchScript().down(0, around(0.0)));
    EXPECT_EQ(turntable->velocity(), 0.0f); // the landing finger stops it at once
    // Half a radian in 0.05 s leaves the record turning, and 0.09 s of stillness is just under the
    // limit. The next 0.02 s crosses it, which stops the record and sends one update.
    play(TouchScript().wait(0.05).move(0, around(0.5)).wait(0.09));
    EXPECT_GT(turntable->velocity(), 0.0f);
    heard.updated = 0;
    play(TouchScript().wait(0.02));
    EXPECT_EQ(turntable->velocity(), 0.0f);
    EXPECT_EQ(heard.updated, 1);

    // Lifting before then keeps the speed, and the record eases back to playing.
    play(TouchScript().move(0, around(0.9)).wait(0.05).up(0, around(0.9)));
    const float flung = turntable->velocity();
    EXPECT_GT(flung, 0.2775f);
    EXPECT_FALSE(turntable->heldPending());
    clock.advance(0.5);
    // The timers are not started in this test, so nothing eases the speed. Staying the same for
    // 0.5 s shows that no stop was left waiting after the finger lifted.
    EXPECT_EQ(turntable->velocity(), flung);
}

TEST_F(TurnViewTest, ARecordPictureIsFittedToTheRecordCutToADiscAndRaisedOnItsShadow)
{
    EXPECT_TRUE(turntable->recordRiser().isHidden());
    // Opaque and twice as wide as it is high, so the transparency and the square size checked
    // below must come from the fitting and cutting.
    juce::Image label(juce::Image::RGB, 100, 50, true);
    label.clear(label.getBounds(), juce::Colours::orange);

    turntable->setVinylImage(label, true, true);
    const auto& shown = turntable->vinyl().image();
    ASSERT_EQ(shown.getWidth(), 285);
    ASSERT_EQ(shown.getHeight(), 285);
    EXPECT_EQ(shown.getPixelAt(2, 2).getAlpha(), 0);     // outside the disc
    EXPECT_EQ(shown.getPixelAt(142, 142).getAlpha(), 0); // the spindle hole
    // About 102 pixels above the centre, which is inside the disc's radius of 142.5 and clear of
    // the hole.
    EXPECT_EQ(shown.getPixelAt(142, 40).getAlpha(), 255);
    EXPECT_EQ(shown.getPixelAt(142, 40).withAlpha(1.0f), juce::Colours::orange);
    EXPECT_FALSE(turntable->recordRiser().isHidden());

    turntable->setVinylImage(label, false, false); // as it is
    EXPECT_EQ(turntable->vinyl().image().getWidth(), 100);

    turntable->setVinylImage({}, false, false);
    EXPECT_TRUE(turntable->recordRiser().isHidden());
}

} // namespace
