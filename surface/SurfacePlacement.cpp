/*
 * Turns a wanted surface position into one the machine really fits, then asks the surface to put
 * it there. It gathers the frames of the other machines screen by screen, tries the wanted
 * quarter, and falls back to a search over the free positions.
 */
#include "surface/SurfacePlacement.h"

#include "host/OVMachineView.h"
#include "surface/OVScreenView.h"
#include "surface/OVSurfaceView.h"
#include "surface/SurfaceGeometry.h"

#include <algorithm>
#include <vector>

namespace orvane
{

int placeMachineNear(OVSurfaceView& surface, OVMachineView& machine, int position)
{
    const auto& screens = surface.screens();
    const int screenIndex = SurfaceGeometry::screenOfPosition(position);
    // Negative positions need their own test: -1 / 4 is 0 in integer division and would pass as
    // the first screen.
    if (position < 0 || position >= SurfaceGeometry::positionCount || screenIndex >= int(screens.size()))
        return SurfaceGeometry::noPosition;
    std::vector<std::vector<SurfaceGeometry::Rect>> occupied;
    for (auto* screen : screens)
    {
        // A screen without machines still gets an entry, so the list can be indexed by screen. The
        // machine itself is left out below, or its present place would count as taken.
        occupied.emplace_back();
        for (auto* other : screen->getMachineViews())
            if (other != &machine)
                occupied.back().push_back(other->frame());
    }
    // Position 14, for example, is quarter 2 of screen 3.
    const int subscreen = position % SurfaceGeometry::subscreenCount;
    const juce::Point<float> size{ machine.bounds().getWidth(), machine.bounds().getHeight() };
    const auto candidates = SurfaceGeometry::candidateSubscreens(machine.type());
    const auto slot = SurfaceGeometry::slotRect(machine.type(), size, subscreen);
    int placed = SurfaceGeometry::noPosition;
    // The returned position is derived from the slot's top-left corner, so it can differ from the
    // wanted one when a large slot starts in another quarter.
    if (std::find(candidates.begin(), candidates.end(), subscreen) != candidates.end() &&
        SurfaceGeometry::isFree(slot, occupied[size_t(screenIndex)]))
        placed = SurfaceGeometry::positionOfSlot(screenIndex, slot);
    else
        placed = SurfaceGeometry::closestAvailablePosition(
            machine.type(), size,
            SurfaceGeometry::screenRect(screenIndex).getPosition() +
                SurfaceGeometry::subscreenRect(subscreen).getCentre(),
            occupied);
    if (placed < 0 || !surface.placeMachine(machine, placed))
        return SurfaceGeometry::noPosition;
    return placed;
}

} // namespace orvane
