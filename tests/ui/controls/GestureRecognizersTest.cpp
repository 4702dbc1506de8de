/*
 * Plays scripted touches at three gesture recognizers attached to a list view and compares the
 * states their targets hear with the expected sequence. The fixture's dispatcher delivers the
 * touches and a manual clock supplies the time, so waits in a script take no real time. A finger
 * left down by one script is carried on by the next, which lets a test look at a recognizer in
 * mid-gesture.
 */
#include "ui/controls/GrabGestureRecognizer.h"
#include "ui/controls/PanOutsideGestureRecognizer.h"
#include "ui/controls/PluckGestureRecognizer.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::GrabGestureRecognizer;
using orvane::PanOutsideGestureRecognizer;
using orvane::PluckGestureRecognizer;
using platform::ui::GestureRecognizer;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
using State = GestureRecognizer::State;
using States = std::vector<State>;

struct RecognizerTest : ::testing::Test
{
    ManualToolkitClock clock{ 5.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    TouchDispatcher dispatcher{ root };
    // The list covers x 100 to 300 and y 100 to 400 of the root, and the touch points in the tests
    // are given in root points.
    View list{ Rect(100, 100, 200, 300) };
    States heard;

    RecognizerTest()
    {
        root.setWindowRoot(true);
        root.addSubview(list);
    }
    void play(const TouchScript& script) { script.play(dispatcher, clock); }
    void listen(GestureRecognizer& r)
    {
        // The state is read while the target runs, so the list keeps every reported step in order,
        // including ones passed through within a single touch event.
        r.addTarget([this](GestureRecognizer& g) { heard.push_back(g.state()); });
    }
};

TEST_F(RecognizerTest, APanOutsideBeginsOnlyWhenTheFingerLeavesTheContainer)
{
    const struct
    {
        const char* what;
        bool ignoreVertical;
        // In the first case (290, 200) is still inside, (310, 200) is past the right edge at 300
        // and begins the pan, (330, 210) changes it, and the lift ends it. With vertical ignored
        // only x matters, so 200 and 250 stay inside however far y goes.
        std::vector<Point> path; // landing, then moves; lifts at the last point
        States states;
    } cases[] = {
        { "out through the right, on, lift",
          false,
          { { 200, 200 }, { 290, 200 }, { 310, 200 }, { 330, 210 } },
          { State::began, State::changed, State::ended } },
        { "out through the left",
          true,
          { { 200, 200 }, { 90, 200 }, { 60, 200 } },
          { State::began, State::changed, State::ended } },
        { "out through the top", false, { { 200, 200 }, { 200, 90 } }, { State::began, State::ended } },
        { "up and down, ignoring vertical",
          true,
          { { 200, 120 }, { 200, 20 }, { 250, 600 }, { 200, 700 } },
          {} },
        { "lifted inside", false, { { 200, 200 }, { 250, 250 }, { 290, 390 } }, {} },
        { "on the edge is still inside", false, { { 200, 200 }, { 300, 400 } }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own recognizer and removes it at the end; one left behind would go on
        // adding its states to the shared list.
        auto& pan = list.addGestureRecognizer<PanOutsideGestureRecognizer>();
        pan.setContainerView(&list);
        pan.setIgnoreVertical(c.ignoreVertical);
        listen(pan);
        heard.clear();
        TouchScript script;
        script.down(0, c.path.front());
        for (size_t i = 1; i < c.path.size(); ++i)
            script.wait(0.02).move(0, c.path[i]);
        // The finger lifts where it last was, so the lift adds an end but no extra change.
        script.wait(0.02).up(0, c.path.back());
        play(script);
        EXPECT_EQ(heard, c.states);
        EXPECT_EQ(pan.state(), State::possible); // reset once the touch is gone
        list.removeGestureRecognizer(pan);
    }
}

TEST_F(RecognizerTest, APanOutsideWithoutAContainerNeverBeginsAndACancelEndsItCancelled)
{
    auto& pan = list.addGestureRecognizer<PanOutsideGestureRecognizer>();
    listen(pan);
    play(TouchScript().down(0, { 200, 200 }).wait(0.02).move(0, { 600, 200 }).wait(0.02).up(0, { 600, 200 }));
    EXPECT_TRUE(heard.empty());

    pan.setContainerView(&list);
    // The script stops with the finger down, so that lastTouch can be read before the next script
    // cancels the same touch.
    play(TouchScript().down(0, { 200, 200 }).wait(0.02).move(0, { 600, 200 }));
    EXPECT_NE(pan.lastTouch(), nullptr);
    play(TouchScript().wait(0.02).cancel(0));
    EXPECT_EQ(heard, (States{ State::began, State::cancelled }));
}

TEST_F(RecognizerTest, AGrabRemembersTheLastFingerDownUntilAnyFingerMovesOrLifts)
{
    auto& grab = list.addGestureRecognizer<GrabGestureRecognizer>();
    grab.numberOfTouchesRequired = 2;
    listen(grab);
    play(TouchScript().down(0, { 150, 150 }).wait(0.05).down(1, { 220, 260 }));
    ASSERT_NE(grab.latestDown(), nullptr);
    // Finger 1 landed last, so its place is the one remembered, not that of finger 0 at (150,
    // 150).
    EXPECT_EQ(grab.latestDown()->location, Point(220, 260));

    // It is still a long press: held long enough, it begins.
    play(TouchScript().wait(0.6));
    EXPECT_EQ(heard, (States{ State::began }));
    EXPECT_NE(grab.latestDown(), nullptr);

    // Finger 0 is not the remembered one, yet its move of two points is enough to forget finger 1.
    play(TouchScript().move(0, { 152, 150 }));
    EXPECT_EQ(grab.latestDown(), nullptr);
    play(TouchScript().wait(0.02).up(0, { 152, 150 }).up(1, { 220, 260 }));
}

TEST_F(RecognizerTest, APluckFollowsTheBoxAroundThreeFingersFromTheirFirstMove)
{
    auto& pluck = list.addGestureRecognizer<PluckGestureRecognizer>();
    listen(pluck);
    // Two fingers alone never begin it.
    play(TouchScript().down(0, { 110, 110 }).down(1, { 150, 110 }).wait(0.02).move(1, { 160, 120 }));
    EXPECT_TRUE(heard.empty());
    // The area stays zero until the gesture begins, even though two fingers are down and one has
    // moved.
    EXPECT_EQ(pluck.startArea(), 0.0f);

    // A third finger and a move: began and changed at once. The box holds a point square at each finger.
    play(TouchScript().down(2, { 130, 150 }).wait(0.02).move(2, { 130, 160 }));
    EXPECT_EQ(heard, (States{ State::began, State::changed }));
    EXPECT_EQ(pluck.startArea(), 51.0f * 51.0f); // x 110..161, y 110..161 in the list's points
    EXPECT_EQ(pluck.recentArea(), 51.0f * 51.0f);
    // The centre is in the list's own points: the box's middle is 110 + 25.5 = 135.5 in the root,
    // less the list's origin at 100.
    EXPECT_EQ(pluck.center(), Point(35.5f, 35.5f));

    play(TouchScript().wait(0.02).move(1, { 200, 120 }));
    // Finger 1 now stretches the box to x 110 to 201, which is 91 wide; finger 2 at y 160 still
    // sets the height of 51. The starting area keeps its first value, so the two can be compared.
    EXPECT_EQ(pluck.recentArea(), 91.0f * 51.0f);
    EXPECT_EQ(pluck.startArea(), 51.0f * 51.0f);

    // One finger lifts: with two down the box stays as it was until the last lifts, which ends it.
    play(TouchScript().wait(0.02).up(0, { 110, 110 }).wait(0.02).move(1, { 260, 300 }));
    EXPECT_EQ(pluck.recentArea(), 91.0f * 51.0f);
    play(TouchScript().wait(0.02).up(1, { 260, 300 }).up(2, { 130, 160 }));
    // The second change comes from the move with three fingers down; the later move with two adds
    // none.
    EXPECT_EQ(heard, (States{ State::began, State::changed, State::changed, State::ended }));
    EXPECT_EQ(pluck.startArea(), 0.0f); // reset for the next
}

TEST_F(RecognizerTest, APluckThatNeverHadThreeFingersMovingFails)
{
    auto& pluck = list.addGestureRecognizer<PluckGestureRecognizer>();
    listen(pluck);
    play(TouchScript()
             .down(0, { 110, 110 })
             .down(1, { 150, 110 })
             .down(2, { 130, 150 })
             .wait(0.02)
             .up(0, { 110, 110 })
             .up(1, { 150, 110 })
             .up(2, { 130, 150 }));
    // A failure is not reported to the targets, and once the last finger is up the recognizer is
    // back at possible, ready for another try.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(pluck.state(), State::possible);
}

} // namespace
