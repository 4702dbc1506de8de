/*
 * Extends the JUCE MIDI message with the extended note-on and controller, so that callers can
 * treat both kinds alike. Queries and setters that depend on the type test for an extended message
 * first and otherwise fall back to the JUCE version, which sees only a system-exclusive message in
 * an extended one. The byte layout itself is left to MidiBytes, both for building and for
 * decoding, while the plain factories wrap those of JUCE.
 */
#include "engine/MidiMessage.h"

#include "engine/MidiBytes.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

namespace
{
// Cuts the fraction off and then limits to 0..127: 0.7 gives 88.9 and so 88, and 1.5 gives 190 and
// so 127. setVelocity rounds instead, so the same 0.7 becomes 89 there.
std::uint8_t truncatedVelocityByte(float velocity) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(velocity * 127.0f), 0, 127));
}
} // namespace

//==============================================================================
bool MidiMessage::isExtendedNoteOn() const noexcept
{
    return MidiBytes(*this).isExtendedNoteOn();
}

bool MidiMessage::isExtendedController() const noexcept
{
    return MidiBytes(*this).isExtendedController();
}

MidiMessage MidiMessage::extendedNoteOn(int channel, int noteNumber, float velocity,
                                        const std::array<std::uint32_t, 4>& values)
{
    std::uint8_t bytes[extendedNoteSize];
    // The velocity is passed on without the clamp that noteOn applies, so it must already be in
    // 0..1.
    MidiBytes::writeExtendedNoteOn(bytes, channel, noteNumber, velocity,
                                   { values[0], values[1], values[2], values[3] });
    return MidiMessage(bytes, extendedNoteSize);
}

MidiMessage MidiMessage::extendedController(int channel, int controllerNumber, int extraByte,
                                            const std::array<std::uint8_t, 4>& valueBytes)
{
    std::uint8_t bytes[extendedControllerSize];
    MidiBytes::writeExtendedController(bytes, channel, controllerNumber, extraByte,
                                       { valueBytes[0], valueBytes[1], valueBytes[2], valueBytes[3] });
    return MidiMessage(bytes, extendedControllerSize);
}

MidiMessage MidiMessage::extendedControllerEvent(int channel, int controllerNumber, std::uint32_t value)
{
    // Splits the value low byte first, the order getExtendedControllerData expects: 12345678 in
    // hex is stored as 78 56 34 12 and reads back the same.
    return extendedController(channel, controllerNumber, 0,
                              { static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value >> 16),
                                static_cast<std::uint8_t>(value >> 24) });
}

ExtendedNoteData MidiMessage::getExtendedNoteData() const noexcept
{
    return MidiBytes(*this).getExtendedNoteData();
}

ExtendedControllerData MidiMessage::getExtendedControllerData() const noexcept
{
    return MidiBytes(*this).getExtendedControllerData();
}

//==============================================================================
int MidiMessage::getChannel() const noexcept
{
    // The JUCE getter finds the channel in the status byte, and the F0 of an extended message
    // holds none, so byte 4 is read here.
    if (isExtendedNoteOn() || isExtendedController())
        return getRawData()[4];
    return juce::MidiMessage::getChannel();
}

void MidiMessage::setChannel(int newChannelNumber) noexcept
{
    // An extended message stores the number as given, cut to eight bits. A plain one changes only
    // when isValidChannel accepts the number, and otherwise keeps its old channel.
    if (isExtendedNoteOn() || isExtendedController())
        mutableData()[4] = static_cast<std::uint8_t>(newChannelNumber);
    else if (isValidChannel(newChannelNumber))
        juce::MidiMessage::setChannel(newChannelNumber);
}

bool MidiMessage::isNoteOn(bool returnTrueForVelocity0) const noexcept
{
    // An extended note-on is one at any velocity, whatever the argument says; this matches
    // MidiBytes::isNoteOn.
    return isExtendedNoteOn() || juce::MidiMessage::isNoteOn(returnTrueForVelocity0);
}

bool MidiMessage::isNoteOnOrOff() const noexcept
{
    return isExtendedNoteOn() || juce::MidiMessage::isNoteOnOrOff();
}

int MidiMessage::getNoteNumber() const noexcept
{
    // Byte 1 holds the note number in plain and extended notes alike. The type is not checked, so
    // the caller must know it has a note.
    return byteAt(1);
}

void MidiMessage::setNoteNumber(int newNoteNumber) noexcept
{
    // The JUCE setter does not take an extended message for a note and would leave it unchanged.
    // The number wraps rather than clamps: 130 becomes 2.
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
    // Calls this class's getVelocity, so extended notes are covered too; 127 gives full scale.
    return getVelocity() * (1.0f / 127.0f);
}

void MidiMessage::setVelocity(float newVelocity) noexcept
{
    // Both kinds of note keep the velocity in byte 2, so one write serves them; other messages are
    // left alone. A plain note-on set to 0 then reads as a note-off by default.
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
    // Uses this class's isController, so an extended controller with the same number matches as
    // well.
    return isController() && byteAt(1) == controllerType;
}

int MidiMessage::getControllerNumber() const noexcept
{
    return byteAt(1);
}

int MidiMessage::getControllerValue() const noexcept
{
    // For an extended controller byte 2 is written as 0; its value comes from
    // getExtendedControllerData.
    return byteAt(2);
}

//==============================================================================
MidiMessage MidiMessage::noteOn(int channel, int noteNumber, float velocity) noexcept
{
    // A velocity under 1/127 truncates to 0, and a plain note-on with velocity 0 counts as a
    // note-off: 0.005 gives 0.635 and so 0.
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
    // The position has 14 bits, low seven first: 8192, the centre, is sent as 0 and 64, which
    // MidiBytes::getPitchWheelValue joins again.
    return juce::MidiMessage::pitchWheel(channel, position);
}

MidiMessage MidiMessage::allNotesOff(int channel) noexcept
{
    return juce::MidiMessage::allNotesOff(channel);
}

MidiMessage MidiMessage::songPositionPointer(int positionInMidiBeats) noexcept
{
    // A MIDI beat is a sixteenth note, not a quarter: the second bar in 4/4 starts at 16.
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
    // Note 81 gives frequencyOfA itself, and twelve notes up or down double or halve it: with 440,
    // note 69 gives 220.
    return frequencyOfA * std::pow(2.0, (noteNumber - 81) / 12.0);
}

} // namespace orvane
