#pragma once

namespace orvane
{

class OVDeviceData;

/** A view the device picker can drag a machine out of: a row of its list or the picture of a detail page. */
class DeviceDragSource
{
public:
    virtual ~DeviceDragSource() = default;
    virtual bool isDragEnabled() const = 0;
    virtual const OVDeviceData* deviceData() const = 0;
};

} // namespace orvane
