#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace orvane
{

class MachineAudioProcessor;

/** What an extended note-on carries: header bytes and four raw 32-bit words, whose meaning belongs to
    whoever writes and reads them (the piano roll writes floats). */
struct ExtendedNoteData
{
    std::uint8_t noteNumber = 0;
    std::uint8_t velocity = 0;
    std::uint8_t kind = 0;
    std::uint8_t channel = 0;
    std::array<std::uint32_t, 4> values{};
};

/** What an extended controller carries: a controller number, a channel, an extra byte and a 32-bit value. */
struct ExtendedControllerData
{
    std::uint8_t controllerNumber = 0;
    std::uint8_t reserved = 0;
    std::uint8_t kind = 0;
    std::uint8_t channel = 0;
    std::uint8_t extra = 0;
    std::uint32_t value = 0;
};

/** JUCE's MIDI message with what this system adds to it.

    - The processor that posted the message to the interface travels with it.
    - Extended notes and controllers: system-exclusive messages (kind byte 0x2A or 0x32 at byte 3) whose body
      is packed 7 bits at a time, so they pass unchanged through MIDI buffers, collectors and MIDI files.
      The note and controller predicates and accessors of this class treat them as notes and controllers.

    Use this class, not juce::MidiMessage, wherever a message may be extended: JUCE's own predicates do
    not know the extended forms. A message read out of a juce::MidiBuffer is converted by construction. */
class MidiMessage : public juce::MidiMessage
{
public:
    static constexpr std::uint8_t extendedNoteKind = 0x2A;
    static constexpr std::uint8_t extendedControllerKind = 0x32;
    static constexpr int extendedNoteSize = 25;
    static constexpr int extendedControllerSize = 12;

    using juce::MidiMessage::MidiMessage;

    MidiMessage() noexcept = default;

    /** Takes JUCE's message; no posting processor. */
    MidiMessage(const juce::MidiMessage& other) : juce::MidiMessage(other) {}
    MidiMessage(const juce::MidiMessage& other, double newTimeStamp) : juce::MidiMessage(other, newTimeStamp)
    {
    }

    /** Copies keep the posting processor. */
    MidiMessage(const MidiMessage&) = default;
    MidiMessage(MidiMessage&&) noexcept = default;
    MidiMessage& operator=(const MidiMessage&) = default;
    MidiMessage& operator=(MidiMessage&&) noexcept = default;

    /** Takes these bytes in place of its own, which must be as many; nothing is allocated. */
    void overwriteBytes(const std::uint8_t* data, int numBytes) noexcept
    {
        jassert(numBytes == getRawDataSize());
        std::copy(data, data + std::min(numBytes, getRawDataSize()), mutableData());
    }

    MachineAudioProcessor* getPostingProcessor() const noexcept { return postingProcessor; }
    void setPostingProcessor(MachineAudioProcessor* processor) noexcept { postingProcessor = processor; }

    /** Inter-app MIDI the device's real-time thread already played into the synthesizer, in the cycle it
        arrived in: whoever would post it to the engine again leaves it. Copies keep the mark. */
    bool wasPlayedInCycle() const noexcept { return playedInCycle; }
    void setPlayedInCycle(bool played) noexcept { playedInCycle = played; }

    //==============================================================================
    // Extended forms
    bool isExtendedNoteOn() const noexcept;
    bool isExtendedController() const noexcept;

    /** A 25-byte extended note-on; the velocity byte is velocity x 127 truncated toward zero. */
    static MidiMessage extendedNoteOn(int channel, int noteNumber, float velocity,
                                      const std::array<std::uint32_t, 4>& values);

    /** A 12-byte extended controller with the four value bytes given least significant first. */
    static MidiMessage extendedController(int channel, int controllerNumber, int extraByte,
                                          const std::array<std::uint8_t, 4>& valueBytes);

    /** An extended controller with extra byte 0 carrying a 32-bit value. */
    static MidiMessage extendedControllerEvent(int channel, int controllerNumber, std::uint32_t value);

    /** Only meaningful for an extended note-on; any other message gives an all-zero record. */
    ExtendedNoteData getExtendedNoteData() const noexcept;

    /** Only meaningful for an extended controller; any other message gives an all-zero record. */
    ExtendedControllerData getExtendedControllerData() const noexcept;

    //==============================================================================
    // Queries and setters that also know the extended forms. An extended message stores its channel
    // 1-16 in byte 4 as given; code that indexes tables by channel must range-check it.
    int getChannel() const noexcept;
    void setChannel(int newChannelNumber) noexcept;
    bool isNoteOn(bool returnTrueForVelocity0 = false) const noexcept;
    bool isNoteOnOrOff() const noexcept;
    int getNoteNumber() const noexcept;
    void setNoteNumber(int newNoteNumber) noexcept;
    std::uint8_t getVelocity() const noexcept;
    float getFloatVelocity() const noexcept;
    void setVelocity(float newVelocity) noexcept;
    bool isController() const noexcept;
    bool isControllerOfType(int controllerType) const noexcept;
    int getControllerNumber() const noexcept;
    int getControllerValue() const noexcept;

    //==============================================================================
    // Creators returning this class. A float velocity becomes velocity x 127 truncated (clamped to 0..127).
    static MidiMessage noteOn(int channel, int noteNumber, float velocity) noexcept;
    static MidiMessage noteOn(int channel, int noteNumber, std::uint8_t velocity) noexcept;
    static MidiMessage noteOff(int channel, int noteNumber, float velocity) noexcept;
    static MidiMessage noteOff(int channel, int noteNumber, std::uint8_t velocity) noexcept;
    static MidiMessage noteOff(int channel, int noteNumber) noexcept;
    static MidiMessage controllerEvent(int channel, int controllerType, int value) noexcept;
    static MidiMessage programChange(int channel, int programNumber) noexcept;
    static MidiMessage pitchWheel(int channel, int position) noexcept;
    static MidiMessage allNotesOff(int channel) noexcept;
    static MidiMessage songPositionPointer(int positionInMidiBeats) noexcept;
    static MidiMessage midiClock() noexcept;
    static MidiMessage midiMachineControlCommand(MidiMachineControlCommand command);
    static MidiMessage midiChannelMetaEvent(int channel) noexcept;
    static MidiMessage endOfTrack() noexcept;

    /** Frequency of A times 2^((note - 81) / 12): only ratios of two such values are ever used. */
    static double getMidiNoteInHertz(int noteNumber, double frequencyOfA = 440.0) noexcept;

private:
    // The bytes belong to this message alone (JUCE never shares them between copies), so writing them in
    // place is safe and spares the audio thread an allocation.
    std::uint8_t* mutableData() noexcept { return const_cast<std::uint8_t*>(getRawData()); }
    std::uint8_t byteAt(int index) const noexcept
    {
        return index < getRawDataSize() ? getRawData()[index] : 0;
    }
    MachineAudioProcessor* postingProcessor = nullptr;
    bool playedInCycle = false;
};

/** Key of a note or controller in the engine's lists: number | (channel << 8). */
constexpr std::int32_t makeKey(int number, int channel) noexcept
{
    return static_cast<std::int32_t>(number | (channel << 8));
}

/** True for MIDI channels 1-16: an extended message from outside may carry any byte as its channel. */
constexpr bool isValidChannel(int channel) noexcept
{
    return channel >= 1 && channel <= 16;
}

} // namespace orvane
