#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace orvane
{

/** An LED meter: a row or column of cells lit from one end (the left of a horizontal meter, the bottom of a
    vertical one) in proportion to a value from 0 to 1. A meter wider than high is horizontal.

    Cells are image views lit through their highlighted picture, or plain views lit by colour. The meter
    shows what it is given: an owner that wants smoothing or a fall does it before setting the value. It
    takes no touches and sends nothing. Message thread only. */
class ZELMeter : public platform::ui::View
{
public:
    /** The backgrounds of plain cells, lit and dark. */
    static inline const juce::Colour plainCellLit = juce::Colour::greyLevel(0.5f);
    static inline const juce::Colour plainCellDark = juce::Colour::greyLevel(2.0f / 3.0f);

    ZELMeter();
    explicit ZELMeter(juce::Rectangle<float> frame);
    ~ZELMeter() override;

    /** Cells from a name pattern. Cell t (0 .. count - 1) has the frame rect moved t x spacing along the
        long axis and carries the picture number count - 1 - t, so number 00 sits at the right or bottom
        end: with dim, pictures "<name><nn>_dim.png" and lit "<name><nn>_lit.png"; without, no picture until
        lit as "<name><nn>.png"; with no name, plain cells. Replaces the cells there were. */
    void setupMeterWithName(const juce::String& name, int count, float spacing, juce::Rectangle<float> rect,
                            bool dim);

    /** Cells from name lists: cell t shows entry j of names (none when the list is shorter) and, lit, entry
        j of highlightNames, j being t modulo the length of highlightNames. Cells are added to those there
        are. */
    void setupMeterWithNames(const juce::StringArray& names, const juce::StringArray& highlightNames,
                             int count, float spacing, juce::Rectangle<float> rect);

    /** Clamps to 0..1, stores and lights round(cells x value) cells (halves away from zero). */
    virtual void setValue(float newValue);
    float value() const { return mValue; }

    /** Lights the first m cells from the lit end and darkens the rest; nothing when m was applied last. */
    void lightToIdx(int m);

    bool isHorizontal() const { return bounds().getWidth() > bounds().getHeight(); }

    // What tests and owners look at.
    int cellCount() const { return static_cast<int>(cells.size()); }
    /** Cell t in position order: left to right, or top to bottom. */
    platform::ui::View& cell(int t) const { return *cells[static_cast<size_t>(t)]; }
    bool isCellLit(int t) const;
    /** Whether the cells are image views (else plain views). */
    bool highlight() const { return mHighlight; }
    /** The lit count last applied; -1 after a pattern set-up. */
    int litCount() const { return mLitIdx; }

protected:
    /** Stores without lighting, for meters that show the value their own way. */
    void storeValue(float newValue) { mValue = newValue; }
    static float clampUnit(float v);

private:
    /** The cell's number from the lit end. */
    int indexFromLitEnd(int t) const;

    std::vector<std::unique_ptr<platform::ui::View>> cells;
    float mValue = 0.0f;
    bool mHighlight = false;
    int mLitIdx = 0;
};

} // namespace orvane
