// libFuzzer target for the machine MIDI file reader: whatever it reads must write out again as a file it
// reads. Listed with its corpus in tests/fuzz/CMakeLists.txt: run by scripts/fuzz (clang), and its corpus
// replayed through it by the ordinary tests under the sanitizers.

#include "engine/MachineMidiFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto tracks = orvane::MachineMidiFile::read(data, size);
    // A file of no tracks is too short to read again: nothing to check.
    if (!tracks || tracks->empty())
        return 0;
    if (tracks->size() > static_cast<std::size_t>(orvane::MachineMidiFile::maxTracks))
        std::abort();
    std::vector<const orvane::MidiMessageSequence*> lists;
    for (const auto& track : *tracks)
        lists.push_back(&track);
    if (!orvane::MachineMidiFile::read(orvane::MachineMidiFile::write(lists)))
        std::abort();
    return 0;
}
