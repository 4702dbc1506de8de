// libFuzzer target for the sliced loop's pattern reader: whatever the bytes, the pattern holds at most a
// note-on and a note-off per slice, on slice notes only, at ticks that are not negative. Built and run by
// tests/fuzz/sliceloops/build_fuzzer.sh (clang); the MIDI corpus it starts from is also replayed by the
// ordinary host tests under the sanitizers.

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
