#pragma once

#include "engine/MidiMessageSequence.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane
{

/** The MIDI files a machine keeps its loops in, and the byte buffers of a sequence snapshot.

    The layout is a format-1 MIDI file with two differences other programs' readers trip on, kept so that
    every file written before reads back the same: the division field holds the bytes E7 28 (the times are
    ticks at 480 per quarter note all the same), and system-exclusive messages are written raw from F0 to F7
    with no length after F0. One track per loop, in loop order.

    The reader takes untrusted input: every read is bounded by the end of its chunk, and a track that runs
    off its chunk (a number, a running status, a system-exclusive message without F7) ends there with the
    events read so far. At most maxTracks tracks are read, whatever the header says. Whatever it leaves
    unread of a damaged or oversized file it tells, so a cut is never taken for the whole.

    The bound on the file is the bound on a machine's loops: the writer refuses to write a larger file,
    so everything written is read back whole. */
class MachineMidiFile
{
public:
    /** A file larger than this is read only this far, and never written: room for 64 loops of some
        15,000 notes each, while a hostile file still reads within a few hundred megabytes of memory. */
    static constexpr std::size_t maxFileSize = 8 * 1024 * 1024;
    /** Anything shorter cannot hold a header and a track. */
    static constexpr std::size_t minFileSize = 17;
    /** A machine has no more loops than this; further tracks are ignored. */
    static constexpr int maxTracks = 64;
    static constexpr std::uint8_t divisionBytes[2] = { 0xE7, 0x28 };

    using Tracks = std::vector<MidiMessageSequence>;

    /** Builds a file a track at a time, so a caller can write each list while it holds it. */
    class Writer
    {
    public:
        /** Appends the list as the next track; a null list is an empty track. */
        void addTrack(const MidiMessageSequence* track);
        /** The file of the tracks added so far. */
        juce::MemoryBlock finish() const;

    private:
        juce::MemoryOutputStream chunks;
        juce::MemoryOutputStream body;
        int numTracks = 0;
    };

    /** The file of these lists, one track each, in order. */
    static juce::MemoryBlock write(const std::vector<const MidiMessageSequence*>& tracks);

    /** The tracks of the file, each ordered by time with note-offs before note-ons at equal times and note
        pairs linked; the end-of-track event stays in. Nothing when the data is not such a file. `whole`,
        when given, tells whether every track the header counts was read to its end; a file cut short, a
        damaged track or data past maxFileSize clear it. */
    static std::optional<Tracks> read(const void* data, std::size_t numBytes, bool* whole = nullptr);
    static std::optional<Tracks> read(const juce::MemoryBlock& block)
    {
        return read(block.getData(), block.getSize());
    }
    /** Reads at most maxFileSize bytes of the file; nothing when it is missing, no regular file or not
        such a file. `whole` as for read(). */
    static std::optional<Tracks> readFile(const juce::File& file, bool* whole = nullptr);

    /** Writes the bytes to a temporary file beside the target (making missing folders), then renames it over
        the target: an old file is only replaced by a complete new one. False on any failure, and for bytes
        larger than maxFileSize. */
    [[nodiscard]] static bool writeFile(const juce::File& file, const juce::MemoryBlock& bytes);
};

} // namespace orvane
