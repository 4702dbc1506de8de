// libFuzzer target for the sliced loop's pattern reader: whatever the bytes, the pattern holds at most a
// note-on and a note-off per slice, on slice notes only, at ticks that are not negative. Listed with its
// corpus in tests/fuzz/CMakeLists.txt: run by scripts/fuzz (clang), and its corpus replayed through it by the
// ordinary tests under the sanitizers.

#include "host/SliceLoopFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr int numSlices = 4;
    const auto events = orvane::SliceLoopFile::readPattern(data, size, numSlices);
    if (events.getNumEvents() > 2 * numSlices)
        std::abort();
    for (const auto metadata : events)
    {
        const auto message = metadata.getMessage();
        if (metadata.samplePosition < 0 || !message.isNoteOnOrOff() || message.getNoteNumber() >= numSlices)
            std::abort();
    }
    return 0;
}
