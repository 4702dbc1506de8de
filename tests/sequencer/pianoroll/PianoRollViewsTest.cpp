// The note view, the selection bracket and the row headers' look: sizes, colours and resize rules.

#include "sequencer/pianoroll/LeftColumnView.h"
#include "sequencer/pianoroll/SelectionView.h"
#include "sequencer/pianoroll/SequencerEventView.h"
#include "sequencer/pianoroll/SequencerStyles.h"

#include <gtest/gtest.h>

namespace orvane::pianoroll
{
namespace
{

// Checks three views without an editor: the note view, the selection bracket and the row header.
// FixedNote gives the note view a note whose place is constant and whose value the test sets. The
// bracket reaches its surroundings through a content, which converts rectangles and brings notes
// to the front, and a delegate, which hears about resizing; simple versions of both record those
// calls. As that content leaves coordinates unchanged, the bracket's areas can be compared
// directly with the ones passed in. The resize test takes a handle through touch, move and release
// in that order.
struct FixedNote final : SequencerEvent
{
    float value = 0.0f;
    float startPosition() const override { return 0.0f; }
    float endPosition() const override { return 100.0f; }
    float rowPosition() const override { return 60.0f; }
    float parameter() const override { return value; }
};

TEST(PianoRollNoteView, TheParameterBarRisesFromTheBottomByTheValue)
{
    struct Case
    {
        float value;
        float barHeight;
    };
    // The bar takes its value's share of the 20 high body, with the value limited to 0 to 1: 0.5
    // gives 10, 1.5 is cut to the full 20, and -0.2 gives nothing.
    for (const auto& c :
         { Case{ 0.5f, 10.0f }, Case{ 1.5f, 20.0f }, Case{ -0.2f, 0.0f }, Case{ 0.0f, 0.0f } })
    {
        SCOPED_TRACE(c.value);
        FixedNote note;
        note.value = c.value;
        SequencerEventView view;
        view.setFrame({ 0.0f, 0.0f, 100.0f, 21.0f }); // a body of 20: the top pixel stays free
        view.setSequencerEvent(&note);
        EXPECT_EQ(view.getBody(), juce::Rectangle<float>(0.0f, 1.0f, 100.0f, 20.0f));
        // The bottom edge stays at 20 whatever the value: a half value starts at 10, and a value
        // of zero leaves an empty bar at 20.
        EXPECT_EQ(view.getParameterBar(),
                  juce::Rectangle<float>(0.0f, 20.0f - c.barHeight, 100.0f, c.barHeight));
        EXPECT_EQ(view.getDivision().getHeight(), 1.0f);
    }
}

TEST(PianoRollNoteView, ColoursByStateGrabbedBeforeSelected)
{
    struct Case
    {
        bool selected, grabbed;
        SequencerEventView::Colours colours;
    };
    // The last two cases differ only in whether the note is selected and expect the same colours,
    // which shows that the grabbed state wins.
    const Case cases[] = {
        { false, false, { juce::Colour(79, 195, 87), juce::Colour(64, 159, 71), juce::Colour(64, 255, 71) } },
        { true,
          false,
          { juce::Colour(40, 153, 195), juce::Colour(34, 130, 166), juce::Colour(45, 172, 220) } },
        { true, true, { juce::Colour(247, 122, 48), juce::Colour(198, 98, 38), juce::Colour(255, 147, 83) } },
        { false,
          true,
          { juce::Colour(247, 122, 48), juce::Colour(198, 98, 38), juce::Colour(255, 147, 83) } },
    };
    for (const auto& c : cases)
    {
        SequencerEventView view;
        view.setSelect(c.selected);
        view.setGrabbed(c.grabbed);
        EXPECT_EQ(view.getColours().body, c.colours.body);
        EXPECT_EQ(view.getColours().parameterBar, c.colours.parameterBar);
        EXPECT_EQ(view.getColours().division, c.colours.division);
    }
}

TEST(PianoRollNoteView, CapsStayTwoPixelsWideAtEveryZoom)
{
    SequencerEventView view({ 0.0f, 0.0f, 480.0f, 11.0f });
    view.setFrame({ 0.0f, 0.0f, 480.0f, 11.0f });
    // The frame's x is in ticks, so two pixels at a quarter pixel per tick become 8 ticks. The
    // caps lie outside the note, one ending at its start and one beginning at its end.
    view.setWidthScale(0.25f);
    EXPECT_EQ(view.getLeftCap(), juce::Rectangle<float>(-8.0f, 0.0f, 8.0f, 10.0f));
    EXPECT_EQ(view.getRightCap(), juce::Rectangle<float>(480.0f, 0.0f, 8.0f, 10.0f));
}

TEST(PianoRollNoteView, WithoutANoteTheBarKeepsItsHeightButFollowsTheWidth)
{
    FixedNote note;
    note.value = 0.5f;
    SequencerEventView view;
    view.setFrame({ 0.0f, 0.0f, 100.0f, 21.0f });
    view.setSequencerEvent(&note);
    // Taking the note away leaves no value to compute a new height from. With it, the bar in the
    // later 40 high body would be 20 high at y 20; without it, the bar keeps 10 at y 10 and only
    // its width changes to 300.
    view.setSequencerEvent(nullptr);
    view.setFrame({ 0.0f, 0.0f, 300.0f, 41.0f });
    EXPECT_EQ(view.getParameterBar(), juce::Rectangle<float>(0.0f, 10.0f, 300.0f, 10.0f));
    view.setWidthScale(0.5f);
    // The cap, unlike the bar, takes the new body height of 40. Its width is 2 / 0.5 = 4.
    EXPECT_EQ(view.getRightCap(), juce::Rectangle<float>(300.0f, 0.0f, 4.0f, 40.0f));
}

/** Content and surface share their coordinates. */
struct PlainContent final : SelectionContent
{
    juce::Rectangle<float> contentToSurface(juce::Rectangle<float> r) const override { return r; }
    juce::Rectangle<float> surfaceToContent(juce::Rectangle<float> r) const override { return r; }
    void bringToFront(SequencerEventView& view) override { fronted.push_back(&view); }
    // Keeps one entry per call, repeats included, so a test can tell a note selected twice from
    // one selected once.
    std::vector<SequencerEventView*> fronted;
};

struct CountingDelegate final : SelectionDelegate
{
    void selectionSizeBeginChange(SelectionView&) override { ++began; }
    void selectionSizeChanged(SelectionView&) override { ++changed; }
    void selectionSizeEndChange(SelectionView&) override { ++ended; }
    int began = 0, changed = 0, ended = 0;
};

TEST(PianoRollSelection, TheFrameIsTheAreaGrownByTheHandlesMargin)
{
    const SelectionView empty({});
    // The margin is 34.5 on each side, so even an empty area gets a frame of 69 by 69.
    EXPECT_EQ(empty.getFrame(), juce::Rectangle<float>(-34.5f, -34.5f, 69.0f, 69.0f));

    PlainContent content;
    SelectionView bracket({});
    bracket.enclose({ 100.0f, 50.0f, 200.0f, 100.0f }, content);
    EXPECT_EQ(bracket.getFrame(), juce::Rectangle<float>(65.5f, 15.5f, 269.0f, 169.0f));
    EXPECT_EQ(bracket.enclosure(), juce::Rectangle<float>(100.0f, 50.0f, 200.0f, 100.0f));
    // Handle frames are relative to the bracket's own corner: 269 - 46 = 223 across and 169 - 46 =
    // 123 down.
    EXPECT_EQ(bracket.getHandleFrame(SelectionView::bottomRight),
              juce::Rectangle<float>(223.0f, 123.0f, 46.0f, 46.0f));
    EXPECT_EQ(bracket.getHandleFrame(SelectionView::topLeft),
              juce::Rectangle<float>(0.0f, 0.0f, 46.0f, 46.0f));
}

TEST(PianoRollSelection, HandlesResizeButNeverShrinkBelowTwiceTheirSize)
{
    struct Case
    {
        const char* name;
        int handle;
        float width; ///< of the area
        juce::Point<float> by;
        bool taken;
        juce::Rectangle<float> frame;
    };
    // Frames are 69 wider than their areas, and the limit is two handles of 46, or 92. Going from
    // 95 inward by 4 would leave 91, so it is refused. Going from 80 outward by 4 gives 84, still
    // under the limit, but it is taken because the bracket grows. Handles on the left move the
    // frame's x as well as its width, so the right edge stays put.
    const std::vector<Case> cases{
        { "bottom right grows",
          SelectionView::bottomRight,
          200.0f,
          { 10.0f, 10.0f },
          true,
          { 65.5f, 15.5f, 279.0f, 179.0f } },
        { "bottom left grows left",
          SelectionView::bottomLeft,
          200.0f,
          { -10.0f, 0.0f },
          true,
          { 55.5f, 15.5f, 279.0f, 169.0f } },
        { "top left shrinks",
          SelectionView::topLeft,
          200.0f,
          { 10.0f, 10.0f },
          true,
          { 75.5f, 25.5f, 259.0f, 159.0f } },
        { "inward from 95 wide refused",
          SelectionView::topRight,
          95.0f - 69.0f,
          { -4.0f, 0.0f },
          false,
          { 65.5f, 15.5f, 95.0f, 169.0f } },
        { "outward from 80 wide taken",
          SelectionView::topRight,
          80.0f - 69.0f,
          { 4.0f, 0.0f },
          true,
          { 65.5f, 15.5f, 84.0f, 169.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlainContent content;
        CountingDelegate delegate;
        SelectionView bracket({});
        bracket.setDelegate(&delegate);
        bracket.enclose({ 100.0f, 50.0f, c.width, 100.0f }, content);
        bracket.expanderTouched(c.handle);
        EXPECT_EQ(bracket.expanderMoved(c.handle, c.by), c.taken);
        bracket.expanderReleased(c.handle);
        EXPECT_EQ(bracket.getFrame(), c.frame);
        EXPECT_EQ(delegate.began, 1);
        // A refused move is not reported as a change, but the begin and end of the drag are still
        // reported, so the delegate gets a matching pair.
        EXPECT_EQ(delegate.changed, c.taken ? 1 : 0);
        EXPECT_EQ(delegate.ended, 1);
    }
}

TEST(PianoRollSelection, TheDraggedEdgeSnapsToTheGridAnExactHalfDown)
{
    struct Case
    {
        int handle;
        float edge; ///< tick the dragged edge reaches
        juce::Rectangle<float> area;
    };
    // With a grid of 480, an edge at 1100 snaps back to 960 and one at 1300 goes on to 1440. At
    // 1200, halfway between the two, it goes down to 960. The opposite edge is not snapped: 500
    // stays off the grid, and in the last case the right edge stays at 2000, leaving a width of
    // 560.
    const Case cases[] = {
        { SelectionView::bottomRight, 1100.0f, { 500.0f, 0.0f, 460.0f, 100.0f } },
        { SelectionView::topRight, 1300.0f, { 500.0f, 0.0f, 940.0f, 100.0f } },
        { SelectionView::bottomRight, 1200.0f, { 500.0f, 0.0f, 460.0f, 100.0f } },
        { SelectionView::bottomLeft, 1300.0f, { 1440.0f, 0.0f, 560.0f, 100.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.edge);
        PlainContent content;
        SelectionView bracket({});
        bracket.setGridValue(480.0f);
        const bool right = c.handle == SelectionView::bottomRight || c.handle == SelectionView::topRight;
        bracket.enclose(right ? juce::Rectangle<float>(500.0f, 0.0f, 500.0f, 100.0f)
                              : juce::Rectangle<float>(1000.0f, 0.0f, 1000.0f, 100.0f),
                        content);
        // The dragged edge starts at 1000 in both areas: it is the right end of 500 to 1000 and
        // the left end of 1000 to 2000.
        const float from = right ? 1000.0f : 1000.0f;
        ASSERT_TRUE(bracket.expanderMoved(c.handle, { c.edge - from, 0.0f }));
        EXPECT_EQ(bracket.getContentRect(), c.area);
    }
}

TEST(PianoRollSelection, GrabbingTurnsTheBodyOrangeHidesHandlesAndGrabsTheNotes)
{
    PlainContent content;
    SequencerEventView a, b;
    a.setFrame({ 0.0f, 0.0f, 100.0f, 10.0f });
    b.setFrame({ 200.0f, 0.0f, 300.0f, 10.0f });
    {
        // The bracket lives in an inner block so that it goes away before the notes do. Its end
        // resets the state of the notes it holds, so they have to outlive it.
        SelectionView bracket({});
        bracket.enclose({ 0.0f, 0.0f, 400.0f, 10.0f }, content);
        bracket.selectView(a);
        bracket.selectView(b);
        // Selecting a note again does not add it a second time but does bring it to the front
        // again, hence two notes and three calls.
        bracket.selectView(a);
        EXPECT_EQ(bracket.getSelectedEvents().size(), 2u);
        EXPECT_EQ(content.fronted.size(), 3u);
        EXPECT_EQ(bracket.getBodyColour(), SequencerStyles::selectionColor());
        bracket.setGrabbed(true);
        EXPECT_EQ(bracket.getBodyColour(), juce::Colour(247, 122, 48));
        EXPECT_TRUE(bracket.areHandlesHidden());
        EXPECT_TRUE(a.isGrabbed() && b.isGrabbed());
        // Refitting widens to the notes' union, never narrows.
        bracket.update();
        // The notes reach from 0 to 500, beyond the enclosed 400, so the area widens. Once the
        // second note shrinks to end at 210, the area still keeps its 500.
        EXPECT_EQ(bracket.getContentRect().getWidth(), 500.0f);
        b.setFrame({ 200.0f, 0.0f, 10.0f, 10.0f });
        bracket.update();
        EXPECT_EQ(bracket.getContentRect().getWidth(), 500.0f);
    }
    // Gone, it leaves every note plain.
    EXPECT_FALSE(a.isGrabbed() || a.isSelected() || b.isGrabbed() || b.isSelected());
}

TEST(PianoRollRowHeaderLook, KeysAndSampleRowsNameTheirRowInTheirColour)
{
    struct Case
    {
        const char* name;
        bool sample, black;
        juce::Colour colour;
        LeftColumnView::Kind kind;
    };
    const Case cases[] = {
        { "black key", false, true, juce::Colour(220, 220, 220), LeftColumnView::Kind::blackKey },
        { "white key", false, false, juce::Colour(52, 51, 48), LeftColumnView::Kind::whiteKey },
        { "sample row", true, false, juce::Colour(52, 51, 48), LeftColumnView::Kind::sampleRow },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LeftColumnView header({ 0.0f, 0.0f, 120.0f, 30.0f });
        if (c.sample)
            header.setAsSampleKey("Kick");
        else
            header.setAsPianoKey("C# 5", c.black);
        EXPECT_EQ(header.getTitleColour(), c.colour);
        EXPECT_EQ(header.getKind(), c.kind);
        // A sample row's image fills the whole header, while a piano key's image has a fixed
        // width.
        EXPECT_EQ(header.getKeyImageFrame().getWidth(), c.sample ? 120.0f : LeftColumnView::keyImageWidth);
        header.setFrame({ 0.0f, 50.0f, 200.0f, 14.0f });
        // The label's frame is relative to the header, so y is 0 although the header moved to 50.
        // It is indented by 10 and takes the header's new width and height unreduced.
        EXPECT_EQ(header.getLabelFrame(), juce::Rectangle<float>(10.0f, 0.0f, 200.0f, 14.0f));
    }
}

} // namespace
} // namespace orvane::pianoroll
