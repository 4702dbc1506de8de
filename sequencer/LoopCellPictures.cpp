/*
 * Draws the loop grid's pictures with JUCE graphics calls instead of loading image files. One
 * table ties each picture name to a size and a paint function; registerLoopCellPictures hands its
 * rows to the image library and loopCellPictureNames lists the same rows, so a new row reaches
 * both. The paint functions keep no state: where a shape has two looks, the table's row fixes
 * which one through a bool.
 */
#include "sequencer/LoopCellPictures.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;
using Rect = juce::Rectangle<float>;

namespace
{

const juce::Colour loopRed{ 0xffc10032 };

void paintBlock(juce::Graphics& g, Rect area, bool selected)
{
    // The border is 1.5 wide and centred on the block's edge, so 0.75 of it falls outside the
    // block; the inset of 1 leaves room for it.
    const auto block = area.reduced(1.0f);
    g.setGradientFill(juce::ColourGradient(selected ? loopRed.brighter(0.2f) : Style::raised, block.getX(),
                                           block.getY(), selected ? loopRed.darker(0.4f) : Style::panel,
                                           block.getX(), block.getBottom(), false));
    g.fillRoundedRectangle(block, Style::mediumRadius);
    g.setColour(selected ? loopRed.brighter(0.6f) : Style::border);
    g.drawRoundedRectangle(block, Style::mediumRadius, 1.5f);
}

void paintPlaying(juce::Graphics& g, Rect area, bool lit)
{
    juce::Path triangle;
    const auto box = area.reduced(1.0f);
    // In a 14 by 16 area at the origin the corners land at (1, 1), (13, 8) and (1, 15), so the
    // triangle points right.
    triangle.addTriangle(box.getX(), box.getY(), box.getRight(), box.getCentreY(), box.getX(),
                         box.getBottom());
    g.setColour(lit ? Style::ledGreen : Style::ledGreen.darker(0.6f));
    g.fillPath(triangle);
}

void paintAdd(juce::Graphics& g, Rect area)
{
    const auto block = area.reduced(2.0f);
    g.setColour(Style::border);
    juce::Path outline;
    outline.addRoundedRectangle(block, Style::mediumRadius);
    juce::Path dashed;
    const float dashes[] = { 6.0f, 4.0f };
    // The 2 is the number of entries in dashes: 6 drawn, then 4 skipped. The result is the outline
    // of the dashes as a shape, which is why it is filled and not stroked.
    juce::PathStrokeType(1.5f).createDashedStroke(dashed, outline, dashes, 2);
    g.fillPath(dashed);
    const auto centre = block.getCentre();
    // Taken from the shorter side so the plus fits either way: at 115 by 77 the block is 111 by
    // 73, and each arm reaches about 13 from the centre.
    const float arm = juce::jmin(block.getWidth(), block.getHeight()) * 0.18f;
    g.setColour(Style::dimText);
    g.fillRect(Rect(centre.x - arm, centre.y - 2.0f, 2.0f * arm, 4.0f));
    g.fillRect(Rect(centre.x - 2.0f, centre.y - arm, 4.0f, 2.0f * arm));
}

void paintButtonFace(juce::Graphics& g, Rect area, bool lit)
{
    const auto face = area.reduced(1.0f);
    g.setColour(lit ? Style::raisedHighlight : Style::raised);
    g.fillRoundedRectangle(face, Style::smallRadius);
    g.setColour(Style::border);
    g.drawRoundedRectangle(face, Style::smallRadius, 1.0f);
    // The lamp in the top-left corner.
    const Rect lamp{ face.getX() + 6.0f, face.getY() + 6.0f, 6.0f, 6.0f };
    g.setColour(lit ? Style::ledRed : Style::ledOff);
    g.fillEllipse(lamp);
}

void paintSwitch(juce::Graphics& g, Rect area)
{
    // At 44 by 96 the slot is 17.6 wide and 88 tall; a corner radius of half its width turns both
    // ends into semicircles.
    const auto slot = area.reduced(area.getWidth() * 0.3f, 4.0f);
    g.setColour(Style::ledBezel);
    g.fillRoundedRectangle(slot, slot.getWidth() * 0.5f);
    g.setColour(Style::border);
    g.drawRoundedRectangle(slot, slot.getWidth() * 0.5f, 1.0f);
}

void paintKnob(juce::Graphics& g, Rect area)
{
    const auto knob = area.reduced(2.0f);
    g.setGradientFill(juce::ColourGradient(Style::knobRim, knob.getX(), knob.getY(), Style::knobBody,
                                           knob.getX(), knob.getBottom(), false));
    g.fillRoundedRectangle(knob, Style::smallRadius);
    g.setColour(Style::knobIndicator);
    g.fillRect(knob.withSizeKeepingCentre(knob.getWidth() * 0.6f, 2.0f));
}

struct Face
{
    const char* name;
    int width;
    int height;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*paint)(juce::Graphics&, Rect);
};

const Face faces[] = {
    { "rq58-block-selected", 115, 77, [](juce::Graphics& g, Rect a) { paintBlock(g, a, true); } },
    { "rq58-block-playing-dark", 14, 16, [](juce::Graphics& g, Rect a) { paintPlaying(g, a, false); } },
    { "rq58-block-playing", 14, 16, [](juce::Graphics& g, Rect a) { paintPlaying(g, a, true); } },
    { "rq58-block-add", 115, 77, paintAdd },
    { "rq58-block", 115, 77, [](juce::Graphics& g, Rect a) { paintBlock(g, a, false); } },
    { "btn-transparent-led-small-activepress", 80, 44,
      [](juce::Graphics& g, Rect a) { paintButtonFace(g, a, true); } },
    { "btn-transparent-led-small", 80, 44, [](juce::Graphics& g, Rect a) { paintButtonFace(g, a, false); } },
    { "cells-trigger-switch", 44, 96, paintSwitch },
    { "cells-trigger-knob", 44, 30, paintKnob },
};

} // namespace

void registerLoopCellPictures(ImageLibrary& library)
{
    for (const auto& face : faces)
    {
        // Copied so that the stored painter holds the function pointer itself, not a reference to
        // the loop variable.
        const auto paint = face.paint;
        library.registerPainter(face.name, { face.width, face.height },
                                [paint](juce::Graphics& g, Rect area, int, const juce::String&)
                                { paint(g, area); });
    }
}

juce::StringArray loopCellPictureNames()
{
    juce::StringArray names;
    for (const auto& face : faces)
        names.add(juce::String(face.name) + ".png");
    return names;
}

} // namespace orvane
