#pragma once

#include "engine/MidiMessage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace orvane
{

/** One MIDI message read where its bytes lie (a MidiBuffer, a queue, a caller's array), with the queries
    of MidiMessage, extended notes and controllers included. Nothing is copied: code on the audio thread
    reads extended messages (12 and 25 bytes, longer than a MidiMessage keeps inline) without building a
    MidiMessage, which would take their bytes from the heap.

    The bytes must outlive the view. Bytes beyond the given size read as 0. */
class MidiBytes
{
public:
    MidiBytes(const std::uint8_t* data, int numBytes) noexcept : bytes(data), size(numBytes) {}
    explicit MidiBytes(const juce::MidiMessageMetadata& metadata) noexcept
        : bytes(metadata.data), size(metadata.numBytes)
    {
    }
    explicit MidiBytes(const juce::MidiMessage& message) noexcept
        : bytes(message.getRawData()), size(message.getRawDataSize())
    {
    }

    const std::uint8_t* data() const noexcept { return bytes; }
    int numBytes() const noexcept { return size; }
    std::uint8_t byteAt(int index) const noexcept { return index >= 0 && index < size ? bytes[index] : 0; }
    /** The status byte's upper four bits. */
    int statusKind() const noexcept { return byteAt(0) & 0xF0; }

    bool isExtendedNoteOn() const noexcept { return hasKindByte(MidiMessage::extendedNoteKind); }
    bool isExtendedController() const noexcept { return hasKindByte(MidiMessage::extendedControllerKind); }
    bool isExtended() const noexcept { return isExtendedNoteOn() || isExtendedController(); }

    /** Byte 4 of an extended message, 1-16 for a channel message, 0 otherwise. */
    int getChannel() const noexcept;
    bool isNoteOn(bool returnTrueForVelocity0 = false) const noexcept;
    bool isNoteOff(bool returnTrueForNoteOnVelocity0 = true) const noexcept;
    bool isNoteOnOrOff() const noexcept;
    int getNoteNumber() const noexcept { return byteAt(1); }
    /** A plain or extended controller. */
    bool isController() const noexcept { return isExtendedController() || isPlainController(); }
    bool isPlainController() const noexcept { return statusKind() == 0xB0; }
    bool isControllerOfType(int number) const noexcept { return isController() && byteAt(1) == number; }
    int getControllerNumber() const noexcept { return byteAt(1); }
    int getControllerValue() const noexcept { return byteAt(2); }
    /** Byte 2 of a plain or extended note message, 0 for others. */
    int getVelocity() const noexcept { return isNoteOnOrOff() || isExtendedNoteOn() ? byteAt(2) : 0; }
    float getFloatVelocity() const noexcept { return float(getVelocity()) * (1.0f / 127.0f); }
    bool isAllNotesOff() const noexcept { return isPlainController() && byteAt(1) == 123; }
    bool isAllSoundOff() const noexcept { return isPlainController() && byteAt(1) == 120; }
    bool isPitchWheel() const noexcept { return statusKind() == 0xE0; }
    int getPitchWheelValue() const noexcept { return byteAt(1) | (byteAt(2) << 7); }
    bool isProgramChange() const noexcept { return statusKind() == 0xC0; }

    /** Only meaningful for an extended controller; any other message gives an all-zero record. */
    ExtendedControllerData getExtendedControllerData() const noexcept;
    /** Only meaningful for an extended note-on; any other message gives an all-zero record. */
    ExtendedNoteData getExtendedNoteData() const noexcept;

    /** Writes an extended controller's bytes: the four value bytes least significant first. */
    static void writeExtendedController(std::uint8_t (&out)[MidiMessage::extendedControllerSize], int channel,
                                        int controllerNumber, int extraByte,
                                        const std::uint8_t (&valueBytes)[4]) noexcept;
    /** Writes an extended note-on's bytes; the velocity byte is velocity x 127 truncated toward zero. */
    static void writeExtendedNoteOn(std::uint8_t (&out)[MidiMessage::extendedNoteSize], int channel,
                                    int noteNumber, float velocity,
                                    const std::uint32_t (&values)[4]) noexcept;

private:
    bool hasKindByte(std::uint8_t kind) const noexcept
    {
        return size >= 5 && bytes[0] == 0xF0 && bytes[3] == kind;
    }

    const std::uint8_t* bytes;
    int size;
};

} // namespace orvane
