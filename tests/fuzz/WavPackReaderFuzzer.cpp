// libFuzzer target: WavPack streams through the WavPack format and its reader, metadata and samples. Listed
// with its corpus in tests/fuzz/CMakeLists.txt: run by scripts/fuzz (clang), and its corpus replayed through
// it by the ordinary tests under the sanitizers.
#include "engine/AudioFormatReader.h"
#include "engine/WavPackFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orvane::WavPackFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, size, false), true));
    if (reader == nullptr)
        return 0;
    const int channels = static_cast<int>(reader->numChannels);
    for (auto start : { juce::int64{ 0 }, reader->lengthInSamples / 2, reader->lengthInSamples - 5 })
    {
        std::vector<int16_t> frames(static_cast<size_t>(2048 * channels));
        orvane::readInterleavedInt16From(*reader, frames.data(), 2048, start);
        juce::AudioBuffer<float> buffer(channels, 2048);
        reader->read(&buffer, 0, 2048, start, true, true);
    }
    return 0;
}
