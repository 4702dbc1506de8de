#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** The machine's hardware model identifier and a readable name for it. */
namespace DeviceHardware
{

/** The hardware identifier the system reports (the machine field of uname), or "unknown". */
juce::String platform();

/** A readable name for a known identifier; any other identifier comes back unchanged. */
juce::String platformString(const juce::String& identifier);

/** platformString of this machine's identifier. */
juce::String platformString();

} // namespace DeviceHardware

} // namespace orvane
