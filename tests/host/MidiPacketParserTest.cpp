/*
 * Checks MidiPacketParser::parse in two ways: a table of hand-written packets with their exact
 * results, and random packets for which general rules must hold. In the table test, parseAll hands
 * a packet and a starting running status to the parser, copies the messages out of the callback
 * and keeps the returned status, and the test compares both with the row. The random test calls
 * the parser directly on its own buffers. Running status is the state that links one packet to the
 * next, so both tests pass it in and inspect what comes out.
 */
#include "host/MidiPacketParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

struct Parsed
{
    std::vector<Bytes> messages;
    std::uint8_t runningStatus = 0;
};

Parsed parseAll(const Bytes& packet, std::uint8_t running = MidiPacketParser::noStatus, double time = 12.5)
{
    Parsed result;
    result.runningStatus = MidiPacketParser::parse(
        packet.data(), static_cast<int>(packet.size()), running, time,
        [&](const MidiMessage& m)
        {
            EXPECT_DOUBLE_EQ(m.getTimeStamp(), time);
            // Copied here because the message reference belongs to the parser's call and need not
            // outlive the callback.
            result.messages.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
        });
    return result;
}

struct ParseCase
{
    const char* name;
    Bytes packet;
    // Status carried over from an earlier packet, 0 for none.
    std::uint8_t runningBefore;
    // In order of delivery, with the status byte written out even where the packet leaned on
    // running status.
    std::vector<Bytes> expected;
    std::uint8_t runningAfter;
};

// GoogleTest finds this through the namespace of ParseCase, so the two must stay together; it
// makes a failure show the row's name.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class PacketParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(PacketParse, YieldsTheExpectedMessagesAndRunningStatus)
{
    const auto& c = GetParam();
    const auto parsed = parseAll(c.packet, c.runningBefore);
    EXPECT_EQ(parsed.messages, c.expected);
    EXPECT_EQ(parsed.runningStatus, c.runningAfter);
}

// Order matters where a real-time byte interrupts a message: 90 3C F8 64 gives F8 first, then the
// whole note. A channel status outlasts its dropped message, so 90 3C alone yields nothing yet
// leaves 0x90, while SysEx and system common messages clear it. FF depends on what follows: alone
// or before a status byte it is a one-byte reset, but before a data byte it opens a meta event,
// where FF 51 03 takes three more bytes. Length bytes with the top bit set announce another, so 81
// 80 at the packet's end leaves the length unfinished.
const ParseCase parseCases[] = {
    { "NoteOnThenNoteOff",
      { 0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00 },
      0,
      { { 0x90, 0x3C, 0x64 }, { 0x80, 0x3C, 0x00 } },
      0x80 },
    { "TimingClockAlone", { 0xF8 }, 0, { { 0xF8 } }, 0 },
    { "RunningStatusWithinPacket",
      { 0x90, 0x3C, 0x64, 0x3E, 0x50 },
      0,
      { { 0x90, 0x3C, 0x64 }, { 0x90, 0x3E, 0x50 } },
      0x90 },
    { "RunningStatusFromEarlierPacket",
      { 0x07, 0x40, 0x0A, 0x20 },
      0xB3,
      { { 0xB3, 0x07, 0x40 }, { 0xB3, 0x0A, 0x20 } },
      0xB3 },
    { "OneDataByteKinds",
      { 0xC1, 0x05, 0x06, 0xD2, 0x7F },
      0,
      { { 0xC1, 0x05 }, { 0xC1, 0x06 }, { 0xD2, 0x7F } },
      0xD2 },
    { "SysExWithEnd",
      { 0xF0, 0x01, 0x02, 0xF7, 0x90, 0x3C, 0x64 },
      0,
      { { 0xF0, 0x01, 0x02, 0xF7 }, { 0x90, 0x3C, 0x64 } },
      0x90 },
    { "SysExEndedByStatus",
      { 0xF0, 0x01, 0x02, 0x90, 0x3C, 0x64 },
      0,
      { { 0xF0, 0x01, 0x02 }, { 0x90, 0x3C, 0x64 } },
      0x90 },
    { "SysExWithoutEndStopsAtPacketEnd",
      { 0xF0, 0x7D, 0x01, 0x02 },
      0x90,
      { { 0xF0, 0x7D, 0x01, 0x02 } },
      0 },
    { "SysExCancelsRunningStatus", { 0xF0, 0x01, 0xF7, 0x3C, 0x64 }, 0x90, { { 0xF0, 0x01, 0xF7 } }, 0 },
    { "RealTimeInsideChannelMessage",
      { 0x90, 0x3C, 0xF8, 0x64 },
      0,
      { { 0xF8 }, { 0x90, 0x3C, 0x64 } },
      0x90 },
    { "RealTimeInsideSysEx",
      { 0xF0, 0x01, 0xFA, 0x02, 0xF7 },
      0,
      { { 0xFA }, { 0xF0, 0x01, 0x02, 0xF7 } },
      0 },
    { "RealTimeKeepsRunningStatus",
      { 0x90, 0x3C, 0x64, 0xFE, 0x3E, 0x50 },
      0,
      { { 0x90, 0x3C, 0x64 }, { 0xFE }, { 0x90, 0x3E, 0x50 } },
      0x90 },
    { "DataByteWithoutStatusEndsPacket", { 0x3C, 0x64, 0x90, 0x3C, 0x64 }, 0, {}, 0 },
    { "DataByteWithoutStatusAfterMessage", { 0xF8, 0x3C, 0xF8 }, 0, { { 0xF8 } }, 0 },
    { "NoteCutShortByPacketEndIsDropped", { 0x90, 0x3C }, 0, {}, 0x90 },
    { "NoteCutShortByStatusIsDropped", { 0x90, 0x3C, 0x80, 0x3C, 0x00 }, 0, { { 0x80, 0x3C, 0x00 } }, 0x80 },
    { "SystemCommonCancelsRunningStatus", { 0xF3, 0x02, 0x10 }, 0x90, { { 0xF3, 0x02 } }, 0 },
    { "SongPosition", { 0xF2, 0x10, 0x20 }, 0, { { 0xF2, 0x10, 0x20 } }, 0 },
    { "TuneRequestAndStrayEnd", { 0xF6, 0xF7 }, 0, { { 0xF6 }, { 0xF7 } }, 0 },
    { "MetaEvent",
      { 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0xF8 },
      0,
      { { 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 }, { 0xF8 } },
      0 },
    { "MetaLengthPastPacketEndIsDropped", { 0xFF, 0x51, 0x7F, 0x07, 0xA1 }, 0, {}, 0 },
    { "MetaLengthRunsOffThePacket", { 0xFF, 0x01, 0x81, 0x80 }, 0, {}, 0 },
    { "MetaLengthTooLong", { 0xFF, 0x01, 0x81, 0x81, 0x81, 0x81, 0x01, 0x00 }, 0, {}, 0 },
    { "LoneResetByte", { 0xFF }, 0x90, { { 0xFF } }, 0x90 },
    { "ResetBeforeStatus", { 0xFF, 0x90, 0x3C, 0x64 }, 0, { { 0xFF }, { 0x90, 0x3C, 0x64 } }, 0x90 },
    { "EmptyPacket", {}, 0xB0, {}, 0xB0 },
};

// The row's name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, PacketParse, ::testing::ValuesIn(parseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random packets, including every status and malformed lengths: under the sanitizers any read outside the
// packet fails the run. Each packet sits in a buffer of exactly its size.
TEST(PacketParseFuzz, RandomPacketsStayInsideTheirBytes)
{
    // A fixed seed repeats the same packets on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> lengths(0, 40);
    std::uniform_int_distribution<int> bytes(0, 255);
    std::uniform_int_distribution<int> statuses(0x80, 0xEF);
    int messages = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const auto size = static_cast<size_t>(lengths(random));
        // A packet of size 0 still gets one byte of storage, though the parser is told its length
        // is 0.
        auto packet = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
        for (size_t i = 0; i < size; ++i)
            packet[i] = static_cast<std::uint8_t>(bytes(random));
        // Every third round starts without running status; the others start with a channel status,
        // 0x80 to 0xEF.
        const auto running = static_cast<std::uint8_t>(round % 3 == 0 ? 0 : statuses(random));
        const auto after =
            MidiPacketParser::parse(packet.get(), static_cast<int>(size), running, 0.0,
                                    [&](const MidiMessage& m)
                                    {
                                        ++messages;
                                        ASSERT_GT(m.getRawDataSize(), 0);
                                        // One more than the packet is possible because running
                                        // status supplies a byte: 07 40 after B3 becomes the three
                                        // bytes B3 07 40.
                                        ASSERT_LE(m.getRawDataSize(), static_cast<int>(size) + 1);
                                        EXPECT_GE(m.getRawData()[0], 0x80);
                                    });
        // System statuses, 0xF0 and up, must not be handed on as running status.
        EXPECT_TRUE(after == 0 || (after >= 0x80 && after < 0xF0));
    }
    // Without this, a parser that delivered nothing would pass, since the message checks sit
    // inside the callback.
    EXPECT_GT(messages, 0);
}

} // namespace
} // namespace orvane
