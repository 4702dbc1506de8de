// The ruler's ticks and bar.beat numbers, and the row headers' layout, titles and reuse.

#include "sequencer/pianoroll/PianoRollRuler.h"
#include "sequencer/pianoroll/SequencerStyles.h"

#include <gtest/gtest.h>

namespace orvane::pianoroll
{
namespace
{

/** Where the ticks of a kind stand, as ticks of time: a tick's frame is rounded to whole points, so its
    centre lies up to half a point right of its time. */
std::vector<float> ticksOfKind(const PianoRollRuler& ruler, PianoRollRuler::TickKind kind, float s, float e,
                               float width)
{
    std::vector<float> result;
    // The floor recovers the exact time only at one point per tick: a centre at 480.5 reads back
    // as 480. At four ticks a point, a centre at 60.5 would read back as 242 instead of 240, so
    // callers need a width equal to e - s.
    for (const auto* t : ruler.visibleTicks())
        if (t->kind == kind)
            result.push_back(std::floor(t->frame.getCentreX() / width * (e - s) + s));
    return result;
}

std::vector<juce::String> labelTexts(const PianoRollRuler& ruler)
{
    std::vector<juce::String> result;
    for (const auto* l : ruler.visibleLabels())
        result.push_back(l->text);
    return result;
}

TEST(PianoRollRulerTicks, TicksAndNumbersForTheRangeGridAndTimeSignature)
{
    struct Case
    {
        const char* name;
        float numerator, denominator, grid, s, e;
        size_t ticks;
        std::vector<float> bars;
        std::vector<juce::String> labels;
    };
    // Each count runs from the first step after the start to one step past the end. In the first
    // case the ticks go from 240 to 7920, which makes 33; in the last they go from 480 to 2400,
    // which makes 5. The labels include the start itself, so "1.1" appears although no bar tick is
    // listed at 0. In 3/4 a bar is three beats of 480, hence the bar at 1440.
    const std::vector<Case> cases{
        { "4/4, grid 120, two bars doubled to 240",
          4,
          4,
          120,
          0,
          7680,
          33,
          { 1920, 3840, 5760, 7680 },
          { "1.1", "2.1", "3.1", "4.1", "5.1" } },
        { "4/4, no grid, beats",
          4,
          4,
          0,
          0,
          3840,
          9,
          { 1920, 3840 },
          { "1.1", "1.2", "1.3", "1.4", "2.1", "2.2", "2.3", "2.4", "3.1" } },
        { "3/4, no grid", 3, 4, 0, 0, 1920, 5, { 1440 }, { "1.1", "1.2", "1.3", "2.1", "2.2" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PianoRollRuler ruler;
        const float width = c.e - c.s; // a point a tick
        ruler.layout(c.s, c.e, width, c.numerator, c.denominator, c.grid);
        EXPECT_EQ(ruler.visibleTicks().size(), c.ticks);
        EXPECT_EQ(ticksOfKind(ruler, PianoRollRuler::TickKind::bar, c.s, c.e, width), c.bars);
        // The comparison covers order as well as text, so the labels have to come out from left to
        // right.
        EXPECT_EQ(labelTexts(ruler), c.labels);
    }
}

TEST(PianoRollRulerTicks, KindsHaveTheirSizeAndColour)
{
    PianoRollRuler ruler;
    ruler.layout(0.0f, 3840.0f, 960.0f, 4.0f, 4.0f, 240.0f);
    struct Case
    {
        PianoRollRuler::TickKind kind;
        float width, height;
        juce::Colour colour;
    };
    const Case cases[] = {
        { PianoRollRuler::TickKind::bar, 3.0f, 37.0f, SequencerStyles::rulerBarColor() },
        { PianoRollRuler::TickKind::beat, 1.0f, 20.0f, SequencerStyles::rulerBeatColor() },
        { PianoRollRuler::TickKind::subBeat, 1.0f, 5.0f, SequencerStyles::rulerSubticColor() },
    };
    for (const auto& c : cases)
    {
        // Without this flag, a kind missing from the layout would pass, since no expectation in
        // the loop would run for it.
        bool seen = false;
        for (const auto* t : ruler.visibleTicks())
            if (t->kind == c.kind)
            {
                seen = true;
                EXPECT_EQ(t->frame.getWidth(), c.width);
                EXPECT_EQ(t->frame.getHeight(), c.height);
                EXPECT_EQ(t->frame.getBottom(), 37.0f);
                EXPECT_EQ(t->colour, c.colour);
            }
        EXPECT_TRUE(seen);
    }
    // The first tick is the grid line after the start; its number stands right of it.
    const auto* first = ruler.visibleTicks().front();
    // Tick 240 falls at point 60 of 960. Half the line's width of one point is taken off, giving
    // 59.5, and std::round takes that half up to 60.
    EXPECT_EQ(first->frame.getX(), std::round(960.0f * 240.0f / 3840.0f - 0.5f));
    // The front label belongs to time 0 at the left edge, so it stands at 6 points, well before
    // the first tick at 60.
    EXPECT_EQ(ruler.visibleLabels().front()->origin, juce::Point<float>(0.0f + 5.0f + 1.0f, 22.0f));
}

TEST(PianoRollRulerTicks, TicksAndLabelsAreReusedAcrossRedraws)
{
    PianoRollRuler ruler;
    ruler.layout(0.0f, 7680.0f, 900.0f, 4.0f, 4.0f, 120.0f);
    // The first layout spans the widest range used here, so its pool size serves as the ceiling
    // for the later ones.
    const int pool = ruler.getPoolSize();
    // The end stays at 7680 while the start moves up to 900. The range never grows, and one extra
    // object is tolerated where a shifted start lets one more tick or label in.
    for (int i = 0; i < 10; ++i)
        ruler.layout(static_cast<float>(i) * 100.0f, 7680.0f, 900.0f, 4.0f, 4.0f, 120.0f);
    EXPECT_LE(ruler.getPoolSize(), pool + 1);
    // A reversed range clears the visible ticks, unlike the row headers, which keep what they
    // showed when their range is empty.
    ruler.layout(1000.0f, 50.0f, 900.0f, 4.0f, 4.0f, 0.0f);
    EXPECT_TRUE(ruler.visibleTicks().empty());
}

TEST(PianoRollRowHeaders, OneInsetHeaderPerRowFromTheTopDown)
{
    RowHeaderColumn column(600.0f);
    column.layout(24.0f, 48.0f, 0.0f);
    const auto headers = column.visibleHeaders();
    // Both ends of the range get a header, so 24 to 48 gives 25 of them. A tag is the row plus
    // one: the top row 48 has tag 49.
    ASSERT_EQ(headers.size(), 25u);
    EXPECT_EQ(headers.front()->getTag(), 49);
    EXPECT_EQ(headers.back()->getTag(), 25);
    // A row is 600 / 24 = 25 points high. The inset of one point above and below leaves 23, and
    // the next header starts at 25 + 1 = 26.
    EXPECT_EQ(headers.front()->getFrame(), juce::Rectangle<float>(1.0f, 1.0f, 120.0f, 23.0f));
    EXPECT_EQ(headers[1]->getFrame().getY(), 26.0f);
    EXPECT_EQ(headers.front()->getTitle(), "C 4");
    EXPECT_EQ(headers.front()->getKind(), LeftColumnView::Kind::whiteKey);
    EXPECT_EQ(column.headerWithTag(62), nullptr); // never shown
    EXPECT_EQ(headers[2]->getTitle(), "Bb 3");
    EXPECT_EQ(headers[2]->getKind(), LeftColumnView::Kind::blackKey);
}

TEST(PianoRollRowHeaders, TitlesNameRowsFromTheLowestAndOthersStayUntitled)
{
    std::vector<juce::String> titles;
    for (int i = 0; i < 73; ++i)
        titles.push_back("title " + juce::String(i));
    RowHeaderColumn column(800.0f);
    column.setTitles(titles);
    // The range reaches past the titled rows on both sides, so rows 23 and 97 have headers that
    // can be checked for having no title.
    column.layout(20.0f, 100.0f, 24.0f);
    struct Case
    {
        int row;
        juce::String title;
        LeftColumnView::Kind kind;
    };
    // Title i belongs to row 24 + i, so the 73 titles cover rows 24 to 96, and the rows just
    // outside mark both limits.
    const Case cases[] = {
        { 24, "title 0", LeftColumnView::Kind::sampleRow },
        { 96, "title 72", LeftColumnView::Kind::sampleRow },
        { 97, "", LeftColumnView::Kind::untitled },
        { 23, "", LeftColumnView::Kind::untitled },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        const auto* header = column.headerWithTag(c.row + 1);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->getTitle(), c.title);
        EXPECT_EQ(header->getKind(), c.kind);
    }
}

TEST(PianoRollRowHeaders, HeadersAreReusedByRowAndAnEmptyRangeChangesNothing)
{
    RowHeaderColumn column(600.0f);
    column.layout(24.0f, 48.0f, 0.0f);
    // Row 30 lies inside the first range and at the lower end of the second, so its header moves.
    // Getting the same pointer back shows that reuse goes by row, not by place in the column.
    const auto* row30 = column.headerWithTag(31);
    column.layout(30.0f, 60.0f, 0.0f);
    EXPECT_EQ(column.headerWithTag(31), row30);
    const auto shown = column.visibleHeaders().size();
    // A range of no rows has no row height to lay out with, so the column keeps its headers and
    // its earlier begin of 30.
    column.layout(40.0f, 40.0f, 0.0f);
    EXPECT_EQ(column.visibleHeaders().size(), shown);
    EXPECT_EQ(column.getBegin(), 30.0f);
}

} // namespace
} // namespace orvane::pianoroll
