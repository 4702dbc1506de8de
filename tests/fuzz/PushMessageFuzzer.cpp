// libFuzzer target for the pushed-message reader: whatever the bytes, reading them ends without a crash, and
// what is handed on is an object whose "aps" holds a text "alert". Listed with its corpus in
// tests/fuzz/CMakeLists.txt: run by scripts/fuzz (clang), and its corpus replayed through it by the ordinary
// tests under the sanitizers.

#include "host/PushInbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(orvane::PushInbox::maximumSize))
        return 0;
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const auto message = orvane::PushInbox::parse(text);
    if (!message.isVoid() && !message["aps"]["alert"].isString())
        std::abort();
    return 0;
}
