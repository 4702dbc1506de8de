/*
 * Tests an envelope editor in which the user shapes a filter or an amplifier curve by dragging
 * five nodes. Values enter as echoed parameters, which place the nodes and fill the labels, and
 * touches go through a dispatcher and come out as control changes recorded by a fake machine. The
 * two directions are kept apart: a drag or a menu row sends bytes, but nodes and titles change
 * when the echo arrives, so a test that needs the new state has to play that echo itself. Later
 * tests cover the loop and repeat menus, the editor inside the whole panel, and the pictures of
 * the nodes.
 */
#include "PageFixture.h"
#include "PanelInWindow.h"
#include "synth/panels/VorthelVSEnvelopeEditViewController.h"

#include "FakePanelServices.h"
#include "RecordingMachine.h"

#include "synth/panels/EnvelopeNodePictures.h"
#include "synth/panels/SynthPanelPictures.h"
#include "synth/panels/VorthelVSController.h"
#include "synth/panels/VorthelVSEnvelopeView.h"
#include "synth/panels/VorthelVSMainPanel.h"
#include "synth/panels/VorthelVSPopoverBackgroundView.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/MusicTheoryMenuViewController.h"

#include <gtest/gtest.h>

#include <map>

namespace orvane
{
namespace
{

using platform::ui::ImageView;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;
using Envelope = VorthelVSEnvelopeEditViewController::Envelope;
using Point = juce::Point<float>;
using Bytes = std::vector<std::uint8_t>;

// Builds the expected bytes of a control change. Channels count from 1 here, while the low half of
// the status byte counts from 0, so channel 1 gives 0xB0.
Bytes controlChange(int channel, int number, int value)
{
    return RecordingMachine::controller(channel, number, value);
}

/** The panel's services, counting the editor's requests to be closed. */
struct EditorServices : FakePanelServices
{
    // Counted rather than acted on, so the editor stays alive and usable after a request to close.
    int closeRequests = 0;
    void closeEnvelopeEditor() override { ++closeRequests; }
};

/** The editor in a window over the keyboard area, where the panel puts it. */
struct EnvelopeEditor : PageInWindow<VorthelVSEnvelopeEditViewController, EditorServices>
{
    EnvelopeEditor() : PageInWindow(800000456.5, 504.0f) {}

    VorthelVSEnvelopeEditViewController& editor = page;

    /** Sizes the positions are measured in: the shown view's (W, H) and a node's (w, h). */
    float W() const { return editor.currentEditingView()->frame().getWidth(); }
    float H() const { return editor.currentEditingView()->frame().getHeight(); }
    // Node 0 of the filter stands for the size of all nodes. Centres run from w/2 to W - w/2,
    // which is why a segment is a quarter of W - w and not of W.
    float w() const { return editor.node(Envelope::filter, 0)->frame().getWidth(); }
    float h() const { return editor.node(Envelope::filter, 0)->frame().getHeight(); }
    /** One time segment: four of them span the view. */
    float s() const { return (W() - w()) / 4.0f; }

    /** A point of the shown envelope view in window points. */
    Point inWindow(Point inEnvelope) const
    {
        // The conversion uses the view shown at the time of the call, so switch the envelope
        // before turning one of its points into window points.
        return editor.currentEditingView()->convertPointTo(inEnvelope, nullptr);
    }
    Point nodeCentre(Envelope envelope, int k) const { return editor.node(envelope, k)->center(); }
    Point centreInWindow(const View& view) const
    {
        return view.convertPointTo(view.bounds().getCentre(), nullptr);
    }

    // Taps the middle of a view, then moves the clock on by a second so that the next tap does not
    // fall at the same moment.
    void tap(const View& view)
    {
        TouchScript().tap(centreInWindow(view)).play(dispatcher, clock);
        clock.advance(1.0);
    }

    /** Echoes every value of a list, as a preset load does. */
    void echo(const std::map<int, int>& values)
    {
        // The map hands out its parameters in ascending order, and the editor needs that: a time
        // places its node from where the previous node is now, so 33 has to arrive before 35, and
        // 35 before 37.
        for (const auto& [parameter, value] : values)
            editor.setEnvelopeEditorParams(parameter, value);
    }

    // Hands over the messages posted since the last call and forgets them, so an assertion on the
    // result covers just the steps between two calls.
    std::vector<Bytes> takeSent()
    {
        std::vector<Bytes> sent;
        for (const auto& posted : machine.posted)
            sent.push_back(posted.bytes);
        machine.posted.clear();
        return sent;
    }

    /** Echoes what a drag sent, as the engine does, in order. */
    void echoSent()
    {
        for (const auto& bytes : takeSent())
            editor.setEnvelopeEditorParams(bytes[1] + 128 * (bytes[0] & 0x0f), bytes[2]);
    }

    // Parameter 32 is the level of node 0. After it come pairs of time and level: 33 and 34 for
    // node 1, then 35 and 36, 37 and 38, and 39 and 40 for node 4.
    const std::map<int, int> filterShape{ { 32, 0 },  { 33, 40 }, { 34, 127 }, { 35, 30 }, { 36, 80 },
                                          { 37, 50 }, { 38, 80 }, { 39, 60 },  { 40, 0 } };
    // The same layout from 42 on, but it ends with 49, the time of node 4: the amplifier has no
    // last level, as that node stays at zero.
    const std::map<int, int> ampShape{ { 42, 10 }, { 43, 20 }, { 44, 120 }, { 45, 30 },
                                       { 46, 90 }, { 47, 40 }, { 48, 90 },  { 49, 50 } };
};

//==================================================================================================
// What the labels show

TEST_F(EnvelopeEditor, TimeLabelsReadTheTwentyOneStepTableBetweenItsSteps)
{
    struct Case
    {
        int value;
        const char* shown;
    };
    // The 21 steps leave 20 intervals for the values 0 to 127. Value 64 lands at 64 * 20 / 127 =
    // 10.08, a little past step 10, and 127 lands exactly on step 20, where there is no next step
    // to blend with.
    const Case cases[] = {
        { 0, "11 ms" },                           // the first step
        { 1, "12 ms" },                           // a little way to the second
        { 64, "1560 ms" },                        // just past step 10 (1524)
        { 126, "38021 ms" }, { 127, "40000 ms" }, // the last step itself, never past the table
    };
    for (const auto& c : cases)
    {
        // The first and the last time are both set, to show that they read the same table.
        editor.setEnvelopeEditorParams(33, c.value);
        editor.setEnvelopeEditorParams(39, c.value);
        EXPECT_EQ(editor.rateLabel(1)->text(), c.shown) << c.value;
        EXPECT_EQ(editor.rateLabel(4)->text(), c.shown) << c.value;
    }
    EXPECT_EQ(editor.rateLabel(0)->text(), "0 ms") << "node 0 has no time";
}

TEST_F(EnvelopeEditor, LevelLabelsShowTwoDigitsAndTheAmplifierEndsAtZero)
{
    struct Case
    {
        int value;
        const char* shown;
    };
    // The results fit value * 100 / 127, cut to a whole number and held to 99. Value 64 gives 50.4
    // and shows 50, value 1 gives 0.8 and shows 0, and 127 would give 100 but shows 99 to stay at
    // two digits.
    const Case cases[] = { { 0, "0" }, { 1, "0" }, { 64, "50" }, { 126, "99" }, { 127, "99" } };
    for (const auto& c : cases)
    {
        editor.setEnvelopeEditorParams(34, c.value);
        EXPECT_EQ(editor.levelLabel(1)->text(), c.shown) << c.value;
    }

    echo(filterShape);
    echo(ampShape);
    // Set while the filter shows, so that the amplifier's last label has a neighbour at 99 to be
    // confused with. It must still read 0, and the 99 must be back once the filter shows again.
    editor.setEnvelopeEditorParams(40, 127); // the filter's last level
    editor.activateAmpView();
    const char* ampLevels[] = { "7", "94", "70", "70", "0" };
    const char* ampTimes[] = { "0 ms", "106 ms", "209 ms", "380 ms", "684 ms" };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(editor.levelLabel(k)->text(), ampLevels[k]) << k;
        EXPECT_EQ(editor.rateLabel(k)->text(), ampTimes[k]) << k;
    }
    editor.setEnvelopeEditorParams(50, 127); // the alternate last time is not the editor's
    EXPECT_EQ(editor.rateLabel(4)->text(), "684 ms");

    editor.activateFilterView();
    EXPECT_EQ(editor.levelLabel(4)->text(), "99");
    EXPECT_EQ(editor.levelLabel(1)->text(), "99");
}

//==================================================================================================
// Where the echoes put the nodes

TEST_F(EnvelopeEditor, LevelsPlaceNodesBetweenHalfANodeFromTheTopAndFromTheBottom)
{
    struct Case
    {
        int parameter, value;
        Envelope envelope;
        int node;
        float y; // as a fraction of the range
    };
    // The fraction runs downwards: 0 is the highest place of a centre, h/2, and 1 the lowest, H -
    // h/2. Both envelopes are covered although the filter alone is shown, since echoes also place
    // the nodes of the hidden one.
    const Case cases[] = {
        { 32, 127, Envelope::filter, 0, 0.0f },    { 32, 0, Envelope::filter, 0, 1.0f },
        { 38, 127, Envelope::filter, 3, 0.0f },    { 40, 0, Envelope::filter, 4, 1.0f },
        { 44, 127, Envelope::amplifier, 1, 0.0f }, { 48, 0, Envelope::amplifier, 3, 1.0f },
    };
    for (const auto& c : cases)
    {
        const float x = nodeCentre(c.envelope, c.node).x;
        editor.setEnvelopeEditorParams(c.parameter, c.value);
        EXPECT_FLOAT_EQ(nodeCentre(c.envelope, c.node).y, h() / 2 + c.y * (H() - h())) << c.parameter;
        EXPECT_EQ(nodeCentre(c.envelope, c.node).x, x) << c.parameter << ": a level keeps the node's x";
    }
    // Levels grow upwards while y grows downwards, so level 32 lies (127 - 32) / 127 = 95/127 of
    // the range below the top.
    editor.setEnvelopeEditorParams(36, 32);
    EXPECT_NEAR(nodeCentre(Envelope::filter, 2).y, h() / 2 + 95.0f / 127.0f * (H() - h()), 1e-3);
    // Placing nodes from echoes must post nothing. If an echo were answered with a message, the
    // engine would echo that too and the two could go on without end.
    EXPECT_TRUE(machine.posted.empty());
}

TEST_F(EnvelopeEditor, TimesPlaceEachNodeFromWhereThePreviousOneIsNow)
{
    // Node 0 sits at w/2 and a time of 127 is worth one segment, so node 1 lands at w/2 + s and
    // node 2, placed from there, at w/2 + 2s.
    editor.setEnvelopeEditorParams(33, 127);
    EXPECT_FLOAT_EQ(nodeCentre(Envelope::filter, 1).x, w() / 2 + s()) << "a whole segment from the edge";
    editor.setEnvelopeEditorParams(35, 127);
    EXPECT_FLOAT_EQ(nodeCentre(Envelope::filter, 2).x, w() / 2 + 2 * s());
    editor.setEnvelopeEditorParams(37, 0);
    EXPECT_FLOAT_EQ(nodeCentre(Envelope::filter, 3).x, nodeCentre(Envelope::filter, 2).x) << "0 is on top";

    // A shorter first time moves node 1 only: the others follow when their own times come back.
    const float before = nodeCentre(Envelope::filter, 2).x;
    editor.setEnvelopeEditorParams(33, 0);
    EXPECT_FLOAT_EQ(nodeCentre(Envelope::filter, 1).x, w() / 2);
    EXPECT_EQ(nodeCentre(Envelope::filter, 2).x, before);
    // The value is the same as before, but node 1 has gone back to the edge, so the same 127 now
    // puts node 2 at w/2 + s instead of w/2 + 2s.
    editor.setEnvelopeEditorParams(35, 127);
    EXPECT_FLOAT_EQ(nodeCentre(Envelope::filter, 2).x, w() / 2 + s());

    // Four whole times span the view; node 0 keeps its place.
    const float first = nodeCentre(Envelope::filter, 0).x;
    // The order counts: taken from first to last, each time starts at the new place of its
    // predecessor, and the four segments add up to W - w.
    for (int p : { 43, 45, 47, 49 })
        editor.setEnvelopeEditorParams(p, 127);
    EXPECT_NEAR(nodeCentre(Envelope::amplifier, 4).x, W() - w() / 2, 1e-3);
    EXPECT_EQ(nodeCentre(Envelope::filter, 0).x, first);
}

TEST_F(EnvelopeEditor, TheAmplifiersLastTimePutsItsNodeOnTheFloor)
{
    echo(ampShape);
    // No echoed parameter carries a level for this node, so its time has to set the height as
    // well. The filter is the view shown here, so the measurements rely on both views having the
    // same size.
    EXPECT_FLOAT_EQ(nodeCentre(Envelope::amplifier, 4).y, H() - h() / 2);
    EXPECT_FLOAT_EQ(nodeCentre(Envelope::amplifier, 4).x,
                    nodeCentre(Envelope::amplifier, 3).x + 50.0f / 127 * s());
}

TEST_F(EnvelopeEditor, BothOutlinesGetTheirNodesCentresAtEveryEcho)
{
    // Reads the centres afresh at each call, so an outline is compared with where the nodes are
    // now and not with an earlier copy.
    const auto centres = [this](Envelope envelope)
    {
        std::array<Point, 5> points;
        for (int k = 0; k < 5; ++k)
            points[size_t(k)] = nodeCentre(envelope, k);
        return points;
    };
    echo(filterShape);
    EXPECT_EQ(editor.filterEditView()->points(), centres(Envelope::filter));
    EXPECT_EQ(editor.ampEditView()->points(), centres(Envelope::amplifier)) << "the other view too";
    echo(ampShape);
    EXPECT_EQ(editor.ampEditView()->points(), centres(Envelope::amplifier));
    EXPECT_EQ(editor.filterEditView()->points(), centres(Envelope::filter));

    // The outline's floor is level 0, where a node's centre lies at the bottom.
    for (auto* view : { editor.filterEditView(), editor.ampEditView() })
        EXPECT_FLOAT_EQ(view->minimumHeight(), H() - h() / 2);
}

TEST_F(EnvelopeEditor, OtherParametersMoveNothingButAreKept)
{
    echo(filterShape);
    echo(ampShape);
    const auto filterPoints = editor.filterEditView()->points();
    const auto ampPoints = editor.ampEditView()->points();
    // 41 and 50 lie right next to the parameters of the two envelopes and 31 and 60 further out,
    // so a range test that is off by one would move a node here.
    for (int p : { 41, 50, 31, 60 })
    {
        editor.setEnvelopeEditorParams(p, 100);
        EXPECT_EQ(editor.signalValue(p), 100) << p;
    }
    EXPECT_EQ(editor.filterEditView()->points(), filterPoints);
    EXPECT_EQ(editor.ampEditView()->points(), ampPoints);
    EXPECT_EQ(editor.signalValue(37), 50);
}

//==================================================================================================
// Dragging

TEST_F(EnvelopeEditor, DraggingANodeSendsItsTimeThenItsLevelThenTheFollowingTimes)
{
    echo(filterShape);
    const Point start = nodeCentre(Envelope::filter, 1);
    const float px = nodeCentre(Envelope::filter, 0).x;
    dispatcher.fingerDown(1, inWindow(start));
    EXPECT_TRUE(editor.node(Envelope::filter, 1)->isHighlighted());
    EXPECT_TRUE(takeSent().empty()) << "a touch alone sends nothing";

    // Two fifths of a segment from node 0, three quarters up.
    const Point to{ px + 0.4f * s(), h() / 2 + 0.25f * (H() - h()) };
    // The distance from node 0 gives 0.4 * 127 = 50.8, sent as 51, and the height gives 0.75 * 127
    // = 95.25, sent as 95. The times 30, 50 and 60 of nodes 2 to 4 follow unchanged.
    dispatcher.fingerMove(1, inWindow(to));
    // Read before takeSent() empties the list, and guarded so that a drag that sent nothing fails
    // the comparison below instead of reading past the end.
    const auto stamp = machine.posted.empty() ? 0.0 : machine.posted[0].timeStamp;
    EXPECT_EQ(takeSent(), (std::vector<Bytes>{ controlChange(1, 33, 51), controlChange(1, 34, 95),
                                               controlChange(1, 35, 30), controlChange(1, 37, 50),
                                               controlChange(1, 39, 60) }));
    EXPECT_EQ(stamp, time.now());
    EXPECT_EQ(nodeCentre(Envelope::filter, 1), start) << "nothing moves before the echo";

    dispatcher.fingerUp(1, inWindow(to));
    EXPECT_FALSE(editor.node(Envelope::filter, 1)->isHighlighted());
    dispatcher.fingerDown(1, inWindow(to));
    dispatcher.fingerMove(1, inWindow(to + Point(0, 30)));
    EXPECT_TRUE(takeSent().empty()) << "the node has not moved there yet: the finger holds nothing";
}

TEST_F(EnvelopeEditor, TheFirstNodeSendsOnlyItsLevelAndTheAmplifiersLastOnlyItsTime)
{
    echo(filterShape);
    echo(ampShape);
    struct Case
    {
        Envelope envelope;
        int node;
        std::vector<int> parameters;
    };
    // The parameters a single move sends, in order. Node 0 has no time and starts with its level,
    // the amplifier's node 4 has no level and sends its time alone, and the later times follow in
    // the other cases.
    const Case cases[] = {
        { Envelope::filter, 0, { 32, 33, 35, 37, 39 } },
        { Envelope::filter, 4, { 39, 40 } },
        { Envelope::amplifier, 0, { 42, 43, 45, 47, 49 } },
        { Envelope::amplifier, 3, { 47, 48, 49 } },
        { Envelope::amplifier, 4, { 49 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameters.front());
        if (c.envelope == Envelope::filter)
            editor.activateFilterView();
        else
            editor.activateAmpView();
        const auto at = nodeCentre(c.envelope, c.node);
        dispatcher.fingerDown(1, inWindow(at));
        dispatcher.fingerMove(1, inWindow(at + Point(3, 0))); // up stays on the floor for the last
        dispatcher.fingerMove(1, inWindow(at + Point(3, -40)));
        // Taken before the finger lifts. Should a lift ever send something, it would stay in the
        // list and spoil the count of the next case.
        const auto sent = takeSent();
        dispatcher.fingerUp(1, inWindow(at));
        // Two moves send the whole list twice, so the index below wraps round at the list's
        // length. The assertion stops the test before a wrong count is compared entry by entry.
        ASSERT_EQ(sent.size(), 2 * c.parameters.size());
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ(sent[i][0], 0xB0) << "channel 1";
            EXPECT_EQ(sent[i][1], c.parameters[i % c.parameters.size()]) << i;
            editor.setEnvelopeEditorParams(sent[i][1], sent[i][2]);
        }
    }
    EXPECT_FLOAT_EQ(nodeCentre(Envelope::amplifier, 4).y, H() - h() / 2)
        << "dragged up, it stays on the floor";
}

TEST_F(EnvelopeEditor, ADragBeyondItsRangeSendsTheEndsOfTheRange)
{
    echo(filterShape);
    const float px = nodeCentre(Envelope::filter, 1).x;
    struct Case
    {
        const char* where;
        Point finger;
        int time, level;
    };
    // Node 2 is dragged, so its time is measured from node 1 at px. The finger went down on the
    // node's centre, so its position can be read as the wanted centre, and each case stands alone:
    // a time comes from where the finger is, not from how far it moved since the last case.
    const Case cases[] = {
        { "left of its predecessor", { px - 50, H() - h() / 2 }, 0, 0 },
        { "on its predecessor, at the top", { px, h() / 2 }, 0, 127 },
        { "over a segment on", { px + s() + 20, 10 }, 127, 127 },
        { "far right and below the view", { W() + 300, H() + 200 }, 127, 0 },
        { "far above the view", { px + s() / 4, -500 }, 32, 127 }, // 31.75: the nearest value
    };
    const auto at = nodeCentre(Envelope::filter, 2);
    dispatcher.fingerDown(1, inWindow(at));
    for (const auto& c : cases)
    {
        dispatcher.fingerMove(1, inWindow(c.finger));
        const auto sent = takeSent();
        // The four messages are the time and level of node 2 and then the times of nodes 3 and 4.
        // The last two are not checked here.
        ASSERT_EQ(sent.size(), 4u) << c.where;
        EXPECT_EQ(sent[0], controlChange(1, 35, c.time)) << c.where;
        EXPECT_EQ(sent[1], controlChange(1, 36, c.level)) << c.where;
    }
}

TEST_F(EnvelopeEditor, ANodeMovedAlongOneAxisKeepsItsValueOnTheOther)
{
    echo(filterShape);
    for (int value = 0; value <= 127; ++value)
    {
        // 5 and 128 share no factor, so over the loop each level from 0 to 127 comes up once,
        // paired with a different time. Value 26, for example, gets 130 % 128 = 2.
        const int level = (value * 5) % 128;
        echo({ { 35, value }, { 36, level }, { 37, 50 }, { 39, 60 } }); // the later nodes follow
        const auto at = nodeCentre(Envelope::filter, 2);
        dispatcher.fingerDown(1, inWindow(at));
        // A hundredth of a point is far less than one value step, so both numbers must come back
        // as they were echoed. Turning a place back into a value has to round: cutting off the
        // fraction would lose one wherever the stored place falls a hair short.
        dispatcher.fingerMove(1, inWindow(at + Point(0, 0.01f)));
        dispatcher.fingerMove(1, inWindow(at + Point(0.01f, 0)));
        dispatcher.fingerUp(1, inWindow(at));
        const auto sent = takeSent();
        ASSERT_EQ(sent.size(), 8u);
        // Two moves of four messages each, so a move's time stands at index 0 or 4 and its level
        // right after it.
        for (size_t move : { 0u, 4u })
        {
            EXPECT_EQ(sent[move], controlChange(1, 35, value)) << value;
            EXPECT_EQ(sent[move + 1], controlChange(1, 36, level)) << value;
        }
    }
}

TEST_F(EnvelopeEditor, FollowingNodesKeepTheirTimesThroughALongDrag)
{
    // Nodes placed from whole values are sent again as those values, whatever their place: a time one
    // short at each move would pull them in, move after move.
    for (int value = 0; value <= 127; ++value)
    {
        // Four times that change at different rates, to bring many combinations of distances
        // together. The first stays between 64 and 127, and as none exceeds 127 the nodes stay
        // inside the view.
        const std::vector<int> times{ 127 - value / 2, value, (value * 7) % 128, (value * 3) % 128 };
        echo({ { 33, times[0] }, { 35, times[1] }, { 37, times[2] }, { 39, times[3] } });
        const auto at = nodeCentre(Envelope::filter, 0);
        dispatcher.fingerDown(1, inWindow(at));
        for (int move = 0; move < 3; ++move)
        {
            // The first of the three moves goes nowhere and still sends the full list, since a
            // move is answered whatever its distance.
            dispatcher.fingerMove(1, inWindow(at + Point(0, float(move))));
            const auto sent = takeSent();
            ASSERT_EQ(sent.size(), 5u);
            for (size_t i = 0; i < times.size(); ++i)
            {
                // Entry 0 is the level of the dragged node 0, so the times start at entry 1:
                // parameters 33, 35, 37 and 39. The level is not echoed back, which leaves node 0
                // in its place.
                EXPECT_EQ(sent[i + 1], controlChange(1, 33 + 2 * int(i), times[i])) << value;
                editor.setEnvelopeEditorParams(sent[i + 1][1], sent[i + 1][2]); // as the engine echoes
            }
        }
        dispatcher.fingerUp(1, inWindow(at));
    }
}

TEST_F(EnvelopeEditor, TwoFingersDragTwoNodesAndLiftIndependently)
{
    echo(filterShape);
    const auto one = nodeCentre(Envelope::filter, 1), three = nodeCentre(Envelope::filter, 3);
    dispatcher.fingerDown(1, inWindow(one));
    dispatcher.fingerDown(2, inWindow(three));
    EXPECT_TRUE(editor.node(Envelope::filter, 1)->isHighlighted());
    EXPECT_TRUE(editor.node(Envelope::filter, 3)->isHighlighted());

    // Both moves arrive in one event, and each finger sends the list of its own node. 37 and 39
    // therefore appear twice, once as followers of node 1 and once for the drag of node 3.
    dispatcher.dispatch({ { 1, platform::ui::Touch::Phase::moved, inWindow(one + Point(0, 1)) },
                          { 2, platform::ui::Touch::Phase::moved, inWindow(three + Point(0, 1)) } });
    std::vector<int> numbers;
    for (const auto& bytes : takeSent())
        numbers.push_back(bytes[1]);
    EXPECT_EQ(numbers, (std::vector<int>{ 33, 34, 35, 37, 39, 37, 38, 39 }));

    dispatcher.fingerUp(2, inWindow(three));
    EXPECT_TRUE(editor.node(Envelope::filter, 1)->isHighlighted());
    EXPECT_FALSE(editor.node(Envelope::filter, 3)->isHighlighted());
    // The second finger has lifted already, so this cancels the first one, which must let go of
    // its node just as a lift does.
    dispatcher.cancelAll();
    EXPECT_FALSE(editor.node(Envelope::filter, 1)->isHighlighted());
}

TEST_F(EnvelopeEditor, ATouchTakesTheNodeOnTopAndNothingOffTheNodes)
{
    echo(filterShape);
    // A time of 0 puts node 2 at the x of node 1, and the two levels of 127 below give them the
    // same height. The nodes then cover each other exactly, and the later one must win the touch.
    editor.setEnvelopeEditorParams(35, 0); // node 2 over node 1
    editor.setEnvelopeEditorParams(36, 127);
    editor.setEnvelopeEditorParams(34, 127);
    dispatcher.fingerDown(1, inWindow(nodeCentre(Envelope::filter, 1)));
    EXPECT_TRUE(editor.node(Envelope::filter, 2)->isHighlighted());
    EXPECT_FALSE(editor.node(Envelope::filter, 1)->isHighlighted());
    dispatcher.fingerUp(1, inWindow(nodeCentre(Envelope::filter, 1)));

    // Clears the list, so that the checks for silence below speak of the later touches alone.
    takeSent();

    // Between the nodes, and on a node of the envelope not shown.
    editor.activateAmpView();
    echo(ampShape);
    for (const auto start :
         { Point(nodeCentre(Envelope::amplifier, 4).x + 40, 10), nodeCentre(Envelope::filter, 3) })
    {
        dispatcher.fingerDown(1, inWindow(start));
        // A node is chosen when the finger goes down. Sliding onto node 2 afterwards must not pick
        // it up.
        dispatcher.fingerMove(1, inWindow(nodeCentre(Envelope::amplifier, 2)));
        dispatcher.fingerUp(1, inWindow(nodeCentre(Envelope::amplifier, 2)));
        EXPECT_TRUE(takeSent().empty()) << start.toString();
    }
    for (int k = 0; k < 5; ++k)
        EXPECT_FALSE(editor.node(Envelope::amplifier, k)->isHighlighted()) << k;
}

TEST_F(EnvelopeEditor, ANodeHeldWhileTheOtherEnvelopeIsChosenSendsNothing)
{
    echo(filterShape);
    echo(ampShape);
    const auto at = nodeCentre(Envelope::filter, 2);
    dispatcher.fingerDown(1, inWindow(at));
    // The switch happens with the finger still down. The hold on the filter's node is kept but has
    // no effect until the filter shows again.
    editor.activateAmpView();
    dispatcher.fingerMove(1, inWindow(at + Point(5, 5)));
    EXPECT_TRUE(takeSent().empty()) << "its times would be measured against the amplifier's nodes";
    editor.activateFilterView();
    dispatcher.fingerMove(1, inWindow(at + Point(5, 5)));
    EXPECT_EQ(takeSent().size(), 4u) << "held again once its envelope shows";
}

//==================================================================================================
// Showing an envelope, loop and repeat

TEST_F(EnvelopeEditor, ActivatingAnEnvelopeShowsItsViewButtonsAndTitles)
{
    EXPECT_EQ(editor.shownEnvelope(), Envelope::filter) << "the filter shows first";
    EXPECT_TRUE(editor.filterEditButton()->isSelected());
    // Set while the filter shows, so the titles seen after the switch must come from stored
    // values. 168 and 169 are the amplifier's loop and repeat, 166 and 167 those of the filter.
    editor.setMode(168, 4);
    editor.setMode(169, 2);
    tap(*editor.ampEditButton());
    EXPECT_EQ(editor.shownEnvelope(), Envelope::amplifier);
    EXPECT_EQ(editor.currentEditingView(), editor.ampEditView());
    EXPECT_TRUE(editor.filterEditView()->isHidden());
    EXPECT_FALSE(editor.ampEditView()->isHidden());
    EXPECT_TRUE(editor.ampEditButton()->isSelected());
    EXPECT_FALSE(editor.filterEditButton()->isSelected());
    EXPECT_EQ(editor.loopMenuButton()->currentTitle(), "0 >< 3");
    EXPECT_EQ(editor.repeatMenuButton()->currentTitle(), "2");

    tap(*editor.filterEditButton());
    EXPECT_EQ(editor.currentEditingView(), editor.filterEditView());
    EXPECT_FALSE(editor.filterEditView()->isHidden());
    // Row 0 of each list, as the filter's modes were never set: "Off" for the loop and "C" for the
    // repeat.
    EXPECT_EQ(editor.loopMenuButton()->currentTitle(), "Off");
    EXPECT_EQ(editor.repeatMenuButton()->currentTitle(), "C");
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(EnvelopeEditor, ModesAreKeptPerEnvelopeHeldToTheirRowsAndShownForTheShownOne)
{
    editor.activateAmpView();
    editor.setMode(166, 5); // the filter's loop
    EXPECT_EQ(editor.filterLoop(), 5);
    EXPECT_EQ(editor.loopMenuButton()->currentTitle(), "Off") << "the amplifier's title stays";
    editor.activateFilterView();
    EXPECT_EQ(editor.loopMenuButton()->currentTitle(), "1 >< 3");

    struct Case
    {
        int parameter, value, row;
        const char* title;
    };
    // The loop has rows 0 to 6 and the repeat rows 0 to 7. A value outside is held to the nearest
    // row, so 9 becomes 6 and -3 becomes 0, and the title lookup stays within its list.
    const Case cases[] = {
        { 166, 9, 6, "2 >< 3" },
        { 166, -3, 0, "Off" },
        { 167, 127, 7, "7" },
        { 167, 3, 3, "3" },
    };
    for (const auto& c : cases)
    {
        editor.setMode(c.parameter, c.value);
        EXPECT_EQ(c.parameter == 166 ? editor.filterLoop() : editor.filterRepeat(), c.row) << c.value;
        auto* button = c.parameter == 166 ? editor.loopMenuButton() : editor.repeatMenuButton();
        EXPECT_EQ(button->currentTitle(), c.title) << c.value;
    }
    // 186 and 165 belong to no mode of this editor and must change nothing. The filter still has
    // what the cases above left: loop 0 from -3, and repeat 3.
    editor.setMode(186, 2); // the vector page's loop
    editor.setMode(165, 2);
    EXPECT_EQ(editor.filterLoop(), 0);
    EXPECT_EQ(editor.ampLoop(), 0);
    EXPECT_EQ(editor.filterRepeat(), 3);
}

TEST_F(EnvelopeEditor, AMenuRowSendsTheShownEnvelopesModeAndTheMenuStaysOpen)
{
    struct Case
    {
        Envelope envelope;
        bool loop;
        int row, number;
    };
    // The numbers are the mode parameters less 128, sent on channel 2: the amplifier's loop 168
    // goes out as 40 and the filter's repeat 167 as 39.
    const Case cases[] = {
        { Envelope::amplifier, true, 3, 40 },
        { Envelope::amplifier, false, 7, 41 },
        { Envelope::filter, true, 6, 38 },
        { Envelope::filter, false, 0, 39 },
    };
    // Gives the two envelopes different rows in both menus. Each menu is opened first for the
    // amplifier and later for the filter, so a tick left over from the earlier opening would show:
    // the loop menu must go from row 2 to row 0.
    editor.setMode(168, 2);
    editor.setMode(167, 5);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        if (c.envelope == Envelope::filter)
            editor.activateFilterView();
        else
            editor.activateAmpView();
        auto* button = c.loop ? editor.loopMenuButton() : editor.repeatMenuButton();
        const auto title = button->currentTitle();
        tap(*button);
        auto* menu = c.loop ? editor.loopMenu() : editor.repeatMenu();
        ASSERT_NE(menu, nullptr);
        auto* popover = menu->popover();
        ASSERT_TRUE(popover->isVisible());
        EXPECT_EQ(popover->arrowDirection(), platform::ui::ArrowDirection::down);
        EXPECT_NE(dynamic_cast<VorthelVSPopoverBackgroundView*>(popover->backgroundView()), nullptr);
        EXPECT_EQ(menu->itemNames(), c.loop ? editor.loopOptions() : editor.repeatOptions());
        EXPECT_EQ(menu->view().tag(), c.loop ? 1 : 2);
        const int current =
            c.loop ? (c.envelope == Envelope::filter ? editor.filterLoop() : editor.ampLoop())
                   : (c.envelope == Envelope::filter ? editor.filterRepeat() : editor.ampRepeat());
        EXPECT_EQ(menu->selectedIndex(), current) << "ticks the shown envelope's row";
        for (auto* cell : menu->tableView().visibleCells())
        {
            EXPECT_EQ(cell->textLabel().textColour(), juce::Colours::white);
            EXPECT_EQ(cell->textLabel().font().getHeight(),
                      platform::ui::Fonts::named("Helvetica", 16.0f).getHeight());
            EXPECT_EQ(cell->backgroundColour(), juce::Colours::transparentBlack);
        }

        auto& table = menu->tableView();
        TouchScript()
            .tap(table.convertPointTo(table.rectForRow({ 0, c.row }).getCentre(), nullptr))
            .play(dispatcher, clock);
        clock.advance(1.0);
        // Choosing a row sends one message. No echo follows in this test, so the stored rows and
        // the title keep their old values.
        ASSERT_EQ(machine.posted.size(), 1u);
        EXPECT_EQ(machine.posted[0].bytes, controlChange(2, c.number, c.row));
        EXPECT_EQ(machine.posted[0].timeStamp, time.now());
        machine.posted.clear();
        EXPECT_TRUE(popover->isVisible()) << "the menu stays open";
        EXPECT_EQ(button->currentTitle(), title) << "the title waits for the echo";
        // The next case has to start with its menu closed, since a tap on the button of an open
        // menu would close it.
        editor.dismissAllPopovers(false);
    }
}

TEST_F(EnvelopeEditor, OneMenuAtATimeAndItsButtonClosesIt)
{
    tap(*editor.loopMenuButton());
    auto* loop = editor.loopMenu()->popover();
    ASSERT_TRUE(loop->isVisible());
    EXPECT_EQ(parent.popoverDismissals, 1) << "the panel's popovers close first";
    // Both buttons are let through the open popover: the other one so that a single tap can change
    // menus, its own so that a second tap can close it.
    const auto through = loop->passthroughViews();
    EXPECT_EQ(through, (std::vector<View*>{ editor.loopMenuButton(), editor.repeatMenuButton() }));

    tap(*editor.repeatMenuButton()); // reaches through the open loop menu
    auto* repeat = editor.repeatMenu()->popover();
    EXPECT_FALSE(loop->isVisible());
    EXPECT_TRUE(repeat->isVisible());
    EXPECT_EQ(repeat->passthroughViews(),
              (std::vector<View*>{ editor.repeatMenuButton(), editor.loopMenuButton() }));

    tap(*editor.repeatMenuButton());
    EXPECT_FALSE(repeat->isVisible()) << "pressed again, it closes";
    // The two openings asked the panel to close its popovers once each. Closing a menu by its
    // button does not ask again.
    EXPECT_EQ(parent.popoverDismissals, 2);
    tap(*editor.repeatMenuButton());
    EXPECT_TRUE(repeat->isVisible());
    EXPECT_EQ(editor.repeatMenu()->popover(), repeat) << "made once and kept";
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(EnvelopeEditor, ClosingTheEditorClosesItsMenusAndAsksThePanel)
{
    // The button leads to the same request as the direct call further down, and the count of 2 at
    // the end covers both ways.
    tap(*editor.closeButton());
    EXPECT_EQ(parent.closeRequests, 1);
    tap(*editor.loopMenuButton());
    tap(*editor.repeatMenuButton());
    // Without a menu known to be open, the checks after closing would hold even if nothing had
    // been closed.
    ASSERT_TRUE(editor.repeatMenu()->popover()->isVisible());
    editor.closeEnvelopeEditor();
    EXPECT_FALSE(editor.loopMenu()->popover()->isVisible());
    EXPECT_FALSE(editor.repeatMenu()->popover()->isVisible());
    EXPECT_EQ(parent.closeRequests, 2);
}

//==================================================================================================
// On the synthesizer panel

/** The whole panel in a window, the editor where the panel puts it: over the keyboard. */
using EnvelopeEditorOnThePanel = PanelInWindow;

TEST_F(EnvelopeEditorOnThePanel, EchoesPlaceTheNodesAndADragReachesTheMachineNotTheKeyboard)
{
    auto& editor = *panel->envelopeEditor();
    panel->activateEnvelopeEditor();
    editor.activateAmpView();
    // An array in ascending order rather than a lookup, as the times must reach the editor from
    // the first node to the last.
    const std::pair<int, int> shape[] = { { 42, 0 },  { 43, 64 }, { 44, 127 }, { 45, 64 },
                                          { 46, 64 }, { 47, 64 }, { 48, 64 },  { 49, 64 } };
    for (const auto& [parameter, value] : shape)
        echoParameter(parameter, value);
    auto* node = editor.node(Envelope::amplifier, 1);
    const auto range = editor.ampEditView()->frame();
    EXPECT_FLOAT_EQ(node->center().y, node->frame().getHeight() / 2) << "level 127 at the top";
    EXPECT_EQ(editor.rateLabel(1)->text(), "1560 ms");

    const auto at = node->convertPointTo(node->bounds().getCentre(), nullptr);
    dispatcher.fingerDown(1, at);
    // Moves straight down by the whole height of the view, from the top past the lowest place of a
    // node. The level ends at 0 while the time stays 64, as x does not change.
    dispatcher.fingerMove(1, at + Point(0, range.getHeight()));
    dispatcher.fingerUp(1, at + Point(0, range.getHeight()));
    std::vector<Bytes> sent;
    for (const auto& message : machine.posted)
        sent.push_back({ message.getRawData(), message.getRawData() + message.getRawDataSize() });
    // The full list is compared, so a single note message from the keyboard would make it differ.
    EXPECT_EQ(sent, (std::vector<Bytes>{ controlChange(1, 43, 64), controlChange(1, 44, 0),
                                         controlChange(1, 45, 64), controlChange(1, 47, 64),
                                         controlChange(1, 49, 64) }))
        << "no key of the keyboard under the editor sounds";
}

//==================================================================================================
// Node pictures

TEST(EnvelopeNodePicture, IsARoundHandleThatLightsUpWhileHeld)
{
    // JUCE's GUI side has to be running while images are made and used. Declared first, it is shut
    // down last, after the library and the pictures are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ImageLibrary library{ juce::File(), false };
    registerSynthPanelPictures(library);
    const auto size = EnvelopeNodePictures::nodeSize;
    for (const auto& name : { EnvelopeNodePictures::node, EnvelopeNodePictures::highlightedNode })
    {
        ASSERT_TRUE(library.contains(name)) << name;
        EXPECT_EQ(library.pointSize(name), juce::Point<int>(size, size)) << name;
    }
    const auto still = library.image(EnvelopeNodePictures::node);
    const auto held = library.image(EnvelopeNodePictures::highlightedNode);
    // Round: the corners are clear, the middle is not.
    EXPECT_EQ(still.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(still.getPixelAt(size - 1, size - 1).getAlpha(), 0);
    EXPECT_EQ(still.getPixelAt(size / 2, size / 2).getAlpha(), 255);
    // Held, it glows around its ring and its core is brighter.
    EXPECT_GT(held.getPixelAt(2, size / 2).getAlpha(), still.getPixelAt(2, size / 2).getAlpha());
    // Compared by brightness because the middle is already fully opaque when not held, so alpha
    // could not show a difference there.
    EXPECT_GT(held.getPixelAt(size / 2, size / 2).getBrightness(),
              still.getPixelAt(size / 2, size / 2).getBrightness());
}

} // namespace
} // namespace orvane
