#pragma once

#include "sequencer/pianoroll/LeftColumnView.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace orvane
{

/** The ruler above the piano-roll surface: bar, beat and sub-beat ticks with bar.beat numbers for the
    visible time range. Tick views and labels are pooled: an entry is free while hidden. Main thread. */
class PianoRollRuler
{
public:
    enum class TickKind
    {
        bar,
        beat,
        subBeat
    };

    struct Tick
    {
        TickKind kind = TickKind::bar;
        juce::Rectangle<float> frame;
        juce::Colour colour;
        bool hidden = true;
    };

    struct Label
    {
        juce::String text;
        /** The label's left edge and top; its size is the text's fitted size. */
        juce::Point<float> origin;
        bool hidden = true;
    };

    static constexpr float height = 37.0f;
    static constexpr int maxSteps = 48;
    static constexpr float labelTop = 22.0f;
    static constexpr float labelGap = 5.0f;

    /** Lays the ruler out for [s, e) across width points, for the time signature and grid (0: none). */
    void layout(float s, float e, float width, float numerator, float denominator, float grid);

    Tick& dequeueBeatLine();
    Label& dequeueBeatLabel();

    /** The shown ticks and labels, in the order they were laid out. */
    std::vector<const Tick*> visibleTicks() const;
    std::vector<const Label*> visibleLabels() const;
    int getPoolSize() const { return static_cast<int>(ticks.size()); }

    void paint(juce::Graphics& g) const;

private:
    // Pools: entries never leave, so their addresses hold; the shown order is kept apart.
    std::vector<std::unique_ptr<Tick>> ticks;
    std::vector<std::unique_ptr<Label>> labels;
    std::vector<const Tick*> shownTicks;
    std::vector<const Label*> shownLabels;
};

/** The column of row headers left of the surface: one per visible row, a piano key with the note's name
    or a cell with a caller's title. Headers are reused by tag (row + 1) and keep their first title. */
class RowHeaderColumn
{
public:
    static constexpr float width = 122.0f;

    explicit RowHeaderColumn(float columnHeight) : height(columnHeight) {}

    /** With titles (may be empty for none), row r shows titles[r - rowMin] when there is one. */
    void setTitles(std::vector<juce::String> newTitles) { titles = std::move(newTitles); }
    const std::vector<juce::String>& getTitles() const { return titles; }

    /** Lays out the headers for rows [a, b]; nothing when a == b. */
    void layout(float a, float b, float rowMin);

    LeftColumnView* headerWithTag(int tag) const;
    /** The shown headers from the top row down. */
    std::vector<const LeftColumnView*> visibleHeaders() const;
    float getBegin() const { return begin; }
    float getEnd() const { return end; }
    float getHeight() const { return height; }

    void paint(juce::Graphics& g) const;

private:
    float height;
    float begin = 0.0f, end = 0.0f;
    std::vector<juce::String> titles;
    std::vector<std::unique_ptr<LeftColumnView>> headers;
    std::vector<const LeftColumnView*> shown;
};

} // namespace orvane
