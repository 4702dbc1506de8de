#pragma once

namespace platform::ui
{
class View;
}

namespace orvane
{

/** What machine and port views ask of the surface of screens the host's machines stand on: its mode, its
    smallest zoom and the layers that hold shadows and ports while cables are drawn. The stand-alone program
    has no surface; NullMachineSurface answers for it. */
class MachineSurface
{
public:
    virtual ~MachineSurface() = default;

    virtual bool isRouting() const = 0;
    virtual bool isZoomedOut() const = 0;
    /** The smallest zoom scale, above 0. */
    virtual float minZoomScale() const = 0;
    /** Holds the ports while routing; nullptr keeps them in their machines. */
    virtual platform::ui::View* routingLayer() = 0;
    /** Holds the machines' shadows; nullptr leaves the shadows unshown. */
    virtual platform::ui::View* shadowLayer() = 0;
    /** Width of the surface's content in points. */
    virtual float actualSurfaceWidth() const = 0;
};

/** A surface that is never routing or zoomed out and has no layers. */
class NullMachineSurface final : public MachineSurface
{
public:
    bool isRouting() const override { return false; }
    bool isZoomedOut() const override { return false; }
    float minZoomScale() const override { return 1.0f; }
    platform::ui::View* routingLayer() override { return nullptr; }
    platform::ui::View* shadowLayer() override { return nullptr; }
    float actualSurfaceWidth() const override { return 1024.0f; }
};

} // namespace orvane
