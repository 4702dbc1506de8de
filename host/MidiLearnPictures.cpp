/*
 * Paints the MIDI learn pictures from vector shapes and registers a painter for each under its
 * name. The painters scale or inset their shapes from the area they are given, and the blue and
 * green variants share one routine that differs only in the captured colour.
 */
#include "host/MidiLearnPictures.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using Rect = juce::Rectangle<float>;

namespace
{
const juce::Colour learnBlue{ 0xff2f8fff };
const juce::Colour learnGreen{ 0xff52d64a };

// The inset and line width follow the area's width: at 44 points the ring is inset 2.64 and its
// line is 3.08 wide, so the outer half of the line stays inside the picture.
void paintCircle(juce::Graphics& g, Rect area, juce::Colour colour)
{
    const auto ring = area.reduced(area.getWidth() * 0.06f);
    g.setColour(colour.withAlpha(0.22f));
    g.fillEllipse(ring);
    g.setColour(colour);
    g.drawEllipse(ring, area.getWidth() * 0.07f);
}

void paintBox(juce::Graphics& g, Rect area, juce::Colour colour)
{
    // Inset 1.5 plus radius 3 ends each corner curve at 4.5 points, within the 5-point caps of
    // MidiLearnMarker. A larger radius or inset would put part of the curve in the stretched
    // middle.
    const auto frame = area.reduced(1.5f);
    g.setColour(colour.withAlpha(0.22f));
    g.fillRoundedRectangle(frame, 3.0f);
    g.setColour(colour);
    g.drawRoundedRectangle(frame, 3.0f, 2.0f);
}

void paintCheck(juce::Graphics& g, Rect area)
{
    g.setColour(learnGreen);
    g.fillEllipse(area.reduced(1.0f));
    juce::Path tick;
    const auto w = area.getWidth(), h = area.getHeight();
    // The tick's points are fractions of the area, so it keeps its place in the disc at any size.
    tick.startNewSubPath(area.getX() + w * 0.27f, area.getY() + h * 0.52f);
    tick.lineTo(area.getX() + w * 0.44f, area.getY() + h * 0.70f);
    tick.lineTo(area.getX() + w * 0.74f, area.getY() + h * 0.32f);
    g.setColour(juce::Colours::white);
    g.strokePath(
        tick, juce::PathStrokeType(w * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void paintSwitch(juce::Graphics& g, Rect area, bool on)
{
    const auto pill = area.reduced(2.0f, 4.0f);
    const auto radius = pill.getHeight() * 0.5f;
    g.setColour(on ? learnGreen : platform::ui::Style::raised);
    g.fillRoundedRectangle(pill, radius);
    g.setColour(platform::ui::Style::border);
    g.drawRoundedRectangle(pill, radius, 1.0f);
    // In a 50 x 30 area the pill spans x 2 to 48 and the knob is 18 wide: off it covers x 4 to 22,
    // on 28 to 46, leaving the same 2-point gap at either end.
    const auto knob = pill.withWidth(pill.getHeight()).reduced(2.0f);
    g.setColour(juce::Colours::white);
    g.fillEllipse(on ? knob.withX(pill.getRight() - pill.getHeight() + 2.0f) : knob);
}
} // namespace

void registerMidiLearnPictures(ImageLibrary& library)
{
    for (const bool selected : { false, true })
    {
        const auto colour = selected ? learnGreen : learnBlue;
        const juce::String tint = selected ? "green" : "blue";
        // The colour is captured by value because the painter can run after this loop's variables
        // are gone.
        library.registerPainter("midi-circle-sm-" + tint, { 44, 44 },
                                [colour](juce::Graphics& g, Rect area, int, const juce::String&)
                                { paintCircle(g, area, colour); });
        library.registerPainter("midi-box-stretch-" + tint, { 20, 20 },
                                [colour](juce::Graphics& g, Rect area, int, const juce::String&)
                                { paintBox(g, area, colour); });
    }
    library.registerPainter("midi-check", { 24, 24 },
                            [](juce::Graphics& g, Rect area, int, const juce::String&)
                            { paintCheck(g, area); });
    for (const bool on : { false, true })
        library.registerPainter(on ? "popover-btn-on" : "popover-btn-off", { 50, 30 },
                                [on](juce::Graphics& g, Rect area, int, const juce::String&)
                                { paintSwitch(g, area, on); });
}

juce::StringArray midiLearnPictureNames()
{
    // Kept by hand: a picture registered above must be added here too for a gallery or test to see
    // it.
    return { "midi-circle-sm-blue", "midi-circle-sm-green", "midi-box-stretch-blue", "midi-box-stretch-green",
             "midi-check",          "popover-btn-on",       "popover-btn-off" };
}

} // namespace orvane
