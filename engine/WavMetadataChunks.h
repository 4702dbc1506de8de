#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

namespace orvane
{
namespace wav
{

/** A chunk identifier as the file stores it: four ASCII characters read as a little-endian word. */
constexpr uint32_t chunkId(const char (&name)[5]) noexcept
{
    return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
           uint32_t(uint8_t(name[3])) << 24;
}

/** Counts the map gives for cue points, labels, notes and regions beyond this are taken as this: a count
    that came from a damaged file must not make the writer build gigabytes of default entries. */
constexpr int maxListedEntries = 4096;

/** The bodies of the metadata chunks a writer puts before the sample data, built once from the metadata
    map. An empty block is a chunk that is not written. */
struct ChunkBlocks
{
    juce::MemoryBlock bext, axml, smpl, inst, cue, list, acid, strc, trkn;

    /** Nothing at all for an empty map. */
    static ChunkBlocks fromMetadata(const juce::StringPairArray& metadata);

    /** Bytes the written chunks take, headers and pad bytes included. */
    juce::uint64 totalBytes() const;

    /** Writes the chunks in file order; false when the stream refused a write. */
    [[nodiscard]] bool writeTo(juce::OutputStream& out) const;
};

/** Turns the metadata chunks of a file into keys of the map it is given. Every body is taken as it is: a
    short body reads as zeros past its end, and nothing is read outside it. */
class MetadataChunkReader
{
public:
    explicit MetadataChunkReader(juce::StringPairArray& target) : metadata(target) {}

    /** True for the identifiers handled here (so a zero-length one does not end the scan). */
    static bool handles(uint32_t id) noexcept;

    void read(uint32_t id, const juce::MemoryBlock& body);

    /** Adds the keys read, the label, note and region counts, and marks where the keys came from. */
    void finish();

private:
    void readBroadcastExtension(const juce::MemoryBlock& chunk);
    void readSampler(const juce::MemoryBlock& chunk);
    void readInstrument(const juce::MemoryBlock& chunk);
    void readCuePoints(const juce::MemoryBlock& chunk);
    void readAssociatedData(const juce::MemoryBlock& chunk);
    void readLoopTempo(const juce::MemoryBlock& chunk);
    void readXml(const juce::MemoryBlock& chunk);
    void readTransients(const juce::MemoryBlock& chunk);

    void set(const juce::String& key, const juce::String& value);

    juce::StringPairArray& metadata;
    // Keys gather here and join the map at the end: one by one, the map's linear search per key makes a
    // file with many cue points take quadratic time.
    std::map<juce::String, juce::String> collected;
    int numLabels = 0;
    int numNotes = 0;
    int numRegions = 0;
};

} // namespace wav
} // namespace orvane
