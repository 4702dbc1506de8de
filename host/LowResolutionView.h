#pragma once

namespace orvane
{

/** A view that draws itself more simply in low-resolution mode; its machine panel tells it when the mode
    changes. */
class LowResolutionView
{
public:
    virtual ~LowResolutionView() = default;
    virtual void setLowRes(bool lowRes) = 0;
};

} // namespace orvane
