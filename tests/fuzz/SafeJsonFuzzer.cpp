// libFuzzer target for the reader of outside JSON (pushed messages, the content backup's journal): whatever
// the bytes, reading them ends without a crash, and what it reads the library's writer writes as a text it
// reads back to the same value. Listed with its corpus in tests/fuzz/CMakeLists.txt: run by scripts/fuzz
// (clang), and its corpus replayed through it by the ordinary tests under the sanitizers.

#include "platform/SafeJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t largestText = 64 * 1024;
    if (size > largestText)
        return 0;
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    juce::var value;
    if (platform::SafeJson::parse(text, value).failed())
        return 0;
    const auto written = juce::JSON::toString(value, true);
    juce::var again;
    if (platform::SafeJson::parse(written, again).failed() || juce::JSON::toString(again, true) != written)
        std::abort();
    return 0;
}
