/*
 * Builds and recognises short MIDI messages that carry engine news as fixed bytes. One byte array
 * serves both the builder and the test for a recorded event, so the two cannot drift apart. The
 * time stamp is put on separately, on a finished message, and is no part of the bytes.
 */
#include "engine/EngineMessage.h"

#include "platform/Clock.h"

namespace orvane
{

namespace
{
constexpr std::uint8_t recordedEventBytes[] = { 0xF0, 0x4F, 0x56, 0x4E, 0x45, 0xF7 };
}

MidiMessage EngineMessage::tempo(float beatsPerMinute)
{
    // The fraction is dropped and a negative tempo becomes 0: 120.7 is sent as 120, in the bytes
    // 00 00 78.
    const auto value = static_cast<std::uint32_t>(juce::jmax(0, static_cast<int>(beatsPerMinute)));
    const std::uint8_t bytes[] = { 0xFF,
                                   0x51,
                                   0x03,
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value) };
    return MidiMessage(bytes, static_cast<int>(sizeof(bytes)));
}

MidiMessage EngineMessage::recordedEvent()
{
    return MidiMessage(recordedEventBytes, static_cast<int>(sizeof(recordedEventBytes)));
}

bool EngineMessage::isRecordedEvent(const juce::MidiMessage& message)
{
    // The size is compared first, so std::equal never runs past the end of a shorter message.
    return message.getRawDataSize() == static_cast<int>(sizeof(recordedEventBytes)) &&
           std::equal(recordedEventBytes, recordedEventBytes + sizeof(recordedEventBytes),
                      message.getRawData());
}

MidiMessage EngineMessage::stamped(MidiMessage message)
{
    message.setTimeStamp(platform::absoluteTime());
    return message;
}

MidiMessage EngineMessage::machineControl(int command)
{
    return MidiMessage::midiMachineControlCommand(
        static_cast<juce::MidiMessage::MidiMachineControlCommand>(command));
}

} // namespace orvane
