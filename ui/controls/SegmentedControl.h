#pragma once

#include "platform/ui/Control.h"

#include <functional>

namespace orvane
{

/** A row of equal segments of which at most one is selected, each with a title.

    A finger lights the segment it lands on while it stays inside it; lifting it there selects that segment
    and sends value changed (4096) when the selection changed. A finger that leaves the segment or is
    cancelled selects nothing. Setting the selection from code sends nothing, as every value control's look
    follows what it is told. The segments are drawn by the painter, replaceable for another look. Message
    thread only. */
class SegmentedControl : public platform::ui::Control
{
public:
    static constexpr int noSegment = -1;

    /** What the painter is told about one segment. */
    struct Segment
    {
        juce::String title;
        juce::Rectangle<float> area;
        int index = 0;
        int count = 0;
        bool selected = false;
        bool pressed = false;
        bool enabled = true;
    };
    using Painter = std::function<void(juce::Graphics& g, const Segment& segment, juce::Colour tint)>;

    SegmentedControl();
    SegmentedControl(juce::Rectangle<float> frame, const juce::StringArray& titles);
    ~SegmentedControl() override;

    int numberOfSegments() const { return titles.size(); }
    juce::String titleForSegment(int index) const { return titles[index]; }
    void setTitles(const juce::StringArray& newTitles);

    int selectedSegmentIndex() const { return selectedIndex; }
    /** noSegment or an index below the count; others are ignored. Sends nothing. */
    void setSelectedSegmentIndex(int index);

    /** The segment under the finger, noSegment when none. */
    int pressedSegmentIndex() const { return pressedIndex; }
    /** The segment under a point in the control's coordinates, noSegment outside them. */
    int segmentAtPoint(juce::Point<float> point) const;
    juce::Rectangle<float> segmentArea(int index) const;

    juce::Colour tintColour() const { return tint; }
    void setTintColour(juce::Colour colour);
    void setPainter(Painter newPainter);
    /** The dark look: outlined segments, the selected one filled with the tint. */
    static void paintSegment(juce::Graphics& g, const Segment& segment, juce::Colour tint);

    bool beginTracking(const platform::ui::Touch& touch) override;
    bool continueTracking(const platform::ui::Touch& touch) override;
    void endTracking(const platform::ui::Touch* touch) override;
    void cancelTracking() override;
    void draw(juce::Graphics& g) override;

private:
    void setPressed(int index);

    juce::StringArray titles;
    int selectedIndex = noSegment;
    int pressedIndex = noSegment;
    int landedIndex = noSegment;
    juce::Colour tint{ 0xff3a8ee6 };
    Painter painter = &SegmentedControl::paintSegment;
};

} // namespace orvane
