// libFuzzer target for the readers of outside XML: the safe reader's scan and parse, the property-list
// reader of the user defaults (strict and keeping what is readable), the control-map loader and the device
// catalogue, all fed the same document. Listed with its corpus in tests/fuzz/CMakeLists.txt: run by
// scripts/fuzz (clang), and its corpus replayed through it by the ordinary tests under the sanitizers.

#include "host/OVDeviceManager.h"
#include "platform/PropertyList.h"
#include "platform/SafeXml.h"
#include "synth/presets/vrtxControlMap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    juce::var value;
    (void)platform::PropertyList::parse(text, value);
    juce::StringArray dropped;
    if (platform::PropertyList::parseKeepingWhatIsReadable(text, value, dropped).wasOk())
    {
        juce::String written;
        (void)platform::PropertyList::toXmlText(value, written);
    }

    juce::String error;
    if (const auto root = platform::SafeXml::parse(text, error))
    {
        vrtx::vrtxControlMap map;
        map.addFromXml(*root);
        (void)map.toXml();
    }

    const auto catalogue = orvane::OVDeviceManager::fromText(text);
    for (const auto& record : catalogue->deviceList())
        (void)record->getDict();
    (void)catalogue->refreshMyDeviceList();
    return 0;
}
