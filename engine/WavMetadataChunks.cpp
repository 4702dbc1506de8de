#include "engine/WavMetadataChunks.h"

namespace orvane
{
namespace wav
{

ChunkBlocks ChunkBlocks::fromMetadata(const juce::StringPairArray&)
{
    return {};
}

juce::uint64 ChunkBlocks::totalBytes() const
{
    return 0;
}

bool ChunkBlocks::writeTo(juce::OutputStream&) const
{
    return true;
}

bool MetadataChunkReader::handles(uint32_t) noexcept
{
    return false;
}

void MetadataChunkReader::read(uint32_t, const juce::MemoryBlock&) {}

void MetadataChunkReader::finish()
{
    if (metadata.size() > 0)
        metadata.set("MetaDataSource", "WAV");
}

} // namespace wav
} // namespace orvane
