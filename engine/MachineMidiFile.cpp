/*
 * Turns note sequences into the bytes of a Standard MIDI File and back. For writing, each
 * Writer::addTrack call encodes one sequence into body and appends it to chunks behind its length,
 * and finish puts the header with the track count in front, so it belongs after the last addTrack.
 * For reading, read finds the header and walks the chunks, and readTrack decodes each track chunk
 * through ChunkReader, sorts its events and links note-ons to note-offs. Input that breaks off
 * still gives the tracks and events decoded up to that point, with whole telling the caller about
 * a shortfall. readFile and writeFile put the same size limit around both directions.
 */
#include "engine/MachineMidiFile.h"

#include "engine/MidiBytes.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane
{

namespace
{
// The event alone, without the delta time that has to stand before it in a track.
constexpr std::uint8_t endOfTrack[] = { 0xFF, 0x2F, 0x00 };

// Takes numBytes from 1 to 4. Bits above the written width are dropped, so a two-byte field holds
// at most 65535.
void writeBigEndian(juce::MemoryOutputStream& out, std::uint32_t value, int numBytes)
{
    for (int i = numBytes - 1; i >= 0; --i)
        out.writeByte(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void writeVariableLength(juce::MemoryOutputStream& out, std::uint32_t value)
{
    // Five groups of seven bits are enough for any 32-bit value. They are collected lowest first
    // and written highest first, with 0x80 on all but the last: 200 gives the groups 0x48 and 0x01
    // and goes out as 81 48.
    std::uint8_t groups[5];
    int count = 0;
    do
    {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 5);
    for (int i = count - 1; i >= 0; --i)
        out.writeByte(static_cast<char>(groups[i] | (i > 0 ? 0x80 : 0)));
}

bool isEndOfTrack(const juce::MidiMessage& m)
{
    return m.getRawDataSize() >= 2 && m.getRawData()[0] == 0xFF && m.getRawData()[1] == 0x2F;
}

/** Bytes of a channel or system common message after its status byte. */
int dataBytesAfter(std::uint8_t status)
{
    // The high nibble settles channel messages, whose low nibble is the channel. For 0xF0 and up
    // the low nibble picks the message, so those go on to the second switch.
    switch (status & 0xF0)
    {
    case 0xC0:
    case 0xD0:
        return 1;
    case 0xF0:
        break;
    default:
        return 2;
    }
    switch (status)
    {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

/** Reads within [pos, end); every read checks what is left. */
class ChunkReader
{
public:
    ChunkReader(const std::uint8_t* begin, const std::uint8_t* chunkEnd) : pos(begin), end(chunkEnd) {}

    bool atEnd() const { return pos >= end; }
    // The cast relies on pos never passing end, which readByte and skip keep true.
    std::size_t remaining() const { return static_cast<std::size_t>(end - pos); }
    const std::uint8_t* position() const { return pos; }

    bool readByte(std::uint8_t& value)
    {
        if (pos >= end)
            return false;
        value = *pos++;
        return true;
    }

    bool peekByte(std::uint8_t& value) const
    {
        if (pos >= end)
            return false;
        value = *pos;
        return true;
    }

    /** A standard variable-length number of at most four bytes. */
    bool readVariableLength(std::uint32_t& value)
    {
        // Bytes 81 48 give (1 << 7) | 0x48 = 200. A fourth byte that still has its top bit set is
        // a failure, so the largest result is 0x0FFFFFFF. On failure the bytes already taken stay
        // consumed, so the caller has to stop rather than retry.
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            std::uint8_t b = 0;
            if (!readByte(b))
                return false;
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }

    bool skip(std::size_t count)
    {
        // Compares counts instead of forming pos + count, which could point outside the buffer for
        // a large length. Either the whole count is skipped or nothing moves.
        if (count > remaining())
            return false;
        pos += count;
        return true;
    }

private:
    const std::uint8_t* pos;
    const std::uint8_t* end;
};

std::uint32_t bigEndian(const std::uint8_t* p, int numBytes)
{
    // The caller must have made sure numBytes bytes are readable, and more than four would push
    // the first ones out of the value.
    std::uint32_t value = 0;
    for (int i = 0; i < numBytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// An event with its absolute time in ticks. The time stands beside the message because the
// note-offs added in readTrack carry no timestamp of their own.
struct ReadEvent
{
    juce::MidiMessage message;
    double time;
};

/** Reads the events of one track chunk until its end or the first thing that runs past it; `whole` is
    cleared when the events stop before the chunk's end. */
MidiMessageSequence readTrack(const std::uint8_t* begin, const std::uint8_t* end, bool& whole)
{
    ChunkReader in(begin, end);
    std::vector<ReadEvent> events;
    std::uint8_t runningStatus = 0;
    double time = 0.0;

    while (!in.atEnd())
    {
        std::uint32_t delta = 0;
        if (!in.readVariableLength(delta))
            break;
        // Deltas are unsigned, so times never fall within a track and the later sort only reorders
        // events that share a time.
        time += delta;

        std::uint8_t status = 0;
        if (!in.peekByte(status))
            break;
        if (status < 0x80)
        {
            // Running status: only a channel message before makes one.
            if (runningStatus == 0)
                break;
            // The byte was only peeked at, so it is still there to be read as the first data byte.
            status = runningStatus;
        }
        else
        {
            in.skip(1);
        }

        const std::uint8_t* start = in.position();
        if (status == 0xF0)
        {
            const auto* stop = static_cast<const std::uint8_t*>(std::memchr(start, 0xF7, in.remaining()));
            if (stop == nullptr)
                break;
            const auto length = static_cast<std::size_t>(stop - start) + 1;
            std::vector<std::uint8_t> bytes(length + 1);
            bytes[0] = 0xF0;
            std::memcpy(bytes.data() + 1, start, length);
            in.skip(length);
            events.push_back({ juce::MidiMessage(bytes.data(), static_cast<int>(bytes.size()), time), time });
            continue;
        }
        if (status == 0xFF)
        {
            std::uint8_t type = 0;
            std::uint32_t length = 0;
            if (!in.readByte(type) || !in.readVariableLength(length) || !in.skip(length))
                break;
            // The meta event as its raw bytes: FF, type, the length as written, the data.
            std::vector<std::uint8_t> bytes(1 + static_cast<std::size_t>(in.position() - start));
            bytes[0] = 0xFF;
            std::memcpy(bytes.data() + 1, start, bytes.size() - 1);
            events.push_back({ juce::MidiMessage(bytes.data(), static_cast<int>(bytes.size()), time), time });
            continue;
        }

        const int dataBytes = dataBytesAfter(status);
        // Checked for all data bytes at once, so the reads below cannot fail and no half-filled
        // message is stored.
        if (in.remaining() < static_cast<std::size_t>(dataBytes))
            break;
        std::uint8_t bytes[3] = { status, 0, 0 };
        for (int i = 0; i < dataBytes; ++i)
            in.readByte(bytes[1 + i]);
        // Only channel messages are remembered. A sysex, meta or system common event in between
        // leaves the earlier status in force.
        if (status < 0xF0)
            runningStatus = status;
        events.push_back({ juce::MidiMessage(bytes, 1 + dataBytes, time), time });
    }
    if (!in.atEnd())
        whole = false;

    // By time, note-offs before note-ons at the same time, otherwise in file order.
    std::stable_sort(events.begin(), events.end(),
                     [](const ReadEvent& a, const ReadEvent& b)
                     {
                         if (a.time != b.time)
                             return a.time < b.time;
                         // isNoteOff also counts a note-on with velocity 0, so that form of
                         // note-off moves ahead as well.
                         return a.message.isNoteOff() && !b.message.isNoteOff();
                     });

    // Pairs are linked here in one pass, as updateMatchedPairs would link them: a note struck again before
    // its note-off ends where it is struck again. updateMatchedPairs inserts into the list and rescans it,
    // which a hostile file of a few megabytes can make take minutes.
    constexpr int numKeys = 16 * 128;
    const auto keyOf = [](const MidiBytes& m)
    { return (m.getChannel() - 1) * 128 + (m.getNoteNumber() & 0x7F); };
    // One flag per channel and note, indexed by keyOf: channel 2, note 60 is 1 * 128 + 60 = 188.
    // Messages without a valid channel must be kept away from keyOf, as their index could fall
    // outside the table.
    std::vector<bool> open(numKeys, false);
    std::vector<ReadEvent> paired;
    paired.reserve(events.size());
    for (auto& e : events)
    {
        const MidiBytes m(e.message);
        if (isValidChannel(m.getChannel()))
        {
            if (m.isNoteOff(true))
                open[static_cast<size_t>(keyOf(m))] = false;
            else if (m.isNoteOn(false))
            {
                const auto key = static_cast<size_t>(keyOf(m));
                // With note 60 struck at 0 and 480 and released at 960, a note-off is added at 480
                // just before the second strike. The first note then ends at 480 and the second at
                // 960.
                if (open[key])
                    paired.push_back(
                        { MidiMessage::noteOff(m.getChannel(), m.getNoteNumber(), std::uint8_t(0)), e.time });
                open[key] = true;
            }
        }
        paired.push_back(std::move(e));
    }

    MidiMessageSequence track;
    // The final count is known by now, added note-offs included, so the list need not grow while
    // it is filled.
    track.ensureStorageAllocated(static_cast<int>(paired.size()));
    std::vector<MidiMessageSequence::MidiEventHolder*> waiting(numKeys, nullptr);
    for (const auto& e : paired)
    {
        // The time is passed explicitly because an added note-off has none in its message. The
        // events are already in order, so each one lands at the end of the sequence.
        auto* holder = track.addEvent(MidiMessage(e.message, e.time));
        const MidiBytes m(holder->message);
        if (!isValidChannel(m.getChannel()))
            continue;
        auto& slot = waiting[static_cast<size_t>(keyOf(m))];
        if (m.isNoteOff(true))
        {
            // A note-off with no note waiting stays in the track unlinked, and a note-on that
            // never meets one keeps a null noteOffObject.
            if (slot != nullptr)
                slot->noteOffObject = holder;
            slot = nullptr;
        }
        else if (m.isNoteOn(false))
        {
            slot = holder;
        }
    }
    return track;
}

/** Where "MThd" stands: at the start, or in a RIFF wrapper at one of the eight words after its tag. */
std::optional<std::size_t> findHeader(const std::uint8_t* data, std::size_t size)
{
    // The first two compares read four bytes without looking at size, so the caller must have
    // turned away shorter data.
    if (std::memcmp(data, "MThd", 4) == 0)
        return 0;
    if (std::memcmp(data, "RIFF", 4) != 0)
        return std::nullopt;
    // In the usual wrapper the words are RIFF, a size, RMID, data and a size, which puts the
    // header at offset 20.
    for (std::size_t offset = 4; offset <= 32 && offset + 4 <= size; offset += 4)
        if (std::memcmp(data + offset, "MThd", 4) == 0)
            return offset;
    return std::nullopt;
}
} // namespace

//==============================================================================
void MachineMidiFile::Writer::addTrack(const MidiMessageSequence* track)
{
    // The track is built in body first because its byte length has to be written ahead of it. A
    // null track becomes a chunk holding just the four end-of-track bytes.
    body.reset();
    std::int64_t lastTick = 0;
    int lastStatus = -1;
    bool first = true;
    if (track != nullptr)
    {
        for (const auto& e : *track)
        {
            const auto& m = e->message;
            const int size = m.getRawDataSize();
            // readTrack keeps end-of-track events like any other, so they are dropped here and a
            // single one is written after the loop. Skipping comes before lastTick changes, so no
            // time is lost for the next event.
            if (size == 0 || isEndOfTrack(m))
                continue;
            // Ties go to the even tick, as the default rounding mode does.
            const auto tick = static_cast<std::int64_t>(std::nearbyint(m.getTimeStamp()));
            // Deltas are taken between rounded absolute ticks, so rounding errors do not add up:
            // times 10.4, 20.8 and 31.2 become ticks 10, 21 and 31, with deltas 10, 11 and 10.
            writeVariableLength(body, static_cast<std::uint32_t>(std::max<std::int64_t>(0, tick - lastTick)));
            lastTick = tick;

            const auto* bytes = m.getRawData();
            const int status = bytes[0];
            // The status byte is left out only when the event directly before had the same channel
            // status. A meta or sysex event also sets lastStatus, so the next channel message is
            // written in full.
            const bool running = !first && status == lastStatus && size > 1 && status < 0xF0;
            body.write(running ? bytes + 1 : bytes, static_cast<size_t>(running ? size - 1 : size));
            lastStatus = status;
            first = false;
        }
    }
    body.writeByte(0);
    body.write(endOfTrack, sizeof(endOfTrack));

    chunks.write("MTrk", 4);
    writeBigEndian(chunks, static_cast<std::uint32_t>(body.getDataSize()), 4);
    chunks.write(body.getData(), body.getDataSize());
    ++numTracks;
}

juce::MemoryBlock MachineMidiFile::Writer::finish() const
{
    // 14 is the header chunk: tag, length, and three two-byte fields for format 1, track count and
    // division. Nothing in the writer changes here, so finish can be called again after further
    // tracks.
    juce::MemoryOutputStream out(14 + chunks.getDataSize());
    out.write("MThd", 4);
    writeBigEndian(out, 6, 4);
    writeBigEndian(out, 1, 2);
    writeBigEndian(out, static_cast<std::uint32_t>(numTracks), 2);
    out.write(divisionBytes, 2);
    out.write(chunks.getData(), chunks.getDataSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock MachineMidiFile::write(const std::vector<const MidiMessageSequence*>& tracks)
{
    Writer writer;
    for (const auto* track : tracks)
        writer.addTrack(track);
    return writer.finish();
}

std::optional<MachineMidiFile::Tracks> MachineMidiFile::read(const void* rawData, std::size_t numBytes,
                                                             bool* whole)
{
    bool readWhole = numBytes <= maxFileSize;
    const auto size = std::min(numBytes, maxFileSize);
    if (rawData == nullptr || size < minFileSize)
        return std::nullopt;
    const auto* data = static_cast<const std::uint8_t*>(rawData);

    const auto headerAt = findHeader(data, size);
    // The tag, its length and the three header fields.
    if (!headerAt || size - *headerAt < 14)
        return std::nullopt;
    const auto* header = data + *headerAt;
    const auto headerLength = bigEndian(header + 4, 4);
    // A longer header is accepted and stepped over by its stated length. The upper bound keeps pos
    // inside the data.
    if (headerLength < 6 || headerLength > size - *headerAt - 8)
        return std::nullopt;
    const int declaredTracks = static_cast<int>(bigEndian(header + 10, 2));
    const int tracksToRead = std::min(declaredTracks, maxTracks);

    Tracks tracks;
    const std::uint8_t* pos = header + 8 + headerLength;
    const std::uint8_t* const end = data + size;
    // Each round needs a full chunk head of tag and length. Chunks with another tag are passed
    // over and do not count towards tracksToRead.
    while (static_cast<int>(tracks.size()) < tracksToRead && end - pos >= 8)
    {
        const bool isTrack = std::memcmp(pos, "MTrk", 4) == 0;
        const auto length = static_cast<std::int32_t>(bigEndian(pos + 4, 4));
        pos += 8;
        // Lengths above 0x7FFFFFFF turn negative in the signed value and stop the walk just as
        // zero does. The loop was still short of tracksToRead, so the count check below then
        // clears readWhole.
        if (length <= 0)
            break;
        // A chunk that claims more than is there ends with the data.
        const auto available = static_cast<std::size_t>(end - pos);
        const auto chunkLength = std::min(static_cast<std::size_t>(length), available);
        if (chunkLength < static_cast<std::size_t>(length))
            readWhole = false;
        if (isTrack)
            tracks.push_back(readTrack(pos, pos + chunkLength, readWhole));
        pos += chunkLength;
    }
    if (static_cast<int>(tracks.size()) < tracksToRead)
        readWhole = false;
    // The early returns above never get here, so whole keeps the caller's value when the result is
    // empty.
    if (whole != nullptr)
        *whole = readWhole;
    return tracks;
}

std::optional<MachineMidiFile::Tracks> MachineMidiFile::readFile(const juce::File& file, bool* whole)
{
    juce::MemoryBlock bytes;
    bool cut = false;
    if (platform::RegularFile::readPrefix(file, bytes, maxFileSize, cut).failed())
        return std::nullopt;
    auto tracks = read(bytes.getData(), bytes.getSize(), whole);
    // read judges only the bytes it is given and sets whole itself, so the cut has to be applied
    // after that call or it would be overwritten.
    if (cut && whole != nullptr)
        *whole = false;
    return tracks;
}

bool MachineMidiFile::writeFile(const juce::File& file, const juce::MemoryBlock& bytes)
{
    // What the reader would cut is never written as if it were whole.
    if (bytes.getSize() > maxFileSize)
        return false;
    if (!file.getParentDirectory().createDirectory())
        return false;
    // The bytes go to a temporary file that replaces the target only at the end, so a failed write
    // leaves an existing file as it was.
    juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream out(temporary.getFile(), 32768);
        if (!out.openedOk() || !out.write(bytes.getData(), bytes.getSize()))
            return false;
        out.flush();
        // The stream buffers its output, so an error may show only once flush has run. The scope
        // then closes the file before it is moved over the target.
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace orvane
