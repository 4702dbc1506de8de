/*
 * Registers painters for the two lit halves of the interval switch, so these pictures are drawn by
 * code on request. Both share paintSegment, and a flag tells it which side to round.
 */
#include "sequencer/EditPatternMenuPictures.h"

#include "platform/ui/Style.h"

namespace orvane
{

namespace
{
namespace splitpictures
{
// The size of one interval button in the menu, which works out at 124 by 44.
constexpr juce::Point<int> segmentSize{ 124, 44 };
constexpr float corner = 6.0f;

/** A lit half of a split button: rounded on its outer side, square where it meets its other half. */
void paintSegment(juce::Graphics& g, juce::Rectangle<float> bounds, bool left)
{
    // Half a point is taken off all round because the 1-point outline is centred on the path; it
    // then ends at the bounds instead of being cut.
    const auto body = bounds.reduced(0.5f);
    juce::Path shape;
    // The flags run top left, top right, bottom left, bottom right.
    shape.addRoundedRectangle(body.getX(), body.getY(), body.getWidth(), body.getHeight(), corner, corner,
                              left, !left, left, !left);
    g.setGradientFill(juce::ColourGradient(platform::ui::Style::accent.brighter(0.2f), body.getTopLeft(),
                                           platform::ui::Style::accent.darker(0.4f), body.getBottomLeft(),
                                           false));
    g.fillPath(shape);
    g.setColour(platform::ui::Style::accent.brighter(0.6f));
    g.strokePath(shape, juce::PathStrokeType(1.0f));
}
} // namespace splitpictures
} // namespace

void registerEditPatternMenuPictures(platform::ui::ImageLibrary& library)
{
    library.registerPainter("menu-btn-split-L-press", splitpictures::segmentSize,
                            [](juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
                            { splitpictures::paintSegment(g, bounds, true); });
    library.registerPainter("menu-btn-split-R-press", splitpictures::segmentSize,
                            [](juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
                            { splitpictures::paintSegment(g, bounds, false); });
}

} // namespace orvane
