#pragma once

#include "engine/MidiMessage.h"

namespace orvane
{

/** The messages the engine posts to the interface, by kind, with their exact bytes. Panels dispatch on
    these; the sequencer view refreshes on a recorded event. */
struct EngineMessage
{
    /** FF 51 03 and the integer tempo in beats per minute (not microseconds) as 24 bits. */
    static MidiMessage tempo(float beatsPerMinute);

    /** F8: a sixteenth-note boundary passed, or the song position moved. */
    static MidiMessage clock() { return MidiMessage::midiClock(); }

    /** Machine control commands: 2 play, 1 stop, 10 a loop pass without a sequence change, 7 record exit. */
    static MidiMessage play() { return machineControl(2); }
    static MidiMessage stop() { return machineControl(1); }
    static MidiMessage loopPass() { return machineControl(10); }
    /** Command 7: the pad machine's recorder has let go of its writer, which its owner may now delete. */
    static MidiMessage recordExit() { return machineControl(7); }

    /** F2 with the index of the sequence now playing as a 14-bit song position. */
    static MidiMessage sequencePosition(int sequenceIndex)
    {
        return MidiMessage::songPositionPointer(sequenceIndex);
    }

    /** Controller 123 on channel 1. */
    static MidiMessage allNotesOff() { return MidiMessage::allNotesOff(1); }

    /** F0 4F 56 4E 45 F7 ("OVNE"): a note-on or note-off was recorded into a sequence. */
    static MidiMessage recordedEvent();
    static bool isRecordedEvent(const juce::MidiMessage& message);

    /** FF 20 01 00 (channel-prefix meta event, channel 1): new master levels are ready. */
    static MidiMessage meterReady() { return MidiMessage::midiChannelMetaEvent(1); }

    /** The same, stamped with the system clock's time in seconds. */
    static MidiMessage stamped(MidiMessage message);

private:
    static MidiMessage machineControl(int command);
};

} // namespace orvane
