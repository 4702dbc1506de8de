/*
 * Draws the keyboard's key pictures in code and registers each drawing with the image library
 * under the names it is fetched by. There is one routine per key colour: the name handed to the
 * painter is searched for the word "on", and the result chooses the pressed or the resting look.
 * The strip behind the keys is built from the same white key routine, so both look alike. Nothing
 * is kept between calls beyond the constant colours.
 */
#include "ui/controls/KeyboardPictures.h"

#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{

const juce::Colour ivoryTop{ 0xfff4f3ef };
const juce::Colour ivoryBottom{ 0xffd9d8d3 };
const juce::Colour keyEdge{ 0xff0d0e10 };
const juce::Colour ebonyTop{ 0xff3b3e44 };
const juce::Colour ebonyBottom{ 0xff1f2125 };
const juce::Colour ebonyBody{ 0xff111214 };

bool isPressedName(const juce::String& name)
{
    // The capitalised forms get an underscore first, so both spellings split into words:
    // "WhiteKeyOn" becomes "whitekey_on" and yields "on", just as "white_key_on_hires" does.
    // Matching a whole word keeps an "on" inside a longer word from counting as pressed.
    const auto words = juce::StringArray::fromTokens(
        ImageLibrary::parseName(name).stem.replace("On", "_on").replace("Off", "_off").toLowerCase(), "_-",
        "");
    return words.contains("on");
}

juce::Path bottomRounded(juce::Rectangle<float> r, float radius)
{
    juce::Path path;
    // The four flags are top left, top right, bottom left, bottom right: the top corners stay
    // square.
    path.addRoundedRectangle(r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, false, false,
                             true, true);
    return path;
}

} // namespace

void KeyboardPictures::paintWhiteKey(juce::Graphics& g, juce::Rectangle<float> bounds, bool pressed)
{
    const float radius = 4.0f;
    const auto body = bottomRounded(bounds, radius);

    // A pressed key takes the accent's tint and shows less of its front lip, as if it went down.
    const auto top = pressed ? ivoryTop.interpolatedWith(Style::accent, 0.35f) : ivoryTop;
    const auto bottom = pressed ? ivoryBottom.interpolatedWith(Style::accent, 0.45f) : ivoryBottom;
    g.setGradientFill(juce::ColourGradient(top, bounds.getX(), bounds.getY(), bottom, bounds.getX(),
                                           bounds.getBottom(), false));
    g.fillPath(body);

    const float lip = pressed ? 3.0f : 8.0f;
    const auto lipArea = bounds.withTop(bounds.getBottom() - lip);
    // What follows up to restoreState is plain rectangles; the clip cuts them to the rounded
    // corners, and without the restore it would also cut what is drawn next.
    g.saveState();
    g.reduceClipRegion(body);
    g.setColour(bottom.darker(0.25f));
    g.fillRect(lipArea);
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.fillRect(lipArea.withHeight(1.0f));
    // A shadow falls from the black keys and the panel above onto the top of the key.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(pressed ? 0.35f : 0.2f),
                                           bounds.getX(), bounds.getY(), juce::Colours::transparentBlack,
                                           bounds.getX(), bounds.getY() + (pressed ? 18.0f : 10.0f), false));
    g.fillRect(bounds);
    // Light from the left edge, shade on the right.
    g.setColour(juce::Colours::white.withAlpha(0.6f));
    g.fillRect(bounds.withWidth(1.0f).withTrimmedBottom(lip));
    g.setColour(juce::Colours::black.withAlpha(0.12f));
    g.fillRect(bounds.withLeft(bounds.getRight() - 1.5f));
    g.restoreState();
}

void KeyboardPictures::paintBlackKey(juce::Graphics& g, juce::Rectangle<float> bounds, bool pressed)
{
    const float radius = 3.0f;
    g.setColour(ebonyBody);
    g.fillPath(bottomRounded(bounds, radius));

    // The top face, inset from the body; it sinks when the key is down.
    const float front = pressed ? 4.0f : 11.0f;
    // A 32 x 90 key gets a face 26 wide, 79 high at rest and 86 high when pressed, so the front
    // slope below it shrinks.
    auto face = bounds.reduced(3.0f, 0.0f).withTrimmedBottom(front);
    const auto faceTop = pressed ? ebonyTop.interpolatedWith(Style::accent, 0.45f) : ebonyTop;
    const auto faceBottom = pressed ? ebonyBottom.interpolatedWith(Style::accent, 0.35f) : ebonyBottom;
    g.setGradientFill(juce::ColourGradient(faceBottom, face.getX(), face.getY(), faceTop, face.getX(),
                                           face.getBottom(), false));
    g.fillPath(bottomRounded(face, 2.0f));

    // The front slope between the face and the body's lower edge catches the light.
    const auto slope = bounds.reduced(1.5f, 0.0f).withTop(face.getBottom()).withTrimmedBottom(1.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff50545b), slope.getX(), slope.getY(), ebonyBody,
                                           slope.getX(), slope.getBottom(), false));
    g.fillPath(bottomRounded(slope, 2.0f));

    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.fillRect(face.withWidth(1.0f));
}

void registerKeyboardPictures(ImageLibrary& library)
{
    const auto whiteKey = [](juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
    { KeyboardPictures::paintWhiteKey(g, bounds, isPressedName(name)); };
    const auto blackKey = [](juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
    { KeyboardPictures::paintBlackKey(g, bounds, isPressedName(name)); };

    // The painter receives the name, so one routine serves the on and off pictures; a new pressed
    // picture needs a name that isPressedName recognises.
    for (const auto* name : { "WhiteKeyOn", "WhiteKeyOff", "white_key_on_hires", "white_key_off_hires" })
        library.registerPainter(name, KeyboardPictures::whiteKeySize, whiteKey);
    for (const auto* name : { "BlackKeyOn", "BlackKeyOff", "black_key_on_hires", "black_key_off_hires" })
        library.registerPainter(name, KeyboardPictures::blackKeySize, blackKey);

    library.registerPainter(
        "WhiteKeysAll", KeyboardPictures::whiteStripSize,
        [](juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
        {
            g.setColour(keyEdge);
            g.fillRect(bounds);
            // Keys start 56 apart and are 55 wide, so one point of the edge colour shows after
            // each. The last starts at 13 x 56 = 728 and ends at 783 of 784, which leaves the gap
            // that the next strip's first key needs.
            const auto width = static_cast<float>(KeyboardPictures::whiteKeySize.x);
            for (int i = 0; i < KeyboardPictures::whiteKeysPerStrip; ++i)
                KeyboardPictures::paintWhiteKey(
                    g, bounds.withX(bounds.getX() + static_cast<float>(i) * (width + 1.0f)).withWidth(width),
                    false);
        });
}

} // namespace orvane
