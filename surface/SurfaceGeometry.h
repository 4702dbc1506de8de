#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace orvane
{

/** The fixed geometry of the machine surface, free of views: nine screens of 1024 x 708 points in three rows
    and columns, four quarters (subscreens) on each, the slot a machine of each view type takes, and the
    gutters that cables run along.

    Rectangles are in points; "container" coordinates are those of a screen's machine container (the screen
    inset by 10 points). A surface position is 4 x screen index + subscreen, -1 off the surface. */
class SurfaceGeometry
{
public:
    using Rect = juce::Rectangle<float>;

    static constexpr int surfaceWidth = 3312;
    static constexpr int surfaceHeight = 2364;
    static constexpr int rows = 3;
    static constexpr int columns = 3;
    static constexpr int screenCount = rows * columns;
    static constexpr int subscreenCount = 4;
    static constexpr int positionCount = screenCount * subscreenCount;
    static constexpr int noPosition = -1;
    static constexpr float screenWidth = 1024.0f;
    static constexpr float screenHeight = 708.0f;
    static constexpr float screenStepX = 1104.0f;
    static constexpr float screenStepY = 788.0f;
    static constexpr float margin = 40.0f;
    static constexpr float containerInset = 10.0f;
    static constexpr float quarterWidth = 468.0f;
    static constexpr float quarterHeight = 310.0f;
    /** Zoomed out the whole grid fits the 1024 x 708 part of the display under the bar. */
    static float minZoomScale();
    static constexpr float maxZoomScale = 1.0f;

    /** A machine whose panel is larger than a screen (the synthesizer's): shown shrunk into a screen, it
        takes the whole screen, as a type 0 machine does. */
    static constexpr int fullScreenType = 4;
    static constexpr int coveringType = 5;

    static Rect surfaceBounds() { return { 0.0f, 0.0f, float(surfaceWidth), float(surfaceHeight) }; }
    static Rect screenRect(int index);
    static Rect screenRect(int row, int column) { return screenRect(row * columns + column); }
    static Rect containerBounds();
    /** A quarter of the container; any index above 3 is the bottom-right one. */
    static Rect subscreenRect(int subscreen);
    /** The first quarter holding the point (container coordinates); 0 when none does. */
    static int subscreenContainingPoint(juce::Point<float> point);
    static int screenOfPosition(int position) { return position / subscreenCount; }

    /** The quarters a view type may take, in the order they are tried. */
    static std::vector<int> candidateSubscreens(int type);
    /** The slot of a view of that type and size at a quarter; empty for a type without one. */
    static Rect slotRect(int type, juce::Point<float> size, int subscreen);
    /** The slot a view snaps to from where it stands: its frame in the screen's coordinates. */
    static Rect snappedSlotRect(int type, Rect frameInScreen);
    /** The position a slot gives on a screen. */
    static int positionOfSlot(int screenIndex, Rect slot)
    {
        return subscreenContainingPoint(slot.getPosition()) + subscreenCount * screenIndex;
    }
    /** Whether a slot overlaps none of the frames. */
    static bool isFree(Rect slot, const std::vector<Rect>& occupied);
    /** The free slots of the type's candidate quarters, in candidate order, with their quarters. */
    struct Slot
    {
        int subscreen;
        Rect rect;
    };
    static std::vector<Slot> availableSlots(int type, juce::Point<float> size,
                                            const std::vector<Rect>& occupied);
    /** The first free position on the screen, or -1. */
    static int firstAvailablePosition(int screenIndex, int type, juce::Point<float> size,
                                      const std::vector<Rect>& occupied);
    /** The nearest free position to a centre (surface coordinates) over every screen; each screen's
        machines by their frames in container coordinates. Equal distances keep the earlier position. */
    static int closestAvailablePosition(int type, juce::Point<float> size, juce::Point<float> centre,
                                        const std::vector<std::vector<Rect>>& occupiedByScreen);

    // Gutters --------------------------------------------------------------------------------------------
    static bool isHorizontal(Rect r) { return r.getWidth() > r.getHeight(); }
    /** The margins and the gaps between screen columns, each the surface's full height. */
    static std::vector<Rect> surfaceVerticalGutters();
    /** The margins and the gaps between screen rows, each the surface's full width. */
    static std::vector<Rect> surfaceHorizontalGutters();
    /** A machine on a screen as the gutters see it: its type and frame (container coordinates). */
    struct Machine
    {
        int type;
        Rect frame;
    };
    /** The strips between a screen's quarters (vertical first), in the screen's coordinates; none when a
        machine covers the screen. Half-screen machines shorten the strip they cross. */
    static std::vector<Rect> screenGutters(const std::vector<Machine>& machines);
};

} // namespace orvane
