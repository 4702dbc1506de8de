/*
 * Lays out and paints the time ruler and the column of row headers. A layout pass hides the pooled
 * entries, takes back or creates the ones it needs, and records them in a shown list that painting
 * and the accessors read. Ticks and labels are interchangeable and any hidden one will do, while
 * headers are looked up by tag because each keeps the title it was made with.
 */
#include "sequencer/pianoroll/PianoRollRuler.h"

#include "sequencer/pianoroll/SequencerStyles.h"
#include "ui/controls/NoteNaming.h"

#include <cmath>

namespace orvane
{

namespace
{

constexpr float barTickWidth = 3.0f;
constexpr float beatTickHeight = 20.0f;
constexpr float subBeatTickHeight = 5.0f;
constexpr float wholeNoteTicks = 1920.0f;

} // namespace

void PianoRollRuler::layout(float s, float e, float width, float numerator, float denominator, float grid)
{
    // Hiding everything first returns all entries to the pool; without it each layout would add
    // new ones.
    for (auto& t : ticks)
        t->hidden = true;
    for (auto& l : labels)
        l->hidden = true;
    shownTicks.clear();
    shownLabels.clear();

    // Lengths are in ticks, 480 to a quarter note: 4/4 gives beats of 480 and bars of 1920, 6/8
    // gives beats of 240 and bars of 1440.
    const float beat = wholeNoteTicks / denominator;
    const float bar = numerator * 480.0f / (denominator * 0.25f);
    float step = grid != 0.0f ? grid : beat;
    bool doubled = false;
    // Doubling bounds the number of ticks when zoomed out. A range of 30720 at step 480 would need
    // 64 steps, so the step becomes 960 and 32 remain.
    while (static_cast<int>((e - s) / step) > maxSteps)
    {
        step *= 2.0f;
        doubled = true;
    }
    // Numbers on every beat, or only every whole note once zoomed out.
    const float labelEvery = doubled ? wholeNoteTicks : beat;

    if (e + step <= s)
        return;
    // Each pass places the tick on the step boundary after x and the number on the boundary at or
    // before x. With s = 100, e = 1000 and step 480, x takes 100, 580 and 1060, giving ticks at
    // 480, 960 and 1440 and numbers at 0, 480 and 960. The first number may thus start left of the
    // view.
    for (float x = s; x < e + step; x += step)
    {
        const auto r = static_cast<float>(std::fmod(static_cast<double>(x), static_cast<double>(step)));
        const float tick = x + step - r;

        auto& t = dequeueBeatLine();
        float w = 1.0f, h = subBeatTickHeight;
        // Bars are tested before beats because a bar line is usually a multiple of the beat too.
        if (std::fmod(static_cast<double>(tick), static_cast<double>(bar)) == 0.0)
        {
            t.kind = TickKind::bar;
            t.colour = SequencerStyles::rulerBarColor();
            w = barTickWidth;
            h = height;
        }
        else if (std::fmod(static_cast<double>(tick), static_cast<double>(beat)) == 0.0)
        {
            t.kind = TickKind::beat;
            t.colour = SequencerStyles::rulerBeatColor();
            h = beatTickHeight;
        }
        else
        {
            t.kind = TickKind::subBeat;
            t.colour = SequencerStyles::rulerSubticColor();
        }
        // The tick is centred on its time and stands on the ruler's bottom edge: a beat tick 20
        // high starts at y = 17.
        t.frame = { std::round(width * (tick - s) / (e - s) - w * 0.5f), height - h, w, h };
        shownTicks.push_back(&t);

        const float p = x - r;
        if (std::fmod(static_cast<double>(p), static_cast<double>(labelEvery)) == 0.0)
        {
            // Whole beats before x are split into bar and beat, both counted from 1. In 4/4, x =
            // 2500 gives 5 beats, hence bar 1 and beat 1, shown as "2.2".
            const int beats = static_cast<int>(x * denominator / wholeNoteTicks);
            const int barNumber = static_cast<int>(static_cast<float>(beats) / numerator);
            const int beatNumber = static_cast<int>(static_cast<float>(beats) - barNumber * numerator);
            auto& label = dequeueBeatLabel();
            label.text = juce::String(barNumber + 1) + "." + juce::String(beatNumber + 1);
            label.origin = { std::round(width * (p - s) / (e - s)) + labelGap + w, labelTop };
            shownLabels.push_back(&label);
        }
    }
}

// Takes the first hidden entry or grows the pool. The entry still holds its former values, so the
// caller must set every field.
PianoRollRuler::Tick& PianoRollRuler::dequeueBeatLine()
{
    for (auto& t : ticks)
        if (t->hidden)
        {
            t->hidden = false;
            return *t;
        }
    ticks.push_back(std::make_unique<Tick>());
    ticks.back()->hidden = false;
    return *ticks.back();
}

PianoRollRuler::Label& PianoRollRuler::dequeueBeatLabel()
{
    for (auto& l : labels)
        if (l->hidden)
        {
            l->hidden = false;
            return *l;
        }
    labels.push_back(std::make_unique<Label>());
    labels.back()->hidden = false;
    return *labels.back();
}

std::vector<const PianoRollRuler::Tick*> PianoRollRuler::visibleTicks() const
{
    return shownTicks;
}

std::vector<const PianoRollRuler::Label*> PianoRollRuler::visibleLabels() const
{
    return shownLabels;
}

void PianoRollRuler::paint(juce::Graphics& g) const
{
    for (const auto* t : shownTicks)
    {
        g.setColour(t->colour);
        g.fillRect(t->frame);
    }
    g.setFont(juce::Font(SequencerStyles::rulerFontSize));
    for (const auto* l : shownLabels)
    {
        // The shadow lies one point above the number.
        const juce::Rectangle<float> box{ l->origin.x, l->origin.y - 10.0f, 40.0f, 12.0f };
        g.setColour(SequencerStyles::rulerFontShadowColor());
        g.drawText(l->text, box.translated(0.0f, -1.0f), juce::Justification::bottomLeft, false);
        g.setColour(SequencerStyles::rulerFontColor());
        g.drawText(l->text, box, juce::Justification::bottomLeft, false);
    }
}

//==============================================================================
void RowHeaderColumn::layout(float a, float b, float rowMin)
{
    // Equal ends would divide by zero below; the previous layout stays in place.
    if (a == b)
        return;
    begin = a;
    end = b;
    for (auto& h : headers)
        h->setHidden(true);
    shown.clear();

    const int c = static_cast<int>(std::ceil(b - a));
    if (c < 0)
        return;
    const float h = height / (b - a);
    // One row more than the span is laid out, so cells cut off at both edges are covered. For rows
    // 48.25 to 60.25, 13 cells start at -0.75h and end with one at 11.25h, carrying tags 61 down
    // to 49.
    for (int i = 0; i <= c; ++i)
    {
        const float row = b - static_cast<float>(i);
        const float y = (a - std::ceil(a) + static_cast<float>(i)) * h;
        const juce::Rectangle<float> cell{ 0.0f, y, width, h };
        auto* header = headerWithTag(static_cast<int>(row + 1.0f));
        if (header == nullptr)
        {
            headers.push_back(std::make_unique<LeftColumnView>(cell));
            header = headers.back().get();
            header->setTag(static_cast<int>(row) + 1);
            // Titles are applied only when a header is made, so setTitles() has to come before the
            // layout that first shows a row. A row outside the titles gets none.
            if (!titles.empty())
            {
                const int index = static_cast<int>(row - rowMin);
                if (index >= 0 && index < static_cast<int>(titles.size()))
                    header->setAsSampleKey(titles[static_cast<size_t>(index)]);
            }
            else
            {
                // Row 60 gets the name of pitch class 0 followed by 5.
                const int k = static_cast<int>(row);
                header->setAsPianoKey(getPitchClassName(k % 12) + " " + juce::String(k / 12),
                                      isBlackKey(k % 12));
            }
        }
        // The frame is set for reused headers too, as scrolling and zooming move and resize the
        // cells; the inset leaves a gap between neighbours.
        header->setFrame(cell.reduced(1.0f));
        header->setHidden(false);
        shown.push_back(header);
    }
}

LeftColumnView* RowHeaderColumn::headerWithTag(int tag) const
{
    for (const auto& h : headers)
        if (h->getTag() == tag)
            return h.get();
    return nullptr;
}

std::vector<const LeftColumnView*> RowHeaderColumn::visibleHeaders() const
{
    return shown;
}

void RowHeaderColumn::paint(juce::Graphics& g) const
{
    for (const auto* h : shown)
    {
        // The saved state undoes the origin shift, which would otherwise add up from header to
        // header.
        const juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(h->getFrame().getPosition().toInt());
        h->paint(g);
    }
}

} // namespace orvane
