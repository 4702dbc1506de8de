/*
 * Works out where machine panels may sit on a surface laid out as a grid of screens, each split
 * into quarters. A panel's type number leads the way: typeRules gives the quarters to try,
 * slotRect turns type, size and quarter into a rectangle in the screen's container, and isFree
 * checks it against the rectangles already taken there. The searches for a free place are built on
 * these steps and answer with one number that holds both screen and quarter. The gutter functions
 * return the strips left between screens and between quarters. No state is kept between calls.
 */
#include "surface/SurfaceGeometry.h"

#include <algorithm>
#include <limits>

namespace orvane
{

using Rect = SurfaceGeometry::Rect;

namespace
{

constexpr float zoomedOutHeightScale = 0.29949239f;

/** The type's quarters, in the order a free one is looked for. */
struct TypeRule
{
    int type;
    std::vector<int> candidates;
};

// Quarters 0 and 1 lie along the top, 2 and 3 along the bottom. Type 1 therefore goes to the top
// or the bottom, type 2 to the left or the right, and type 3 into any quarter.
const TypeRule typeRules[] = {
    { 0, { 0 } },
    { 1, { 0, 2 } },
    { 2, { 0, 1 } },
    { 3, { 0, 1, 2, 3 } },
    { SurfaceGeometry::fullScreenType, { 0 } },
    { SurfaceGeometry::coveringType, { 0 } },
};

float geometryArea(Rect r)
{
    return r.getWidth() * r.getHeight();
}

} // namespace

float SurfaceGeometry::minZoomScale()
{
    // Taking the smaller value ensures that at this scale the surface's full width fits into one
    // screen's width.
    return std::min(screenWidth / float(surfaceWidth), zoomedOutHeightScale);
}

Rect SurfaceGeometry::screenRect(int index)
{
    // Screens are numbered row by row, so index columns is the first screen of the second row.
    const auto row = index / columns;
    const auto column = index % columns;
    return { float(column) * screenStepX + margin, float(row) * screenStepY + margin, screenWidth,
             screenHeight };
}

Rect SurfaceGeometry::containerBounds()
{
    return { 0.0f, 0.0f, screenWidth - 2.0f * containerInset, screenHeight - 2.0f * containerInset };
}

Rect SurfaceGeometry::subscreenRect(int subscreen)
{
    const auto c = containerBounds();
    // The right and bottom quarters are measured from the container's far edges, so any spare
    // space collects in the middle, where screenGutters lays its strips.
    const auto right = c.getWidth() - quarterWidth;
    const auto bottom = c.getHeight() - quarterHeight;
    switch (subscreen)
    {
    case 0:
        return { 0.0f, 0.0f, quarterWidth, quarterHeight };
    case 1:
        return { right, 0.0f, quarterWidth, quarterHeight };
    case 2:
        return { 0.0f, bottom, quarterWidth, quarterHeight };
    default:
        return { right, bottom, quarterWidth, quarterHeight };
    }
}

int SurfaceGeometry::subscreenContainingPoint(juce::Point<float> point)
{
    for (int s = 0; s < subscreenCount; ++s)
        if (subscreenRect(s).contains(point))
            return s;
    // A point between the quarters or outside them counts as quarter 0, so the result alone
    // doesn't prove a hit.
    return 0;
}

std::vector<int> SurfaceGeometry::candidateSubscreens(int type)
{
    for (const auto& rule : typeRules)
        if (rule.type == type)
            return rule.candidates;
    // An unknown type has no quarters, so the searches below find no place for it.
    return {};
}

Rect SurfaceGeometry::slotRect(int type, juce::Point<float> size, int subscreen)
{
    const auto c = containerBounds();
    switch (type)
    {
    case 0:
    // A panel larger than a screen (the synthesizer's) is shown shrunk into it: it takes the whole screen.
    case fullScreenType:
        return c;
    case coveringType:
        // The covering machine fills the whole screen, container inset included.
        return c.translated(-(screenWidth - c.getWidth()) / 2.0f, -(screenHeight - c.getHeight()) / 2.0f);
    case 2:
        // Odd quarters are the right-hand ones. Type 1 below tests for quarters above 1 instead,
        // which are the lower ones.
        return { subscreen % 2 == 1 ? c.getWidth() - size.x : 0.0f, 0.0f, size.x, size.y };
    case 1:
        return { 0.0f, subscreen > 1 ? c.getHeight() - size.y : 0.0f, size.x, size.y };
    case 3:
        return subscreenRect(std::clamp(subscreen, 0, 3));
    default:
        return {};
    }
}

// Takes a frame in screen coordinates and returns a slot in container coordinates, whether or not
// it is free. Types 1 and 2 keep their size and go to the side their centre is on; a centre
// exactly in the middle goes to the top or the left.
Rect SurfaceGeometry::snappedSlotRect(int type, Rect frameInScreen)
{
    const auto c = containerBounds();
    const auto centre = frameInScreen.getCentre();
    // The container's centre as the screen sees it.
    const auto middle = c.getCentre() + juce::Point<float>(containerInset, containerInset);
    const auto size = frameInScreen.getBottomRight() - frameInScreen.getPosition();
    switch (type)
    {
    case 0:
    case fullScreenType:
    case coveringType:
        return slotRect(type, size, 0);
    case 2:
        return centre.x > middle.x ? Rect(c.getRight() - size.x, 0.0f, size.x, size.y)
                                   : Rect(0.0f, 0.0f, size.x, size.y);
    case 1:
        return centre.y > middle.y ? Rect(0.0f, c.getBottom() - size.y, size.x, size.y)
                                   : Rect(0.0f, 0.0f, size.x, size.y);
    case 3:
    {
        // The quarters are taken as they are in the container, without its inset.
        int best = 0;
        float bestArea = 0.0f;
        for (int s = 0; s < subscreenCount; ++s)
        {
            const auto overlap = geometryArea(frameInScreen.getIntersection(subscreenRect(s)));
            // The quarter covered most wins. On a tie the lower number stays, and a frame that
            // touches no quarter ends up in quarter 0.
            if (overlap > bestArea)
            {
                best = s;
                bestArea = overlap;
            }
        }
        return subscreenRect(best);
    }
    default:
        return {};
    }
}

bool SurfaceGeometry::isFree(Rect slot, const std::vector<Rect>& occupied)
{
    // Both sides must be in the same container's coordinates. Rectangles that merely share an edge
    // don't intersect, so neighbouring slots can both be used.
    return std::none_of(occupied.begin(), occupied.end(), [slot](Rect r) { return slot.intersects(r); });
}

std::vector<SurfaceGeometry::Slot> SurfaceGeometry::availableSlots(int type, juce::Point<float> size,
                                                                   const std::vector<Rect>& occupied)
{
    std::vector<Slot> slots;
    for (const auto s : candidateSubscreens(type))
    {
        const auto rect = slotRect(type, size, s);
        if (isFree(rect, occupied))
            slots.push_back({ s, rect });
    }
    return slots;
}

int SurfaceGeometry::firstAvailablePosition(int screenIndex, int type, juce::Point<float> size,
                                            const std::vector<Rect>& occupied)
{
    for (const auto s : candidateSubscreens(type))
        if (isFree(slotRect(type, size, s), occupied))
            return s + subscreenCount * screenIndex;
    return noPosition;
}

int SurfaceGeometry::closestAvailablePosition(int type, juce::Point<float> size, juce::Point<float> centre,
                                              const std::vector<std::vector<Rect>>& occupiedByScreen)
{
    // Also the search's limit: a slot this far away or farther is never chosen. On equal distances
    // the earlier screen and quarter win, and noPosition remains when every slot is taken.
    float best = 100000.0f;
    int result = noPosition;
    for (int index = 0; index < int(occupiedByScreen.size()); ++index)
        for (const auto& slot : availableSlots(type, size, occupiedByScreen[size_t(index)]))
        {
            // Mapped as if the slot were in the screen's own coordinates: the container's inset is not added.
            const auto onSurface = slot.rect.translated(screenRect(index).getX(), screenRect(index).getY());
            const auto distance = centre.getDistanceFrom(onSurface.getCentre());
            if (distance < best)
            {
                best = distance;
                result = positionOfSlot(index, slot.rect);
            }
        }
    return result;
}

std::vector<Rect> SurfaceGeometry::surfaceVerticalGutters()
{
    std::vector<Rect> gutters;
    float from = 0.0f;
    for (int column = 0; column < columns; ++column)
    {
        const auto screen = screenRect(0, column);
        gutters.push_back({ from, 0.0f, screen.getX() - from, float(surfaceHeight) });
        // The next strip starts at the screen's right edge cut down to a whole point, so an edge
        // at 100.5 would give 100. The strip after the loop runs from the last screen to the
        // surface's edge.
        from = float(int(screen.getRight()));
    }
    gutters.push_back({ from, 0.0f, float(surfaceWidth) - from, float(surfaceHeight) });
    return gutters;
}

std::vector<Rect> SurfaceGeometry::surfaceHorizontalGutters()
{
    std::vector<Rect> gutters;
    float from = 0.0f;
    for (int row = 0; row < rows; ++row)
    {
        const auto screen = screenRect(row, 0);
        gutters.push_back({ 0.0f, from, float(surfaceWidth), screen.getY() - from });
        from = float(int(screen.getBottom()));
    }
    gutters.push_back({ 0.0f, from, float(surfaceWidth), float(surfaceHeight) - from });
    return gutters;
}

// Returns the vertical strip first, then the horizontal one, or nothing at all once a machine
// fills the screen. Type 3 machines stay within their quarters and shorten neither strip.
std::vector<Rect> SurfaceGeometry::screenGutters(const std::vector<Machine>& machines)
{
    const auto c = containerBounds();
    // Both strips reach 80 points beyond the screen, into the gaps around it.
    Rect vertical{ quarterWidth, -80.0f, c.getWidth() - 2.0f * quarterWidth, screenHeight + 160.0f };
    Rect horizontal{ -80.0f, quarterHeight, screenWidth + 160.0f, c.getHeight() - 2.0f * quarterHeight };
    for (const auto& machine : machines)
    {
        // A machine that takes the whole screen leaves no strip to run along: a cable there would pass
        // under it.
        if (machine.type == 0 || machine.type == fullScreenType || machine.type == coveringType)
            return {};
        if (machine.type == 2)
        {
            // Where the overlap begins decides which end is shortened: past the strip's middle the
            // right end moves in, otherwise the left. The middle is that of the strip as earlier
            // machines left it. Type 1 does the same to the vertical strip's bottom and top.
            const auto cut = horizontal.getIntersection(machine.frame);
            if (cut.getX() > horizontal.getX() + horizontal.getWidth() / 2.0f)
                horizontal.setWidth(horizontal.getWidth() - cut.getWidth());
            else
                horizontal.setLeft(horizontal.getX() + cut.getWidth());
        }
        else if (machine.type == 1)
        {
            const auto cut = vertical.getIntersection(machine.frame);
            if (cut.getY() > vertical.getY() + vertical.getHeight() / 2.0f)
                vertical.setHeight(vertical.getHeight() - cut.getHeight());
            else
                vertical.setTop(vertical.getY() + cut.getHeight());
        }
    }
    return { vertical, horizontal };
}

} // namespace orvane
