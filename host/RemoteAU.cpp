/*
 * Holds the details of one installed program and compares programs by the codes in their
 * descriptions, for ordering and for lookup.
 */
#include "host/RemoteAU.h"

namespace orvane
{

RemoteAU::RemoteAU(const Description& description, const juce::String& component, double lastActiveTime,
                   const juce::Image& image, const juce::String& name)
    : lastActive(lastActiveTime), _desc(description), _image(image), _name(name), _comp(component)
{
}

int RemoteAU::compare(const RemoteAU& other) const
{
    // Only an instrument paired with a generator is ranked; an effect against either gives 0.
    if (_desc.type == generatorType && other._desc.type == instrumentType)
        return 1;
    if (_desc.type == instrumentType && other._desc.type == generatorType)
        return -1;
    return 0;
}

bool RemoteAU::matches(std::uint32_t type, std::uint32_t subtype, std::uint32_t manufacturer) const
{
    return _desc.type == type && _desc.subtype == subtype && _desc.manufacturer == manufacturer;
}

} // namespace orvane
