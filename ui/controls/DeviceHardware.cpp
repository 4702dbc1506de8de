/*
 * Reads this machine's identifier from uname and turns it into a readable name by searching a
 * small fixed table.
 */
#include "ui/controls/DeviceHardware.h"

#include <sys/utsname.h>

#include <array>
#include <utility>

namespace orvane::DeviceHardware
{

namespace
{
// The machines the program is built for.
constexpr std::array<std::pair<const char*, const char*>, 5> knownModels{ {
    { "x86_64", "PC (64-bit)" },
    { "i686", "PC (32-bit)" },
    { "aarch64", "ARM (64-bit)" },
    { "armv7l", "ARM (32-bit)" },
    { "riscv64", "RISC-V (64-bit)" },
} };
} // namespace

juce::String platform()
{
    utsname names{};
    if (::uname(&names) != 0)
        return "unknown";
    return juce::String(juce::CharPointer_ASCII(names.machine));
}

juce::String platformString(const juce::String& identifier)
{
    for (const auto& [id, name] : knownModels)
        if (identifier == id)
            return name;
    // An identifier outside the table, including the "unknown" that platform() gives when uname
    // fails, passes through as it is.
    return identifier;
}

juce::String platformString()
{
    return platformString(platform());
}

} // namespace orvane::DeviceHardware
