#include "engine/MidiMessage.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

namespace
{
constexpr std::uint8_t sysExStart = 0xF0;
constexpr std::uint8_t sysExEnd = 0xF7;
constexpr int noteBodyStart = 5;
constexpr int controllerBodyStart = 6;

/** Cuts the bytes into runs of at most seven; each run becomes a flags byte (bit k = bit 7 of the run's
    k-th byte) followed by the run's bytes with bit 7 cleared. Returns the number of bytes written. */
int packSevenBit(const std::uint8_t* in, int count, std::uint8_t* out)
{
    int written = 0;
    for (int runStart = 0; runStart < count; runStart += 7)
    {
        const int runLength = std::min(7, count - runStart);
        std::uint8_t flags = 0;
        for (int k = 0; k < runLength; ++k)
            flags |= static_cast<std::uint8_t>(((in[runStart + k] >> 7) & 1) << k);
        out[written++] = flags;
        for (int k = 0; k < runLength; ++k)
            out[written++] = in[runStart + k] & 0x7F;
    }
    return written;
}

/** Reverses packSevenBit over `count` packed bytes, writing at most `capacity` bytes. */
void unpackSevenBit(const std::uint8_t* in, int count, std::uint8_t* out, int capacity)
{
    std::uint8_t flags = 0;
    int written = 0;
    for (int i = 0; i < count && written < capacity; ++i)
    {
        if (i % 8 == 0)
        {
            flags = in[i];
            continue;
        }
        out[written++] = static_cast<std::uint8_t>(in[i] | ((flags & 1) << 7));
        flags >>= 1;
    }
}

std::uint8_t truncatedVelocityByte(float velocity) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(velocity * 127.0f), 0, 127));
}
} // namespace

//==============================================================================
bool MidiMessage::hasKindByte(std::uint8_t kind) const noexcept
{
    return getRawDataSize() >= 5 && getRawData()[0] == sysExStart && getRawData()[3] == kind;
}

bool MidiMessage::isExtendedNoteOn() const noexcept
{
    return hasKindByte(extendedNoteKind);
}

bool MidiMessage::isExtendedController() const noexcept
{
    return hasKindByte(extendedControllerKind);
}

MidiMessage MidiMessage::extendedNoteOn(int channel, int noteNumber, float velocity,
                                        const std::array<std::uint32_t, 4>& values)
{
    std::uint8_t raw[16];
    for (size_t v = 0; v < values.size(); ++v)
        for (size_t b = 0; b < 4; ++b)
            raw[v * 4 + b] = static_cast<std::uint8_t>(values[v] >> (8 * b));

    std::uint8_t bytes[extendedNoteSize];
    bytes[0] = sysExStart;
    bytes[1] = static_cast<std::uint8_t>(noteNumber);
    // Truncated, not rounded, and deliberately unclamped: callers pass velocities in 0..1.
    bytes[2] = static_cast<std::uint8_t>(static_cast<int>(velocity * 127.0f));
    bytes[3] = extendedNoteKind;
    bytes[4] = static_cast<std::uint8_t>(channel);
    const int packed = packSevenBit(raw, 16, bytes + noteBodyStart);
    bytes[noteBodyStart + packed] = sysExEnd;
    return MidiMessage(bytes, extendedNoteSize);
}

MidiMessage MidiMessage::extendedController(int channel, int controllerNumber, int extraByte,
                                            const std::array<std::uint8_t, 4>& valueBytes)
{
    std::uint8_t bytes[extendedControllerSize];
    bytes[0] = sysExStart;
    bytes[1] = static_cast<std::uint8_t>(controllerNumber);
    bytes[2] = 0;
    bytes[3] = extendedControllerKind;
    bytes[4] = static_cast<std::uint8_t>(channel);
    bytes[5] = static_cast<std::uint8_t>(extraByte);
    packSevenBit(valueBytes.data(), 4, bytes + controllerBodyStart);
    bytes[11] = sysExEnd;
    return MidiMessage(bytes, extendedControllerSize);
}

MidiMessage MidiMessage::extendedControllerEvent(int channel, int controllerNumber, std::uint32_t value)
{
    return extendedController(channel, controllerNumber, 0,
                              { static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value >> 16),
                                static_cast<std::uint8_t>(value >> 24) });
}

ExtendedNoteData MidiMessage::getExtendedNoteData() const noexcept
{
    ExtendedNoteData data;
    if (!isExtendedNoteOn())
        return data;

    const auto* bytes = getRawData();
    data.noteNumber = bytes[1];
    data.velocity = bytes[2];
    data.kind = bytes[3];
    data.channel = bytes[4];

    std::uint8_t raw[16] = {};
    unpackSevenBit(bytes + noteBodyStart, getRawDataSize() - 6, raw, 16);
    for (size_t v = 0; v < data.values.size(); ++v)
        for (size_t b = 0; b < 4; ++b)
            data.values[v] |= static_cast<std::uint32_t>(raw[v * 4 + b]) << (8 * b);
    return data;
}

ExtendedControllerData MidiMessage::getExtendedControllerData() const noexcept
{
    ExtendedControllerData data;
    if (!isExtendedController())
        return data;

    const auto* bytes = getRawData();
    data.controllerNumber = bytes[1];
    data.kind = bytes[3];
    data.channel = bytes[4];
    data.extra = byteAt(5);

    std::uint8_t raw[4] = {};
    unpackSevenBit(bytes + controllerBodyStart, getRawDataSize() - 7, raw, 4);
    for (int b = 0; b < 4; ++b)
        data.value |= static_cast<std::uint32_t>(raw[b]) << (8 * b);
    return data;
}

//==============================================================================
int MidiMessage::getChannel() const noexcept
{
    if (isExtendedNoteOn() || isExtendedController())
        return getRawData()[4];
    return juce::MidiMessage::getChannel();
}

void MidiMessage::setChannel(int newChannelNumber) noexcept
{
    if (isExtendedNoteOn() || isExtendedController())
        mutableData()[4] = static_cast<std::uint8_t>(newChannelNumber);
    else if (isValidChannel(newChannelNumber))
        juce::MidiMessage::setChannel(newChannelNumber);
}

bool MidiMessage::isNoteOn(bool returnTrueForVelocity0) const noexcept
{
    return isExtendedNoteOn() || juce::MidiMessage::isNoteOn(returnTrueForVelocity0);
}

bool MidiMessage::isNoteOnOrOff() const noexcept
{
    return isExtendedNoteOn() || juce::MidiMessage::isNoteOnOrOff();
}

int MidiMessage::getNoteNumber() const noexcept
{
    return byteAt(1);
}

void MidiMessage::setNoteNumber(int newNoteNumber) noexcept
{
    if (isExtendedNoteOn())
        mutableData()[1] = static_cast<std::uint8_t>(newNoteNumber & 0x7F);
    else
        juce::MidiMessage::setNoteNumber(newNoteNumber);
}

std::uint8_t MidiMessage::getVelocity() const noexcept
{
    return isExtendedNoteOn() ? getRawData()[2] : juce::MidiMessage::getVelocity();
}

float MidiMessage::getFloatVelocity() const noexcept
{
    return getVelocity() * (1.0f / 127.0f);
}

void MidiMessage::setVelocity(float newVelocity) noexcept
{
    if (isNoteOnOrOff())
        mutableData()[2] =
            static_cast<std::uint8_t>(std::clamp(juce::roundToInt(newVelocity * 127.0f), 0, 127));
}

bool MidiMessage::isController() const noexcept
{
    return isExtendedController() || juce::MidiMessage::isController();
}

bool MidiMessage::isControllerOfType(int controllerType) const noexcept
{
    return isController() && byteAt(1) == controllerType;
}

int MidiMessage::getControllerNumber() const noexcept
{
    return byteAt(1);
}

int MidiMessage::getControllerValue() const noexcept
{
    return byteAt(2);
}

//==============================================================================
MidiMessage MidiMessage::noteOn(int channel, int noteNumber, float velocity) noexcept
{
    return noteOn(channel, noteNumber, truncatedVelocityByte(velocity));
}

MidiMessage MidiMessage::noteOn(int channel, int noteNumber, std::uint8_t velocity) noexcept
{
    return juce::MidiMessage::noteOn(channel, noteNumber, velocity);
}

MidiMessage MidiMessage::noteOff(int channel, int noteNumber, float velocity) noexcept
{
    return noteOff(channel, noteNumber, truncatedVelocityByte(velocity));
}

MidiMessage MidiMessage::noteOff(int channel, int noteNumber, std::uint8_t velocity) noexcept
{
    return juce::MidiMessage::noteOff(channel, noteNumber, velocity);
}

MidiMessage MidiMessage::noteOff(int channel, int noteNumber) noexcept
{
    return juce::MidiMessage::noteOff(channel, noteNumber);
}

MidiMessage MidiMessage::controllerEvent(int channel, int controllerType, int value) noexcept
{
    return juce::MidiMessage::controllerEvent(channel, controllerType, value);
}

MidiMessage MidiMessage::programChange(int channel, int programNumber) noexcept
{
    return juce::MidiMessage::programChange(channel, programNumber);
}

MidiMessage MidiMessage::pitchWheel(int channel, int position) noexcept
{
    return juce::MidiMessage::pitchWheel(channel, position);
}

MidiMessage MidiMessage::allNotesOff(int channel) noexcept
{
    return juce::MidiMessage::allNotesOff(channel);
}

MidiMessage MidiMessage::songPositionPointer(int positionInMidiBeats) noexcept
{
    return juce::MidiMessage::songPositionPointer(positionInMidiBeats);
}

MidiMessage MidiMessage::midiClock() noexcept
{
    return juce::MidiMessage::midiClock();
}

MidiMessage MidiMessage::midiMachineControlCommand(MidiMachineControlCommand command)
{
    return juce::MidiMessage::midiMachineControlCommand(command);
}

MidiMessage MidiMessage::midiChannelMetaEvent(int channel) noexcept
{
    return juce::MidiMessage::midiChannelMetaEvent(channel);
}

MidiMessage MidiMessage::endOfTrack() noexcept
{
    return juce::MidiMessage::endOfTrack();
}

double MidiMessage::getMidiNoteInHertz(int noteNumber, double frequencyOfA) noexcept
{
    return frequencyOfA * std::pow(2.0, (noteNumber - 81) / 12.0);
}

} // namespace orvane
