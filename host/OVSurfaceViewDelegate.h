#pragma once

namespace orvane
{

class OVSurfaceView;

/** What the surface tells its owner before it changes what it shows. Message thread only. */
class OVSurfaceViewDelegate
{
public:
    virtual ~OVSurfaceViewDelegate() = default;

    /** Zooming out from a screen, before the animation starts. */
    virtual void surfaceWillZoomOut(OVSurfaceView& surface) = 0;
    /** Zooming into a screen, before the animation starts. */
    virtual void surfaceWillZoomIntoScreen(OVSurfaceView& surface, int screen) = 0;
    /** A swipe: the machines were told, the move has not started. */
    virtual void surfaceWillSwipeToScreen(OVSurfaceView& surface, int screen) = 0;
    /** Declared for owners that follow routing mode; the surface itself never sends it. */
    virtual void surfaceDidUpdateRoutingMode(OVSurfaceView& surface) = 0;
    virtual void surfaceDidUpdateSwipeMode(OVSurfaceView& surface) = 0;
};

} // namespace orvane
