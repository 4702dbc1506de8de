#pragma once

namespace vrtx
{

/** The instrument as the control maps see it: sets a parameter as from its host. */
class ControlMapHandler
{
public:
    virtual ~ControlMapHandler() = default;
    virtual void setParameter(int parameterId, float value) = 0;
};

} // namespace vrtx
