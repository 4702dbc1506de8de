#include "app/KDev.h"

#include "platform/BundleInfo.h"

#include <sys/utsname.h>

#include <iostream>

namespace orvane
{

namespace
{
// The bundle's version; the program has no bundle property list to read it from.
constexpr const char* bundleVersion = "1.0";

juce::String unameField(char (utsname::*field)[65])
{
    utsname names{};
    if (::uname(&names) != 0)
        return "unknown";
    return juce::String(names.*field);
}
} // namespace

KDev& KDev::sharedKDev()
{
    // A function-local static is made once, under the compiler's own lock.
    static KDev instance;
    return instance;
}

juce::String KDev::buildVersion() const
{
    return bundleVersion;
}

juce::String KDev::buildSummary(bool print) const
{
    auto text = formatSummary({ juce::String(platform::bundleName).toUpperCase(), buildVersion(),
                                buildConfig(), platformString(), systemName(), systemVersion() });
    if (print)
        std::cerr << text << std::endl;
    return text;
}

juce::String KDev::formatSummary(const SummaryFields& fields)
{
    // The system's name joins its version without a space ("Linux6.1").
    return fields.displayName + " v" + fields.version + " (" + fields.config + "). Device=" + fields.device +
           " " + fields.systemName + fields.systemVersion;
}

juce::String KDev::platformString()
{
    const auto description = juce::SystemStats::getDeviceDescription().trim();
    return description.isNotEmpty() ? description : unameField(&utsname::machine);
}

juce::String KDev::systemName()
{
    return unameField(&utsname::sysname);
}

juce::String KDev::systemVersion()
{
    return unameField(&utsname::release);
}

} // namespace orvane
