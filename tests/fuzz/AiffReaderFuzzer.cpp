// libFuzzer target for the AIFF reader: opens the input as a file, reads every frame it offers and a few
// beyond, and walks the metadata it reports. Listed with its corpus in tests/fuzz/CMakeLists.txt: run by
// scripts/fuzz (clang), and its corpus replayed through it by the ordinary tests under the sanitizers.

#include "engine/AiffAudioFormat.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

// Enough to cover every frame a fuzzer's input of max_len bytes can hold.
constexpr int frameLimit = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    orvane::AiffAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, size, false), true));
    if (reader == nullptr)
        return 0;
    // A file cannot hold more frames than its bytes.
    if (reader->lengthInSamples > static_cast<juce::int64>(size) || reader->numChannels == 0)
        std::abort();
    const int frames = static_cast<int>(std::min<juce::int64>(reader->lengthInSamples + 3, frameLimit));
    std::vector<std::vector<int>> channels(reader->numChannels,
                                           std::vector<int>(static_cast<size_t>(frames)));
    std::vector<int*> pointers;
    for (auto& c : channels)
        pointers.push_back(c.data());
    reader->read(pointers.data(), static_cast<int>(pointers.size()), 0, frames, false);
    const auto& keys = reader->metadataValues;
    for (int n = 0; n < keys["NumCuePoints"].getIntValue(); ++n)
        if (!keys.containsKey("CueLabel" + juce::String(n) + "Text"))
            std::abort();
    return 0;
}
