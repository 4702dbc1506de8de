/*
 * Checks how MIDI messages are packed and read back, above all two extended forms that carry
 * 32-bit values inside a system-exclusive message. Data bytes there have only seven usable bits,
 * so the top bit of a value byte travels separately in a flags byte. The parameterised tests build
 * a message, inspect its raw bytes and compare the unpacked data with the input. The rest pin down
 * single rules, such as velocity rounding, where the channel is stored and how short input is
 * read.
 */
#include "engine/MidiMessage.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane
{
namespace
{

std::vector<std::uint8_t> bytesOf(const MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

struct NoteCase
{
    int channel;
    int note;
    float velocity;
    std::array<std::uint32_t, 4> values;
};

class ExtendedNoteRoundTrip : public ::testing::TestWithParam<NoteCase>
{
};

TEST_P(ExtendedNoteRoundTrip, ValuesChannelAndNoteSurvivePacking)
{
    const auto& c = GetParam();
    const auto m = MidiMessage::extendedNoteOn(c.channel, c.note, c.velocity, c.values);

    ASSERT_EQ(m.getRawDataSize(), MidiMessage::extendedNoteSize);
    EXPECT_TRUE(m.isExtendedNoteOn());
    EXPECT_FALSE(m.isExtendedController());
    EXPECT_TRUE(m.isSysEx());

    // Every body byte must be a valid system-exclusive data byte, or MIDI files and buffers would break it.
    const auto bytes = bytesOf(m);
    // The loop leaves out the first and last byte, because the 0xF0 and 0xF7 that frame the
    // message have the top bit set themselves.
    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        EXPECT_LT(bytes[i], 0x80) << "byte " << i;
    EXPECT_EQ(bytes.back(), 0xF7);

    const auto data = m.getExtendedNoteData();
    EXPECT_EQ(data.noteNumber, c.note);
    EXPECT_EQ(data.channel, c.channel);
    EXPECT_EQ(data.kind, MidiMessage::extendedNoteKind);
    // The scaled velocity is cut, not rounded: 0.5 * 127 = 63.5 is stored as 63.
    EXPECT_EQ(data.velocity, static_cast<int>(c.velocity * 127.0f));
    EXPECT_EQ(data.values, c.values);

    EXPECT_EQ(m.getChannel(), c.channel);
    EXPECT_EQ(m.getNoteNumber(), c.note);
    EXPECT_TRUE(m.isNoteOnOrOff());

    // A message rebuilt from its bytes is again the same extended message.
    const MidiMessage rebuilt(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(rebuilt.getExtendedNoteData().values, c.values);
}

// The patterns aim at the top bits: all set, none set, and in the third case a single one in byte
// 0, 1, 2 and 3 in turn, so a flag restored to the wrong byte changes a value.
INSTANTIATE_TEST_SUITE_P(
    Values, ExtendedNoteRoundTrip,
    ::testing::Values(NoteCase{ 1, 60, 1.0f, { 0, 0, 0x3F800000u, 0 } }, // the piano roll's new note
                      NoteCase{ 16, 127, 0.5f, { 0xFFFFFFFFu, 0x80808080u, 0x7F7F7F7Fu, 0x01020304u } },
                      NoteCase{ 7, 0, 0.0f, { 0x80u, 0x8000u, 0x800000u, 0x80000000u } },
                      NoteCase{ 3, 64, 0.999f, { 0xDEADBEEFu, 0xCAFEBABEu, 0, 0xFF } }));

// A plain note-on with velocity 0 may be read as a note-off. The extended form has no such rule,
// so both argument values must give the same answer.
TEST(ExtendedNote, VelocityZeroIsStillANoteOnAndNeverANoteOff)
{
    const auto m = MidiMessage::extendedNoteOn(2, 60, 0.0f, {});
    EXPECT_EQ(m.getVelocity(), 0);
    EXPECT_TRUE(m.isNoteOn(false));
    EXPECT_TRUE(m.isNoteOn(true));
    EXPECT_FALSE(m.isNoteOff(true));
    EXPECT_FALSE(m.isNoteOff(false));
}

TEST(ExtendedNote, VelocityByteTruncatesWhenMadeAndRoundsWhenSet)
{
    auto m = MidiMessage::extendedNoteOn(1, 60, 0.999f, {});
    EXPECT_EQ(m.getVelocity(), 126); // 126.87 truncated
    // Here 0.999 * 127 = 126.87 rounds up, so setting the velocity a message was made with can
    // change its byte. Further down, 2.0 would scale to 254 and is limited to 127.
    m.setVelocity(0.999f);
    EXPECT_EQ(m.getVelocity(), 127);
    EXPECT_FLOAT_EQ(m.getFloatVelocity(), 1.0f);
    m.setVelocity(2.0f);
    EXPECT_EQ(m.getVelocity(), 127);
}

TEST(ExtendedNote, SetNoteNumberMasksToSevenBits)
{
    auto m = MidiMessage::extendedNoteOn(1, 60, 1.0f, {});
    // Out-of-range notes wrap instead of stopping at 127: 200 - 128 = 72.
    m.setNoteNumber(200);
    EXPECT_EQ(m.getNoteNumber(), 200 & 0x7F);
}

struct ControllerCase
{
    int channel;
    int controller;
    std::uint32_t value;
};

class ExtendedControllerRoundTrip : public ::testing::TestWithParam<ControllerCase>
{
};

TEST_P(ExtendedControllerRoundTrip, ValueSurvivesPacking)
{
    const auto& c = GetParam();
    const auto m = MidiMessage::extendedControllerEvent(c.channel, c.controller, c.value);

    ASSERT_EQ(m.getRawDataSize(), MidiMessage::extendedControllerSize);
    EXPECT_TRUE(m.isExtendedController());
    EXPECT_TRUE(m.isController());
    EXPECT_TRUE(m.isControllerOfType(c.controller));
    EXPECT_FALSE(m.isControllerOfType(c.controller + 1));
    EXPECT_EQ(m.getControllerNumber(), c.controller);
    EXPECT_EQ(m.getControllerValue(), 0); // the value travels only in the packed bytes
    EXPECT_EQ(m.getChannel(), c.channel);

    const auto bytes = bytesOf(m);
    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        EXPECT_LT(bytes[i], 0x80) << "byte " << i;

    const auto data = m.getExtendedControllerData();
    EXPECT_EQ(data.value, c.value);
    EXPECT_EQ(data.channel, c.channel);
    EXPECT_EQ(data.controllerNumber, c.controller);
    EXPECT_EQ(data.kind, MidiMessage::extendedControllerKind);
    EXPECT_EQ(data.extra, 0);
}

// 0x807F80FF mixes bytes with and without the top bit, and 0xFFF fills the lowest byte and half of
// the next, so swapped bytes would show.
INSTANTIATE_TEST_SUITE_P(Values, ExtendedControllerRoundTrip,
                         ::testing::Values(ControllerCase{ 1, 0, 0 }, ControllerCase{ 1, 40, 0x80 },
                                           ControllerCase{ 16, 127, 0xFFFFFFFFu },
                                           ControllerCase{ 9, 64, 0x807F80FFu },
                                           ControllerCase{ 2, 10, 0x00000FFFu }));

TEST(ExtendedController, FlagsByteCarriesBitSevenOfEachValueByte)
{
    const auto m = MidiMessage::extendedControllerEvent(1, 5, 0x80);
    const auto bytes = bytesOf(m);
    // The value 0x80 is just bit 7 of its lowest byte. That byte is stored as 0x00 at index 7, and
    // bit 0 of the flags at index 6 stands for the missing bit. Index 1 holds the controller, 4
    // the channel and 5 the extra byte.
    const std::vector<std::uint8_t> expected{ 0xF0, 5, 0x00, 0x32, 1, 0, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF7 };
    EXPECT_EQ(bytes, expected);

    // Value bytes are passed lowest first, so 1, 2, 3, 4 read back as 0x04030201.
    const auto extra = MidiMessage::extendedController(3, 9, 77, { 0x01, 0x02, 0x03, 0x04 });
    EXPECT_EQ(bytesOf(extra)[5], 77);
    EXPECT_EQ(bytesOf(extra)[6], 0); // no byte with bit 7: flags 0
    EXPECT_EQ(extra.getExtendedControllerData().value, 0x04030201u);
}

TEST(ExtendedForms, ChannelIsByteFourAsStoredWhilePlainMessagesUseTheStatusNibble)
{
    auto extended = MidiMessage::extendedControllerEvent(2, 7, 1);
    extended.setChannel(5);
    EXPECT_EQ(bytesOf(extended)[4], 5);
    EXPECT_EQ(extended.getChannel(), 5);

    auto plain = MidiMessage::controllerEvent(2, 7, 1);
    plain.setChannel(5);
    // The status nibble counts channels from 0, so channel 5 turns 0xB0 into 0xB4, while the
    // extended form stores the 5 itself.
    EXPECT_EQ(bytesOf(plain)[0], 0xB4);
    EXPECT_EQ(plain.getChannel(), 5);
}

TEST(ExtendedForms, ShortSysExIsNeverExtendedAndUnpacksToZero)
{
    // Byte 3 matches the extended note further down, but the message ends before the channel byte
    // at index 4, so it must not pass as one.
    const std::uint8_t fourBytes[] = { 0xF0, 1, 2, 0x2A };
    const MidiMessage shortMessage(fourBytes, 4);
    EXPECT_FALSE(shortMessage.isExtendedNoteOn());
    EXPECT_FALSE(shortMessage.isNoteOn());
    EXPECT_EQ(shortMessage.getExtendedNoteData().values, (std::array<std::uint32_t, 4>{}));

    // A malformed extended note from outside: too short for its values. Unpacking reads only what is there.
    const std::uint8_t truncated[] = { 0xF0, 60, 100, 0x2A, 1, 0x01, 0x05, 0xF7 };
    const MidiMessage partial(truncated, static_cast<int>(sizeof(truncated)));
    ASSERT_TRUE(partial.isExtendedNoteOn());
    // The flags byte 0x01 gives bit 7 back to the value byte 0x05, which makes 0x85. The closing
    // 0xF7 is not taken for a value byte, so the upper bytes stay 0.
    EXPECT_EQ(partial.getExtendedNoteData().values[0], 0x85u);
}

TEST(PlainMessages, FloatVelocityOfANoteOnIsTruncated)
{
    EXPECT_EQ(MidiMessage::noteOn(1, 60, 0.999f).getVelocity(), 126);
    EXPECT_EQ(MidiMessage::noteOn(1, 60, 1.0f).getVelocity(), 127);
    EXPECT_EQ(MidiMessage::noteOn(1, 60, 0.5f).getVelocity(), 63);
}

TEST(PostingProcessor, CopiesKeepItAndCreatorsLeaveItNull)
{
    // The address is made up; the test only compares it and never follows it.
    auto* fakeProcessor = reinterpret_cast<MachineAudioProcessor*>(0x1234);
    auto m = MidiMessage::noteOn(1, 60, std::uint8_t(100));
    EXPECT_EQ(m.getPostingProcessor(), nullptr);
    m.setPostingProcessor(fakeProcessor);

    const MidiMessage copy(m);
    EXPECT_EQ(copy.getPostingProcessor(), fakeProcessor);

    // The cast selects construction from the JUCE base type, which knows nothing of the processor,
    // so the pointer starts out null.
    const MidiMessage fromJuce(static_cast<const juce::MidiMessage&>(m));
    EXPECT_EQ(fromJuce.getPostingProcessor(), nullptr);
    EXPECT_EQ(MidiMessage::extendedNoteOn(1, 1, 1.0f, {}).getPostingProcessor(), nullptr);
}

TEST(PlainMessages, NoteFrequencyRatiosFollowEqualTemperament)
{
    EXPECT_DOUBLE_EQ(MidiMessage::getMidiNoteInHertz(81), 440.0);
    // Twelve semitones make an octave, which doubles the frequency; the tolerance allows for
    // floating-point rounding.
    EXPECT_NEAR(MidiMessage::getMidiNoteInHertz(93) / MidiMessage::getMidiNoteInHertz(81), 2.0, 1e-12);
}

} // namespace
} // namespace orvane
