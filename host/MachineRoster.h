#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** What the device catalogue asks of the root controller: the class names of the machines it holds, in its
    order. */
class MachineRoster
{
public:
    virtual ~MachineRoster() = default;
    virtual juce::StringArray machineClassNames() const = 0;
};

} // namespace orvane
