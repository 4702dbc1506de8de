/*
 * Splits its width evenly among the titles and lets a finger choose one segment. Tracking
 * remembers the segment the finger landed on, lights it while the finger is over it, and on
 * lifting there selects it and sends value changed. Selected, pressed and landed indices are kept
 * apart, with noSegment standing for none in each. Drawing packs this state into a Segment for
 * every title and hands it to the painter, which must therefore never be empty.
 */
#include "ui/controls/SegmentedControl.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Touch.h"

#include <utility>

namespace orvane
{

namespace
{
constexpr float segmentCorner = 4.0f;
constexpr float segmentLine = 1.0f;
constexpr float titleSize = 13.0f;
} // namespace

SegmentedControl::SegmentedControl() = default;

SegmentedControl::SegmentedControl(juce::Rectangle<float> frame, const juce::StringArray& segmentTitles)
    : Control(frame), titles(segmentTitles)
{
}

SegmentedControl::~SegmentedControl() = default;

void SegmentedControl::setTitles(const juce::StringArray& newTitles)
{
    titles = newTitles;
    // A selection that still fits keeps its index, even if that segment now has another title.
    if (selectedIndex >= titles.size())
        selectedIndex = noSegment;
    // A press under way is dropped, since its index may no longer fit the new titles.
    pressedIndex = landedIndex = noSegment;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // noSegment is let through so that code can clear the selection.
    if (index != noSegment && !juce::isPositiveAndBelow(index, titles.size()))
        return;
    selectedIndex = index;
    setNeedsDisplay();
}

juce::Rectangle<float> SegmentedControl::segmentArea(int index) const
{
    if (!juce::isPositiveAndBelow(index, titles.size()))
        return {};
    // With three titles in a width of 300, segment 1 starts at 100 and is 100 wide.
    const float width = bounds().getWidth() / static_cast<float>(titles.size());
    return { width * static_cast<float>(index), 0.0f, width, bounds().getHeight() };
}

int SegmentedControl::segmentAtPoint(juce::Point<float> point) const
{
    if (titles.isEmpty() || !bounds().contains(point))
        return noSegment;
    const float width = bounds().getWidth() / static_cast<float>(titles.size());
    // At that width x = 250 gives 2.5, cut to segment 2. The limit keeps rounding near the right
    // edge from giving an index past the last one.
    return juce::jlimit(0, titles.size() - 1, static_cast<int>(point.x / width));
}

void SegmentedControl::setTintColour(juce::Colour colour)
{
    tint = colour;
    setNeedsDisplay();
}

void SegmentedControl::setPainter(Painter newPainter)
{
    // An empty painter restores the built-in look, because draw calls the painter without checking
    // it.
    painter = newPainter ? std::move(newPainter) : Painter(&SegmentedControl::paintSegment);
    setNeedsDisplay();
}

void SegmentedControl::setPressed(int index)
{
    // Called for every finger move, so it repaints only when the lit segment changes.
    if (pressedIndex == index)
        return;
    pressedIndex = index;
    setNeedsDisplay();
}

bool SegmentedControl::beginTracking(const platform::ui::Touch& touch)
{
    landedIndex = segmentAtPoint(touch.locationIn(this));
    setPressed(landedIndex);
    // A finger that lands on no segment is turned down.
    return landedIndex != noSegment;
}

bool SegmentedControl::continueTracking(const platform::ui::Touch& touch)
{
    // Only the segment the finger landed on can be chosen, as a button is only pressed where it was touched.
    const bool onLanded = segmentAtPoint(touch.locationIn(this)) == landedIndex;
    setPressed(onLanded ? landedIndex : noSegment);
    // Tracking goes on outside the segment, so a finger that slides back lights it again.
    return true;
}

void SegmentedControl::endTracking(const platform::ui::Touch* touch)
{
    // A null touch chooses nothing, like a finger lifted elsewhere.
    const int chosen =
        touch != nullptr && segmentAtPoint(touch->locationIn(this)) == landedIndex ? landedIndex : noSegment;
    setPressed(noSegment);
    // The press state is cleared before value changed goes out, so a receiver sees no leftover
    // press.
    landedIndex = noSegment;
    if (chosen == noSegment || chosen == selectedIndex)
        return;
    // Set before sending, so a receiver that asks for the selection gets the new index.
    setSelectedSegmentIndex(chosen);
    sendValueChanged();
}

void SegmentedControl::cancelTracking()
{
    setPressed(noSegment);
    landedIndex = noSegment;
}

void SegmentedControl::draw(juce::Graphics& g)
{
    for (int i = 0; i < titles.size(); ++i)
    {
        Segment segment;
        segment.title = titles[i];
        segment.area = segmentArea(i);
        segment.index = i;
        segment.count = titles.size();
        segment.selected = i == selectedIndex;
        segment.pressed = i == pressedIndex;
        segment.enabled = isEnabled();
        painter(g, segment, tint);
    }
}

void SegmentedControl::paintSegment(juce::Graphics& g, const Segment& segment, juce::Colour tint)
{
    // A stroke is centred on its path; moving in by half the line keeps all of it inside the
    // segment.
    const auto area = segment.area.reduced(segmentLine / 2.0f);
    const bool first = segment.index == 0;
    const bool last = segment.index == segment.count - 1;
    juce::Path outline;
    // The flags run top left, top right, bottom left, bottom right. The first segment rounds its
    // left corners, the last its right ones, middle ones none, and a single segment all four.
    outline.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), segmentCorner,
                                segmentCorner, first, last, first, last);
    // Without saturation the tint turns grey, which marks a disabled control.
    const auto colour = segment.enabled ? tint : tint.withMultipliedSaturation(0.0f);
    if (segment.selected || segment.pressed)
    {
        // Selected wins over pressed: a press on the selected segment keeps the full fill, others
        // get a faint one.
        g.setColour(segment.selected ? colour : colour.withAlpha(0.35f));
        g.fillPath(outline);
    }
    g.setColour(colour);
    g.strokePath(outline, juce::PathStrokeType(segmentLine));
    g.setColour(segment.selected ? juce::Colours::white : colour);
    g.setFont(platform::ui::Fonts::boldSystem(titleSize));
    g.drawText(segment.title, area, juce::Justification::centred, true);
}

} // namespace orvane
