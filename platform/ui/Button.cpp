/*
 * Draws a button whose title, title colour, image and background are picked by the control state,
 * and works out where image and title sit. The setters keep each look in a map keyed by the exact
 * combination of state bits and ask for a repaint. lookUp() is the one place where a state is
 * resolved to an entry, and both the getters and draw() go through it. draw() paints from back to
 * front: panel, background, image, title. contentLayout() places the last two and also answers
 * imageRect() and titleRect(), so the reported places match the drawn ones.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Style.h"

#include <cmath>

namespace platform::ui
{

namespace
{
constexpr float disabledFade = 0.4f;
constexpr float highlightDarkening = 0.35f;

/** Draws an image into an area in nine pieces: the caps at their own size (shrunk together when the area is
    smaller than both caps of an axis), the pieces between them stretched. */
void drawWithCaps(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                  juce::BorderSize<int> caps)
{
    if (caps.getTopAndBottom() == 0 && caps.getLeftAndRight() == 0)
    {
        g.drawImage(image, area, juce::RectanglePlacement::stretchToFit);
        return;
    }
    const int w = image.getWidth();
    const int h = image.getHeight();
    // Caps that overlap in the image are cut back in proportion, so equal ones meet in its middle.
    const auto fit = [](int first, int last, int size, int& outFirst, int& outLast)
    {
        // Negative caps count as none.
        first = juce::jmax(0, first);
        last = juce::jmax(0, last);
        if (first + last > size)
        {
            // Caps of 10 and 30 in an image 20 wide become 10 * 20 / 40 = 5 and 20 - 5 = 15.
            // Taking the second as the remainder makes the pair fill the size exactly despite the
            // integer division.
            outFirst = first * size / (first + last);
            outLast = size - outFirst;
            return;
        }
        outFirst = first;
        outLast = last;
    };
    int left = 0, right = 0, top = 0, bottom = 0;
    fit(caps.getLeft(), caps.getRight(), w, left, right);
    fit(caps.getTop(), caps.getBottom(), h, top, bottom);
    // Four cut positions per axis: piece n runs from entry n to entry n + 1. After fit() the two
    // caps never exceed the size, so the positions never run backwards.
    const int source[2][4] = { { 0, left, w - right, w }, { 0, top, h - bottom, h } };

    const auto axis = [](float start, float length, int first, int last, float out[4])
    {
        const float capTotal = static_cast<float>(first + last);
        // Caps of 16 and 16 on a length of 24 give 24 / 32 = 0.75, so each is drawn 12 long and
        // nothing is left for the middle.
        const float squeeze = capTotal > length && capTotal > 0.0f ? length / capTotal : 1.0f;
        out[0] = start;
        out[1] = start + static_cast<float>(first) * squeeze;
        out[2] = start + length - static_cast<float>(last) * squeeze;
        out[3] = start + length;
    };
    float xs[4], ys[4];
    axis(area.getX(), area.getWidth(), left, right, xs);
    axis(area.getY(), area.getHeight(), top, bottom, ys);

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const juce::Rectangle<int> from{ source[0][column], source[1][row],
                                             source[0][column + 1] - source[0][column],
                                             source[1][row + 1] - source[1][row] };
            const juce::Rectangle<float> to{ xs[column], ys[row], xs[column + 1] - xs[column],
                                             ys[row + 1] - ys[row] };
            // A cap of zero or a fully squeezed middle leaves pieces without area, which have
            // nothing to draw.
            if (from.isEmpty() || to.isEmpty())
                continue;
            g.drawImage(image.getClippedImage(from), to, juce::RectanglePlacement::stretchToFit);
        }
}
} // namespace

Button::Button(Type buttonType) : type(buttonType)
{
}

Button::Button(Type buttonType, juce::Rectangle<float> initialFrame) : Control(initialFrame), type(buttonType)
{
}

// Returns a pointer to the stored entry itself, or null when not even a normal one is set. draw()
// relies on that identity: it compares the pointers found for two states to learn whether they
// share an entry.
template <typename Value> const Value* Button::lookUp(const ByState<Value>& values, unsigned forState)
{
    if (auto exact = values.find(forState); exact != values.end())
        return &exact->second;
    // For a state both highlighted and selected, with no entry for the pair, an entry for
    // highlighted wins over one for selected because it is tried first.
    for (const unsigned single : { State::disabled, State::highlighted, State::selected })
        if ((forState & single) != 0)
            if (auto found = values.find(single); found != values.end())
                return &found->second;
    if (auto plain = values.find(State::normal); plain != values.end())
        return &plain->second;
    return nullptr;
}

void Button::setTitle(const juce::String& title, unsigned forState)
{
    // An empty title is an entry too, so it blanks the title for this state instead of falling
    // back to the normal one.
    titles[forState] = title;
    setNeedsDisplay();
}

void Button::setTitleColour(juce::Colour colour, unsigned forState)
{
    titleColours[forState] = colour;
    setNeedsDisplay();
}

void Button::setImage(const juce::Image& image, unsigned forState)
{
    images[forState] = image;
    setNeedsDisplay();
}

void Button::setBackgroundImage(const juce::Image& image, unsigned forState)
{
    setBackgroundImage(image, forState, {});
}

void Button::setBackgroundImage(const juce::Image& image, unsigned forState, juce::BorderSize<int> capInsets)
{
    // Image and caps are replaced together, so setting a plain image for a state also drops the
    // caps stored there before.
    backgroundImages[forState] = { image, capInsets };
    setNeedsDisplay();
}

juce::String Button::titleForState(unsigned forState) const
{
    const auto* found = lookUp(titles, forState);
    return found != nullptr ? *found : juce::String();
}

// Gives the colour before any fading; draw() applies the disabled fade itself.
juce::Colour Button::titleColourForState(unsigned forState) const
{
    if (const auto* found = lookUp(titleColours, forState))
        return *found;
    if (type == Type::roundedRect)
        return (forState & State::highlighted) != 0 ? Style::text : Style::accent;
    return Style::text;
}

juce::Image Button::imageForState(unsigned forState) const
{
    const auto* found = lookUp(images, forState);
    return found != nullptr ? *found : juce::Image();
}

juce::Image Button::backgroundImageForState(unsigned forState) const
{
    const auto* found = lookUp(backgroundImages, forState);
    return found != nullptr ? found->image : juce::Image();
}

// Resolved through the same map as the image, so for a given state the caps belong to the image
// backgroundImageForState() returns.
juce::BorderSize<int> Button::backgroundCapInsetsForState(unsigned forState) const
{
    const auto* found = lookUp(backgroundImages, forState);
    return found != nullptr ? found->caps : juce::BorderSize<int>();
}

void Button::setFont(const juce::Font& newFont)
{
    titleFont = newFont;
    setNeedsDisplay();
}

void Button::setContentInsets(juce::BorderSize<float> newInsets)
{
    insets = newInsets;
    setNeedsDisplay();
}

// Layout and drawing ---------------------------------------------------------------------------------------

void Button::contentLayout(juce::Rectangle<float>& imageArea, juce::Rectangle<float>& titleArea) const
{
    const auto content = insets.subtractedFrom(bounds());
    const auto image = currentImage();
    const auto title = currentTitle();
    imageArea = {};
    titleArea = {};

    // The image at its own size, shrunk to fit; the title beside it; the pair centred together.
    juce::Rectangle<float> imageSize;
    if (image.isValid())
    {
        imageSize = { static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight()) };
        // The limit of 1 keeps small images from being enlarged. An image of 40 by 20 in a content
        // area of 20 by 20 gets min(1, 0.5, 1) = 0.5 and becomes 20 by 10.
        const float fit = juce::jmin(1.0f, content.getWidth() / imageSize.getWidth(),
                                     content.getHeight() / imageSize.getHeight());
        imageSize = imageSize * juce::jmax(0.0f, fit);
    }
    if (title.isEmpty())
    {
        if (image.isValid())
            imageArea = imageSize.withCentre(content.getCentre());
        return;
    }
    const float gap = image.isValid() ? imageTitleGap : 0.0f;
    // Rounding up keeps the area from being a fraction too narrow for its text. When space is
    // short the title gives way, down to no width, while the image keeps its size.
    const float titleWidth = juce::jmin(std::ceil(titleFont.getStringWidthFloat(title)),
                                        content.getWidth() - imageSize.getWidth() - gap);
    const float groupWidth = imageSize.getWidth() + gap + juce::jmax(0.0f, titleWidth);
    // In a content area 100 wide starting at 0, an image 20 wide and a title 40 wide form a group
    // of 20 + 4 + 40 = 64, so the image starts at 50 - 32 = 18 and the title at 42.
    const float left = content.getCentreX() - groupWidth / 2.0f;
    if (image.isValid())
        imageArea = imageSize.withPosition(left, content.getCentreY() - imageSize.getHeight() / 2.0f);
    titleArea = { left + imageSize.getWidth() + gap, content.getY(), juce::jmax(0.0f, titleWidth),
                  content.getHeight() };
}

juce::Rectangle<float> Button::imageRect() const
{
    juce::Rectangle<float> image, title;
    contentLayout(image, title);
    return image;
}

juce::Rectangle<float> Button::titleRect() const
{
    juce::Rectangle<float> image, title;
    contentLayout(image, title);
    return title;
}

void Button::draw(juce::Graphics& g)
{
    const auto current = state();
    const bool isDisabled = (current & State::disabled) != 0;
    const bool isHighlighted = (current & State::highlighted) != 0;
    const auto area = bounds();

    if (type == Type::roundedRect)
    {
        // The outline is stroked centred on its path, so moving the path in by half the border
        // width keeps the whole stroke inside the bounds.
        const auto panel = area.reduced(Style::borderWidth / 2.0f);
        g.setColour(isHighlighted ? Style::raisedHighlight : Style::raised);
        g.fillRoundedRectangle(panel, Style::smallRadius);
        g.setColour(Style::border);
        g.drawRoundedRectangle(panel, Style::smallRadius, Style::borderWidth);
    }

    const auto background = currentBackgroundImage();
    if (background.isValid())
        drawWithCaps(g, background, area, backgroundCapInsetsForState(current));

    juce::Rectangle<float> imageArea, titleArea;
    contentLayout(imageArea, titleArea);

    if (const auto image = currentImage(); image.isValid() && !imageArea.isEmpty())
    {
        // An image counts as the state's own when leaving out the state bit finds a different
        // entry. With only normal and selected images set, a disabled and selected button finds
        // the selected one both times, so that image is faded.
        const bool ownDisabled = lookUp(images, current) != lookUp(images, current & ~State::disabled);
        const bool ownHighlighted = lookUp(images, current) != lookUp(images, current & ~State::highlighted);
        {
            // Restores the opacity afterwards, so the fade doesn't carry over to the drawing
            // below.
            juce::Graphics::ScopedSaveState faded(g);
            if (isDisabled && adjustsImageWhenDisabled && !ownDisabled)
                g.setOpacity(disabledFade);
            g.drawImage(image, imageArea, juce::RectanglePlacement::stretchToFit);
        }
        if (isHighlighted && adjustsImageWhenHighlighted && !ownHighlighted)
        {
            // The image's own shape, filled dark.
            g.setColour(juce::Colours::black.withAlpha(highlightDarkening));
            g.drawImage(image, imageArea, juce::RectanglePlacement::stretchToFit, true);
        }
    }

    if (const auto title = currentTitle(); title.isNotEmpty() && !titleArea.isEmpty())
    {
        auto colour = currentTitleColour();
        // Without any colour set both lookups are null and therefore equal, so the default colour
        // is faded as well.
        if (isDisabled && lookUp(titleColours, current) == lookUp(titleColours, current & ~State::disabled))
            colour = colour.withMultipliedAlpha(disabledFade);
        g.setColour(colour);
        g.setFont(titleFont);
        g.drawText(title, titleArea, juce::Justification::centred, true);
    }
}

} // namespace platform::ui
