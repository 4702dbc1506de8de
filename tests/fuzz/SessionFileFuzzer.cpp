// libFuzzer target for the session file: the property list read keeping what is readable, then every
// machine and cable entry checked, and what was kept written again. Listed with its corpus in
// tests/fuzz/CMakeLists.txt; the corpus is also replayed as whole session folders by the host tests.

#include "platform/PropertyList.h"
#include "sessions/SessionFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    juce::var dictionary;
    juce::StringArray problems;
    if (platform::PropertyList::parseKeepingWhatIsReadable(text, dictionary, problems).failed())
        return 0;
    const auto content = orvane::SessionFile::fromDictionary(dictionary, problems);
    for (const auto& machine : content.machines)
        (void)orvane::SessionFile::machineName(machine.machineType, machine.surfacePosition);
    juce::String written;
    (void)platform::PropertyList::toXmlText(orvane::SessionFile::toDictionary(content), written);
    return 0;
}
