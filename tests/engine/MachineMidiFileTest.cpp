/*
 * Pins the byte format of MachineMidiFile in both directions, and its behaviour on disk. Given and
 * expected bytes are written as hex text: hexBytes and raw turn text into data, hex and eventsOf
 * turn data back into text, so a failed comparison shows the bytes themselves. The writer tests
 * compare output literally. The reader tests mostly take chunks from trackChunk and
 * fileWithChunks, which can claim lengths and track counts that do not match what follows. The
 * file tests go through writeFile and readFile in temporary places, and one of them hands the
 * written file to a Python script as a second opinion.
 */
#include "engine/MachineMidiFile.h"
#include "tests/engine/StampedMidi.h"

#include "engine/MidiBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// Copies the data out, so the result stays valid after the block, often a temporary returned by
// write, is gone.
Bytes bytesOf(const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const std::uint8_t*>(block.getData());
    return Bytes(p, p + block.getSize());
}

std::string hex(const Bytes& bytes)
{
    std::string out;
    // Each byte becomes two upper-case digits and a space, so 7 gives "07 ". The literals in the
    // tests depend on this exact form, and the space after the last byte is taken off below.
    for (auto b : bytes)
        out += juce::String::toHexString(static_cast<int>(b)).paddedLeft('0', 2).toUpperCase().toStdString() +
               " ";
    // An empty list leaves an empty string, on which pop_back would be undefined behaviour.
    if (!out.empty())
        out.pop_back();
    return out;
}

std::string hex(const juce::MidiMessage& m)
{
    return hex(Bytes(m.getRawData(), m.getRawData() + m.getRawDataSize()));
}

Bytes hexBytes(const std::string& text)
{
    Bytes out;
    // Splits at spaces, with no quote characters, so "0A FF" gives 10 and 255. A token above FF
    // would lose its upper bits in the cast without a word, so each byte has to be its own token.
    for (const auto& token : juce::StringArray::fromTokens(text, " ", ""))
        out.push_back(static_cast<std::uint8_t>(token.getHexValue32()));
    return out;
}

using testing::at;

// The time is in ticks, the unit from which the writer makes its deltas: a message at 480.0 after
// one at 0.0 is written with a delta of 480.
MidiMessage raw(const std::string& text, double time)
{
    const auto b = hexBytes(text);
    return MidiMessage(b.data(), static_cast<int>(b.size()), time);
}

/** The bytes of a one-track file, after its header and chunk length: the events as written. */
std::string trackEvents(const MidiMessageSequence& track)
{
    const auto file = bytesOf(MachineMidiFile::write({ &track }));
    // 22 is the 14-byte file header plus the 8 bytes of chunk name and chunk length. The offset
    // holds because exactly one track is written, and the end-of-track event stays in the result.
    return hex(Bytes(file.begin() + 22, file.end()));
}

Bytes fileOf(const std::vector<const MidiMessageSequence*>& tracks)
{
    return bytesOf(MachineMidiFile::write(tracks));
}

std::optional<MachineMidiFile::Tracks> readBytes(const Bytes& bytes)
{
    return MachineMidiFile::read(bytes.data(), bytes.size());
}

std::vector<std::string> eventsOf(const MidiMessageSequence& track)
{
    std::vector<std::string> out;
    // An event reads as its tick, a colon and its bytes, such as "480: 80 3C 40". The list's own
    // order is kept, so comparing the result also checks how the reader sorted the events.
    for (const auto& e : track)
        out.push_back(juce::String(e->message.getTimeStamp()).toStdString() + ": " + hex(e->message));
    return out;
}

/** A header declaring the tracks, then the chunks as given. */
Bytes fileWithChunks(int declaredTracks, const std::vector<Bytes>& chunks)
{
    // The chunk name, a header length of 6 and format 1; the track count and the division follow,
    // which makes 14 bytes.
    Bytes out = hexBytes("4D 54 68 64 00 00 00 06 00 01");
    // High byte first, so 65 tracks give 00 41 and 0xFFFF gives FF FF. The count is not compared
    // with the chunks, which lets a test announce more or fewer tracks than it supplies.
    out.push_back(static_cast<std::uint8_t>(declaredTracks >> 8));
    out.push_back(static_cast<std::uint8_t>(declaredTracks & 0xFF));
    // The same two division bytes that the writer's tests expect in a written header.
    out.push_back(0xE7);
    out.push_back(0x28);
    for (const auto& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

// A negative claimedLength means the true size of the events; anything else is written as the
// length, however wrong. The parameter is 64 bits wide so that 0x80000000 arrives as a positive
// number and is not mistaken for the default.
Bytes trackChunk(const Bytes& events, std::int64_t claimedLength = -1)
{
    const auto length = static_cast<std::uint32_t>(
        claimedLength < 0 ? static_cast<std::int64_t>(events.size()) : claimedLength);
    Bytes out = hexBytes("4D 54 72 6B");
    // The length goes out high byte first: 13 becomes 00 00 00 0D.
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    out.insert(out.end(), events.begin(), events.end());
    return out;
}

//==============================================================================
// The writer

TEST(MachineMidiFileWriter, OneNoteIsWrittenByteForByte)
{
    MidiMessageSequence track;
    track.addEvent(raw("90 3C 64", 0.0));
    track.addEvent(raw("80 3C 40", 480.0));
    track.updateMatchedPairs();
    // The delta of 480 is 3 * 128 + 96, hence 83 60. The chunk length 0D counts 4 bytes for the
    // note-on with its delta, 5 for the note-off with its longer one and 4 for the end of track.
    EXPECT_EQ(hex(fileOf({ &track })),
              "4D 54 68 64 00 00 00 06 00 01 00 01 E7 28 4D 54 72 6B 00 00 00 0D 00 90 "
              "3C 64 83 60 80 3C 40 00 FF 2F 00");
}

TEST(MachineMidiFileWriter, EmptyTracksHoldOnlyTheEndOfTrackAndEveryTrackIsCounted)
{
    MidiMessageSequence empty;
    EXPECT_EQ(hex(fileOf({ &empty, &empty, &empty })), "4D 54 68 64 00 00 00 06 00 01 00 03 E7 28 "
                                                       "4D 54 72 6B 00 00 00 04 00 FF 2F 00 "
                                                       "4D 54 72 6B 00 00 00 04 00 FF 2F 00 "
                                                       "4D 54 72 6B 00 00 00 04 00 FF 2F 00");
    // With no tracks at all the 14-byte header still comes out, with a count of 0 and no chunk
    // after it.
    EXPECT_EQ(hex(fileOf({})), "4D 54 68 64 00 00 00 06 00 01 00 00 E7 28");
}

struct WriterCase
{
    const char* label;
    std::vector<std::pair<std::string, double>> events; // bytes, time
    std::string written;                                // the track's events, end of track included
};

TEST(MachineMidiFileWriter, RunningStatusDeltasAndRawSystemExclusive)
{
    // Running status leaves out a status byte equal to the previous channel message's; a
    // system-exclusive or meta event in between cancels it, so the next status is written again.
    // In the rounding row 0.5, 1.5 and 2.5 become ticks 0, 2 and 2, giving deltas 0, 2 and 0. In
    // the row after it 16384 needs three bytes, 81 80 00, while 127 still fits in one, 7F. In the
    // last row the end of track at tick 5 is dropped and the writer's own follows with a delta of
    // 0, so its time is not kept.
    const std::vector<WriterCase> cases = {
        { "same status at the same tick",
          { { "90 3C 64", 0 }, { "90 40 64", 0 } },
          "00 90 3C 64 00 40 64 00 FF 2F 00" },
        { "another status", { { "90 3C 64", 0 }, { "80 3C 40", 0 } }, "00 90 3C 64 00 80 3C 40 00 FF 2F 00" },
        { "another channel",
          { { "90 3C 64", 0 }, { "91 3C 64", 0 } },
          "00 90 3C 64 00 91 3C 64 00 FF 2F 00" },
        { "two-byte messages run too", { { "C0 05", 0 }, { "C0 06", 10 } }, "00 C0 05 0A 06 00 FF 2F 00" },
        { "after a system-exclusive the status comes again",
          { { "90 3C 64", 0 }, { "F0 01 02 F7", 0 }, { "90 40 64", 0 } },
          "00 90 3C 64 00 F0 01 02 F7 00 90 40 64 00 FF 2F 00" },
        { "after a meta event the status comes again",
          { { "B0 07 64", 0 }, { "FF 51 03 07 A1 20", 0 }, { "B0 07 10", 0 } },
          "00 B0 07 64 00 FF 51 03 07 A1 20 00 B0 07 10 00 FF 2F 00" },
        { "meta events never run",
          { { "FF 01 01 41", 0 }, { "FF 01 01 42", 0 } },
          "00 FF 01 01 41 00 FF 01 01 42 00 FF 2F 00" },
        { "ticks round half to even",
          { { "90 3C 64", 0.5 }, { "90 3D 64", 1.5 }, { "90 3E 64", 2.5 } },
          "00 90 3C 64 02 3D 64 00 3E 64 00 FF 2F 00" },
        { "long deltas are variable-length numbers",
          { { "90 3C 64", 16384 }, { "80 3C 40", 16384 + 127 } },
          "81 80 00 90 3C 64 7F 80 3C 40 00 FF 2F 00" },
        { "an end of track in the list is not written twice",
          { { "90 3C 64", 0 }, { "FF 2F 00", 5 } },
          "00 90 3C 64 00 FF 2F 00" },
    };
    for (const auto& c : cases)
    {
        // Names the row in a failure message, since the rows share one assertion.
        SCOPED_TRACE(c.label);
        MidiMessageSequence track;
        for (const auto& [bytes, time] : c.events)
            track.addEvent(raw(bytes, time));
        EXPECT_EQ(trackEvents(track), c.written);
    }
}

TEST(MachineMidiFileWriter, EventsOutOfOrderGetADeltaOfZero)
{
    // A list left unsorted by an edit: the later event is written first, the earlier one right after it.
    MidiMessageSequence track;
    track.addEvent(raw("90 3C 64", 100));
    track.addEvent(raw("90 3D 64", 200));
    // Changes the time in place, without sorting: the list now holds tick 100 and then tick 50.
    // The difference of -50 has no form as a delta, so 0 is written, and the second note takes its
    // status from the first.
    track.getEventPointer(1)->message.setTimeStamp(50);
    EXPECT_EQ(trackEvents(track), "64 90 3C 64 00 3D 64 00 FF 2F 00");
}

TEST(MachineMidiFileWriter, ExtendedMessagesWithEveryHighBitSetRoundTrip)
{
    MidiMessageSequence track;
    // The values have bit 7 set in many bytes, which a system-exclusive message cannot carry as
    // they are. The loop at the end checks the encoded form, the comparisons before it that the
    // values come back unchanged.
    const auto note =
        MidiMessage::extendedNoteOn(16, 127, 1.0f, { 0xFFFFFFFFu, 0x80808080u, 0xFF80FF80u, 0x7F7F7F7Fu });
    const auto controller = MidiMessage::extendedControllerEvent(16, 127, 0xFFFFFFFFu);
    const auto mixed = MidiMessage::extendedController(3, 74, 0, { 0x80, 0xFF, 0x00, 0x81 });
    track.addEvent(at(controller, 0));
    track.addEvent(at(note, 10));
    track.addEvent(at(mixed, 20));
    track.addEvent(at(MidiMessage::noteOff(16, 127), 30));

    const auto tracks = readBytes(fileOf({ &track }));
    ASSERT_TRUE(tracks.has_value());
    ASSERT_EQ(tracks->size(), 1u);
    const auto events = eventsOf((*tracks)[0]);
    // Four events were added and the fifth is the end of track. Its delta is 0, so it shares tick
    // 30 with the note-off at index 3.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], "0: " + hex(controller));
    EXPECT_EQ(events[1], "10: " + hex(note));
    EXPECT_EQ(events[2], "20: " + hex(mixed));
    EXPECT_EQ(events[4], "30: FF 2F 00");
    const auto data = (*tracks)[0].getEventPointer(1)->message.getExtendedNoteData();
    EXPECT_EQ(data.values[0], 0xFFFFFFFFu);
    EXPECT_EQ(data.values[2], 0xFF80FF80u);
    EXPECT_EQ((*tracks)[0].getEventPointer(0)->message.getExtendedControllerData().value, 0xFFFFFFFFu);
    // Every byte between F0 and F7 of the written message keeps bit 7 clear, so no reader ends it early.
    for (const auto& m : { note, controller, mixed })
        for (int i = 1; i + 1 < m.getRawDataSize(); ++i)
            EXPECT_LT(m.getRawData()[i], 0x80) << i;
}

//==============================================================================
// The reader

TEST(MachineMidiFileReader, TracksAreOrderedWithNoteOffsFirstAndPairsLinked)
{
    // In file order the note-on for 3E comes before the note-off for 3C, both at tick 480, since
    // the second has a delta of 0. The reader has to swap them, so that the pairs end up at
    // indices 0 and 1, and 2 and 3.
    const auto file = fileWithChunks(
        1, { trackChunk(hexBytes("00 90 3C 64 83 60 90 3E 64 00 80 3C 40 83 60 80 3E 40 00 FF 2F 00")) });
    const auto tracks = readBytes(file);
    ASSERT_TRUE(tracks.has_value());
    const auto& track = (*tracks)[0];
    EXPECT_EQ(eventsOf(track), (std::vector<std::string>{ "0: 90 3C 64", "480: 80 3C 40", "480: 90 3E 64",
                                                          "960: 80 3E 40", "960: FF 2F 00" }));
    EXPECT_EQ(track.getIndexOfMatchingKeyUp(0), 1);
    EXPECT_EQ(track.getIndexOfMatchingKeyUp(2), 3);

    // A note struck again before its note-off ends where it is struck again.
    const auto again =
        readBytes(fileWithChunks(1, { trackChunk(hexBytes("00 90 3C 64 10 90 3C 64 10 80 3C 40")) }));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(eventsOf((*again)[0]),
              (std::vector<std::string>{ "0: 90 3C 64", "16: 80 3C 00", "16: 90 3C 64", "32: 80 3C 40" }));
    EXPECT_EQ((*again)[0].getIndexOfMatchingKeyUp(0), 1);
    EXPECT_EQ((*again)[0].getIndexOfMatchingKeyUp(2), 3);
}

TEST(MachineMidiFileReader, AHeaderInsideARiffWrapperIsFound)
{
    MidiMessageSequence track;
    track.addEvent(raw("90 3C 64", 0));
    const auto plain = fileOf({ &track });
    // Counted in four-byte words these are words 1, 3 and 8: right after the RIFF mark, an
    // ordinary place, and the last one searched.
    for (std::size_t offset : { 4, 12, 32 })
    {
        SCOPED_TRACE(offset);
        Bytes wrapped = hexBytes("52 49 46 46");
        wrapped.resize(offset, 0);
        wrapped.insert(wrapped.end(), plain.begin(), plain.end());
        const auto tracks = readBytes(wrapped);
        ASSERT_TRUE(tracks.has_value());
        EXPECT_EQ(eventsOf((*tracks)[0]).front(), "0: 90 3C 64");
    }
    // Past the eighth word is too far, and only a RIFF file is searched at all.
    Bytes far = hexBytes("52 49 46 46");
    far.resize(36, 0);
    far.insert(far.end(), plain.begin(), plain.end());
    EXPECT_FALSE(readBytes(far).has_value());
    // Differs from the RIFF mark in its last byte alone, with the header at offset 12, where the
    // loop above found it. The refusal therefore comes from the first word and not from the
    // distance.
    Bytes other = hexBytes("52 49 46 58");
    other.resize(12, 0);
    other.insert(other.end(), plain.begin(), plain.end());
    EXPECT_FALSE(readBytes(other).has_value());
}

// Three outcomes are told apart: -1 when read returns nothing, 0 when the header is accepted but
// no track comes of it, and a positive count when at least part of a track was kept.
struct HostileCase
{
    const char* label;
    Bytes file;
    int tracks;                     // -1: refused
    std::vector<std::string> first; // events of the first track
};

TEST(MachineMidiFileReader, HostileFilesAreRefusedOrReadToADefinedEnd)
{
    const auto note = hexBytes("00 90 3C 64");
    // Puts one good note before the damage, so a row can show that what precedes a bad event
    // survives it.
    auto withNote = [&note](const std::string& rest)
    {
        Bytes b = note;
        const auto more = hexBytes(rest);
        b.insert(b.end(), more.begin(), more.end());
        return b;
    };
    // Damage in the header refuses the file; damage in a track ends that track and keeps the
    // events before it. A chunk length past the end is cut to the bytes present, whereas a length
    // of 0 or one with the top bit set yields no track, even if a good chunk follows. In the
    // five-byte row the note after the overlong number must not be read either. The meta row
    // claims 7F, or 127, bytes and supplies one. The skipped chunk does not use up the single
    // track the header declares.
    const std::vector<HostileCase> cases = {
        { "under 17 bytes", hexBytes("4D 54 68 64 00 00 00 06 00 01 00 01 E7 28 4D 54"), -1, {} },
        { "no header", hexBytes("4D 54 72 6B 00 00 00 06 00 01 00 01 E7 28 4D 54 72 6B 00"), -1, {} },
        { "header length past the end",
          []
          {
              // The header claims 65535 bytes in a file of 18, which is long enough to get past
              // the check on the smallest size.
              auto b = hexBytes("4D 54 68 64 00 00 FF FF 00 01 00 01 E7 28 00 00 00 00");
              return b;
          }(),
          -1,
          {} },
        { "chunk length past the end",
          fileWithChunks(1, { trackChunk(withNote("10 80 3C 40"), 1000000) }),
          1,
          { "0: 90 3C 64", "16: 80 3C 40" } },
        { "chunk length with the top bit set", fileWithChunks(1, { trackChunk(note, 0x80000000) }), 0, {} },
        { "chunk length 0 ends the file", fileWithChunks(2, { trackChunk({}, 0), trackChunk(note) }), 0, {} },
        { "system-exclusive without F7",
          fileWithChunks(1, { trackChunk(withNote("00 F0 01 02 03 04")) }),
          1,
          { "0: 90 3C 64" } },
        { "a number at the end", fileWithChunks(1, { trackChunk(withNote("81 82")) }), 1, { "0: 90 3C 64" } },
        { "a number of five bytes",
          fileWithChunks(1, { trackChunk(withNote("81 82 83 84 05 90 3C 64")) }),
          1,
          { "0: 90 3C 64" } },
        { "a running status at the end",
          fileWithChunks(1, { trackChunk(withNote("00 3E")) }),
          1,
          { "0: 90 3C 64" } },
        { "running status before any status",
          fileWithChunks(1, { trackChunk(hexBytes("00 3C 64 00 90 3C 64")) }),
          1,
          {} },
        { "a meta event longer than its chunk",
          fileWithChunks(1, { trackChunk(withNote("00 FF 01 7F 41")) }),
          1,
          { "0: 90 3C 64" } },
        { "other chunks are skipped",
          fileWithChunks(1, { Bytes(hexBytes("58 59 5A 57 00 00 00 02 AA BB")), trackChunk(note) }),
          1,
          { "0: 90 3C 64" } },
        { "no more tracks than the header says",
          fileWithChunks(1, { trackChunk(note), trackChunk(note) }),
          1,
          { "0: 90 3C 64" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto tracks = readBytes(c.file);
        if (c.tracks < 0)
        {
            EXPECT_FALSE(tracks.has_value());
            continue;
        }
        ASSERT_TRUE(tracks.has_value());
        ASSERT_EQ(static_cast<int>(tracks->size()), c.tracks);
        // A result without tracks has no first element, so its events must not be looked at.
        if (c.tracks > 0)
        {
            EXPECT_EQ(eventsOf((*tracks)[0]), c.first);
        }
    }
}

TEST(MachineMidiFileReader, TracksBeyondSixtyFourAreIgnored)
{
    std::vector<Bytes> chunks;
    // Each chunk's note number is its own index, so the last track kept must hold note 3F, which
    // is 63. This shows that the first 64 tracks are kept, not just any 64.
    for (int i = 0; i < 65; ++i)
        chunks.push_back(trackChunk(Bytes{ 0x00, 0x90, static_cast<std::uint8_t>(i), 0x64 }));
    const auto tracks = readBytes(fileWithChunks(65, chunks));
    ASSERT_TRUE(tracks.has_value());
    ASSERT_EQ(tracks->size(), 64u);
    EXPECT_EQ(eventsOf((*tracks)[63]), (std::vector<std::string>{ "0: 90 3F 64" }));

    // A header that claims 65535 tracks reads what is there.
    const auto few = readBytes(fileWithChunks(0xFFFF, { chunks[0], chunks[1] }));
    ASSERT_TRUE(few.has_value());
    EXPECT_EQ(few->size(), 2u);
}

TEST(MachineMidiFileReader, ANoteStruckOverAndOverAtOneTickIsPairedInOnePass)
{
    // 20,000 strikes of one note at tick 0 in running status: each ends where the next begins. Linking by
    // inserting into the list would take time growing with the square of the strikes.
    Bytes events = hexBytes("00 90 3C 64");
    // Starts at 1 because the first strike, the one with the status byte, is already in place. The
    // others are a delta of 0 and two data bytes.
    for (int i = 1; i < 20000; ++i)
        events.insert(events.end(), { 0x00, 0x3C, 0x64 });
    const auto tracks = readBytes(fileWithChunks(1, { trackChunk(events) }));
    ASSERT_TRUE(tracks.has_value());
    const auto& track = (*tracks)[0];
    // 20,000 note-ons and 19,999 added note-offs, one before each strike but the first, make
    // 39,999 events. Strikes therefore stand at the even indices, each with its note-off right
    // after it.
    ASSERT_EQ(track.getNumEvents(), 2 * 20000 - 1);
    for (int i = 0; i + 1 < track.getNumEvents(); i += 2)
    {
        ASSERT_TRUE(track.getEventPointer(i)->message.isNoteOn()) << i;
        ASSERT_EQ(track.getEventPointer(i)->noteOffObject, track.getEventPointer(i + 1)) << i;
    }
    // Nothing follows the last strike, so it stays without a note-off; the reader does not make
    // one up at the end of the track.
    EXPECT_EQ(track.getEventPointer(track.getNumEvents() - 1)->noteOffObject, nullptr);
}

TEST(MachineMidiFileReader, OnlyTheFirstMaxFileSizeBytesAreReadAndTheCutIsTold)
{
    // One track of 124-byte events that runs past the cap: the reader stops at the cap, in the middle of a
    // system-exclusive message, which then has no F7.
    Bytes event{ 0x01, 0xF0 };
    // One delta byte, F0, 121 data bytes and F7 make 124 in all.
    event.resize(123, 0x01);
    event.push_back(0xF7);
    Bytes events;
    const std::size_t total = MachineMidiFile::maxFileSize + 4096;
    while (events.size() < total)
        events.insert(events.end(), event.begin(), event.end());
    const auto file = fileWithChunks(1, { trackChunk(events) });
    ASSERT_GT(file.size(), MachineMidiFile::maxFileSize);
    // Starts as the opposite of what is expected, so the check at the end passes only if read
    // really sets it.
    bool whole = true;
    const auto tracks = MachineMidiFile::read(file.data(), file.size(), &whole);
    ASSERT_TRUE(tracks.has_value());
    // 22 bytes go to the file header and the chunk header. The integer division drops the message
    // the cap cuts through, which must not appear as an event, and no end of track is reached that
    // could add one.
    const int expected = static_cast<int>((MachineMidiFile::maxFileSize - 22) / event.size());
    EXPECT_EQ((*tracks)[0].getNumEvents(), expected);
    EXPECT_FALSE(whole);
}

TEST(MachineMidiFileReader, WhatADamagedFileLeavesUnreadIsTold)
{
    const auto note = hexBytes("00 90 3C 64");
    const auto end = hexBytes("00 FF 2F 00");
    Bytes track = note;
    track.insert(track.end(), end.begin(), end.end());
    // Each chunk is 8 header bytes and 8 event bytes. Taking 16 bytes off the end therefore
    // removes exactly the third track and leaves the header's count of 3 as the one sign of the
    // loss.
    const auto written = fileWithChunks(3, { trackChunk(track), trackChunk(track), trackChunk(track) });
    // The flag tells of bytes or tracks that are missing, not of a limit: 65 complete tracks count
    // as whole although the reader keeps 64 of them.
    const std::pair<const char*, std::pair<Bytes, bool>> cases[] = {
        { "as written", { written, true } },
        { "its last bytes gone", { Bytes(written.begin(), written.end() - 3), false } },
        { "its last track gone", { Bytes(written.begin(), written.end() - 16), false } },
        { "a chunk longer than the file", { fileWithChunks(1, { trackChunk(track, 1000) }), false } },
        { "an event cut inside its chunk",
          { fileWithChunks(1, { trackChunk(hexBytes("00 90 3C 64 00 F0 01 02")) }), false } },
        { "more tracks than a machine has loops",
          { fileWithChunks(65, std::vector<Bytes>(65, trackChunk(track))), true } },
    };
    for (const auto& [label, c] : cases)
    {
        SCOPED_TRACE(label);
        // Set to the wrong answer first, so a read that left the flag alone would fail in every
        // row.
        bool whole = !c.second;
        ASSERT_TRUE(MachineMidiFile::read(c.first.data(), c.first.size(), &whole).has_value());
        EXPECT_EQ(whole, c.second);
    }
}

TEST(MachineMidiFileReader, SixtyFourLoopsOfFiveThousandNotesAreReadBackWhole)
{
    // Sized once, before addresses are taken; a vector that grew later would move its elements and
    // leave the pointers dangling.
    std::vector<MidiMessageSequence> lists(64);
    std::vector<const MidiMessageSequence*> pointers;
    for (auto& list : lists)
    {
        // A note lasts 5 of its 7 ticks, so none overlap and the reader has no note-offs to add.
        for (int n = 0; n < 5000; ++n)
            list.addNotePair(at(MidiMessage::noteOn(1, 36 + n % 48, std::uint8_t(100)), n * 7.0),
                             at(MidiMessage::noteOff(1, 36 + n % 48), n * 7.0 + 5.0));
        pointers.push_back(&list);
    }
    const auto file = MachineMidiFile::write(pointers);
    // Note-on and note-off alternate, so running status saves nothing and each of the 640,000
    // events takes 4 bytes. With 12 more bytes for each track and 14 for the header that is
    // 2,560,782, above the 2,097,152 compared with here.
    ASSERT_GT(file.getSize(), std::size_t(2) << 20) << "larger than the reader once read";
    ASSERT_LE(file.getSize(), MachineMidiFile::maxFileSize);

    bool whole = false;
    const auto tracks = MachineMidiFile::read(file.getData(), file.getSize(), &whole);
    ASSERT_TRUE(tracks.has_value());
    EXPECT_TRUE(whole);
    ASSERT_EQ(tracks->size(), 64u);
    int events = 0;
    for (const auto& track : *tracks)
        events += track.getNumEvents() - 1; // less the end of the track
    EXPECT_EQ(events, 64 * 10000);
}

TEST(MachineMidiFileReader, WhatIsWrittenIsReadBack)
{
    std::vector<MidiMessageSequence> lists(3);
    lists[0].addNotePair(at(MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0),
                         at(MidiMessage::noteOff(1, 60), 240));
    lists[0].addEvent(at(MidiMessage::pitchWheel(2, 9000), 120));
    lists[2].addEvent(at(MidiMessage::controllerEvent(5, 74, 33), 0));
    const auto file = fileOf({ &lists[0], &lists[1], &lists[2] });
    const auto tracks = readBytes(file);
    ASSERT_TRUE(tracks.has_value());
    ASSERT_EQ(tracks->size(), 3u);
    // 9000 is 70 * 128 + 40 and goes out low part first, as 28 46. The empty second list keeps its
    // place as a track of its own, which holds just the end of track.
    EXPECT_EQ(eventsOf((*tracks)[0]),
              (std::vector<std::string>{ "0: 90 3C 64", "120: E1 28 46", "240: 80 3C 00", "240: FF 2F 00" }));
    EXPECT_EQ(eventsOf((*tracks)[1]), (std::vector<std::string>{ "0: FF 2F 00" }));
    EXPECT_EQ(eventsOf((*tracks)[2]), (std::vector<std::string>{ "0: B4 4A 21", "0: FF 2F 00" }));
}

//==============================================================================
// Files

juce::File sourceFolder()
{
    // The environment variable wins if it is set. Otherwise the root is taken from this source's
    // path, three steps up: out of the file name, out of engine and out of tests.
    const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
    return fromTestRun != nullptr
               ? juce::File(fromTestRun)
               : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
}

TEST(MachineMidiFiles, AReaderOfItsOwnInPythonReadsTheWrittenFile)
{
    const auto script = sourceFolder().getChildFile("tests/tools/midi/read_machine_midi.py");
    ASSERT_TRUE(script.existsAsFile()) << script.getFullPathName();

    std::vector<MidiMessageSequence> lists(3);
    lists[0].addNotePair(at(MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0),
                         at(MidiMessage::noteOff(1, 60), 480));
    lists[0].addNotePair(at(MidiMessage::noteOn(1, 64, std::uint8_t(90)), 0),
                         at(MidiMessage::noteOff(1, 64), 480));
    // A time between two ticks: 960.4 has to be written as tick 960, and the expected text below
    // rounds it the same way.
    lists[0].addEvent(at(MidiMessage::extendedNoteOn(2, 67, 0.5f, { 0xFFFFFFFFu, 1, 2, 3 }), 960.4));
    lists[0].addEvent(at(MidiMessage::noteOff(2, 67), 1440));
    lists[2].addEvent(at(MidiMessage::extendedControllerEvent(3, 7, 0x80FF80FFu), 0));
    lists[2].addEvent(at(MidiMessage::controllerEvent(3, 8, 1), 0));
    // Shares its status with the controller before it, so it is written in running status, and its
    // delta of 100000 takes three bytes, 86 8D 20. The script has to handle both.
    lists[2].addEvent(at(MidiMessage::controllerEvent(3, 9, 2), 100000));

    juce::TemporaryFile temporary(".mid");
    const auto written = MachineMidiFile::write({ &lists[0], &lists[1], &lists[2] });
    ASSERT_TRUE(MachineMidiFile::writeFile(temporary.getFile(), written));

    // The text the script must print: a line with the track count, then for each track its number
    // and one line per event with tick and bytes. The end of track is not listed, so the empty
    // second track shows just its heading.
    std::string expected = "tracks 3\n";
    for (size_t t = 0; t < lists.size(); ++t)
    {
        expected += "track " + std::to_string(t) + "\n";
        for (const auto& e : lists[t])
            expected += std::to_string(juce::roundToInt(e->message.getTimeStamp())) + " " +
                        juce::String(hex(e->message)).removeCharacters(" ").toStdString() + "\n";
    }

    juce::ChildProcess python;
    if (!python.start(
            juce::StringArray{ "python3", script.getFullPathName(), temporary.getFile().getFullPathName() }))
        GTEST_SKIP() << "python3 could not be started";
    const auto output = python.readAllProcessOutput();
    EXPECT_EQ(python.getExitCode(), 0u) << output;
    // Carriage returns are dropped, so the kind of line ending does not matter.
    EXPECT_EQ(output.replace("\r", "").toStdString(), expected);
}

TEST(MachineMidiFiles, AFileIsReplacedOnlyByAWholeNewOne)
{
    const auto folder = juce::File::createTempFile("machine-midi");
    // Neither the temporary folder nor "deeper" exists yet, since createTempFile just picks an
    // unused name. writeFile has to create both.
    const auto file = folder.getChildFile("deeper/loops.mid");
    MidiMessageSequence one;
    one.addEvent(raw("90 3C 64", 0));
    ASSERT_TRUE(MachineMidiFile::writeFile(file, MachineMidiFile::write({ &one })));
    EXPECT_TRUE(MachineMidiFile::readFile(file).has_value());
    ASSERT_TRUE(MachineMidiFile::writeFile(file, MachineMidiFile::write({ &one, &one })));
    EXPECT_EQ(MachineMidiFile::readFile(file)->size(), 2u);
    // Two writes must leave one file in the folder, so nothing used on the way to replacing it may
    // stay behind.
    EXPECT_EQ(folder.getChildFile("deeper").getNumberOfChildFiles(juce::File::findFiles), 1);
    EXPECT_FALSE(MachineMidiFile::readFile(folder.getChildFile("missing.mid")).has_value());
    folder.deleteRecursively();
}

TEST(MachineMidiFiles, AFileLargerThanTheReaderReadsIsNeverWritten)
{
    const auto folder = juce::File::createTempFile("machine-midi");
    const auto file = folder.getChildFile("loops.mid");
    MidiMessageSequence one;
    one.addEvent(raw("90 3C 64", 0));
    ASSERT_TRUE(MachineMidiFile::writeFile(file, MachineMidiFile::write({ &one })));
    // One byte above the largest size the reader takes, filled with zeros.
    juce::MemoryBlock huge(MachineMidiFile::maxFileSize + 1, true);
    EXPECT_FALSE(MachineMidiFile::writeFile(file, huge));
    EXPECT_EQ(MachineMidiFile::readFile(file)->size(), 1u) << "the old file stays";
    folder.deleteRecursively();
}

TEST(MachineMidiFiles, APipeOrAnEndlessDeviceIsNoFileToRead)
{
    const auto folder = juce::File::createTempFile("machine-midi");
    ASSERT_TRUE(folder.createDirectory());
    const auto pipe = folder.getChildFile("pipe.mid");
    const auto zero = folder.getChildFile("zero.mid");
    // Nobody opens the pipe for writing, so a reader that simply opened it would block, and the
    // test would hang instead of failing. Reading the linked device would never come to an end.
    // Both must be turned down before any reading starts.
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", zero.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE(MachineMidiFile::readFile(pipe).has_value());
    EXPECT_FALSE(MachineMidiFile::readFile(zero).has_value());
    folder.deleteRecursively();
}

TEST(MachineMidiFiles, TheCorpusOfBadFilesIsReadWithoutACrash)
{
    const auto corpus = sourceFolder().getChildFile("tests/fuzz/midifiles");
    ASSERT_TRUE(corpus.isDirectory()) << corpus.getFullPathName();
    int seen = 0;
    for (const auto& file : corpus.findChildFiles(juce::File::findFiles, false, "*.mid"))
    {
        SCOPED_TRACE(file.getFileName());
        const auto tracks = MachineMidiFile::readFile(file);
        // "bad-" files are refused; the others are read to where their damage begins.
        EXPECT_EQ(!tracks.has_value(), file.getFileName().startsWith("bad-"));
        // An accepted file may still have no tracks, and then there is nothing to write again.
        if (tracks && !tracks->empty())
        {
            EXPECT_LE(tracks->size(), 64u);
            // Whatever was read writes out again as a valid file.
            std::vector<const MidiMessageSequence*> lists;
            // By reference, since the addresses are kept: a copy would be gone after its turn of
            // the loop.
            for (const auto& t : *tracks)
                lists.push_back(&t);
            EXPECT_TRUE(MachineMidiFile::read(MachineMidiFile::write(lists)).has_value());
        }
        ++seen;
    }
    // A search that finds nothing would pass the loop without checking anything, so a minimum
    // number of files is required.
    EXPECT_GE(seen, 8);
}

} // namespace
} // namespace orvane
