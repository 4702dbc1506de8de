/*
 * Plays one pattern for one key. start binds the pattern and the key, then playBlock turns each
 * block into a span of pattern ticks, finds the events in that span and passes them to send, which
 * edits a copy of the bytes and adds it to the output. send keeps the message as the pattern has
 * it, and addStopMessage later derives the closing note-off from that record through the same
 * applyPattern. The pattern is read through a bare pointer and an iterator into its events, so it
 * must stay alive and unchanged from start until the last call that needs it.
 */
#include "engine/ArpInstance.h"

#include "engine/ArpPattern.h"
#include "engine/BlockRange.h"
#include "engine/EngineConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvane
{

namespace
{
constexpr std::uint8_t noteOffStatus = 0x80;
constexpr std::uint8_t noteOnStatus = 0x90;
constexpr std::uint8_t aftertouchStatus = 0xA0;
constexpr std::uint8_t systemStatus = 0xF0;
constexpr std::uint8_t sysExStart = 0xF0;
constexpr std::uint8_t placeholderByte = 0xF4;
constexpr int maxVelocity = 127;
constexpr int maxNoteNumber = 127;

/** Song ticks per sample are bpm x this; samples per tick are this many / bpm. */
constexpr double ticksPerSamplePerBpm = 8.0 / engineSampleRate;
// This is 5512.5, so a tick lasts 45.9375 samples at 120 bpm. It is the inverse of the constant
// above when engineSampleRate is 44100 (44100 / 8 = 5512.5); the two must change together, or
// offsets and phase drift apart.
constexpr double samplesPerTickTimesBpm = 91.875 * 60.0;
/** A tick that falls a hair short of a whole sample through floating point still lands on that sample. */
constexpr double sampleRounding = 1.0e-6;

std::uint8_t statusOf(const std::uint8_t* data) noexcept
{
    return static_cast<std::uint8_t>(data[0] & 0xF0);
}

// Extended messages are system-exclusive: note in byte 1, velocity in byte 2, kind in byte 3,
// channel in byte 4. The size is tested first, so no byte beyond the message is read.
bool isExtendedKind(const std::uint8_t* data, int size, std::uint8_t kind) noexcept
{
    return size >= 5 && data[0] == sysExStart && data[3] == kind;
}

bool isExtendedNote(const std::uint8_t* data, int size) noexcept
{
    return isExtendedKind(data, size, MidiMessage::extendedNoteKind);
}

bool isShortNote(const std::uint8_t* data, int size) noexcept
{
    return size >= 3 && (statusOf(data) == noteOnStatus || statusOf(data) == noteOffStatus);
}

/** A note-on as MidiMessage::isNoteOn sees it: an extended note of any velocity counts. */
bool isNoteOnMessage(const std::uint8_t* data, int size) noexcept
{
    return isExtendedNote(data, size) || (size >= 3 && statusOf(data) == noteOnStatus && data[2] > 0);
}
} // namespace

//==============================================================================
ArpInstance::Note ArpInstance::Note::read(const std::uint8_t* data, int size) noexcept
{
    // Bytes that are neither kind of note leave both flags false, so callers must test the flags
    // before using the other fields.
    Note note;
    if (isShortNote(data, size))
    {
        note.noteNumber = data[1];
        note.velocity = data[2];
        // The status byte holds channels as 0-15 while Note counts from 1: 0x92 gives channel 3.
        // An extended note's channel byte is taken as it is.
        note.channel = (data[0] & 0x0F) + 1;
        note.isNoteOn = statusOf(data) == noteOnStatus && note.velocity > 0;
        note.isNoteOff = !note.isNoteOn;
    }
    else if (isExtendedNote(data, size))
    {
        note.noteNumber = data[1];
        note.velocity = data[2];
        note.channel = data[4];
        note.isNoteOn = note.velocity > 0;
        note.isNoteOff = !note.isNoteOn;
    }
    return note;
}

//==============================================================================
ArpInstance::ArpInstance() noexcept
{
    lastSent[0] = placeholderByte;
}

void ArpInstance::start(const ArpPattern& patternToPlay, const Note& triggerNote, float startPhase,
                        std::uint32_t pressNumber, int startSample) noexcept
{
    pattern = &patternToPlay;
    trigger = triggerNote;
    longPlay = patternToPlay.longPlay;
    repeating = patternToPlay.repeats;
    phase = startPhase;
    startOffset = std::max(0, startSample);
    struckThisBlock = true;
    hasResumePoint = false;
    // Clears what an earlier run left: a key released before the first event would otherwise end a
    // note of the previous pattern.
    lastSent[0] = placeholderByte;
    lastSentSize = 1;
    lastSentTime = 0.0;
    pressId = pressNumber;
    running = true;
}

int ArpInstance::sampleOffset(float tick, float phaseAtBlockStart, float bpm, const BlockRange* clock,
                              double ticksBeforeStart) const noexcept
{
    // Without a clock, tick 10 from phase 8 at rate 1 and 120 bpm is 2 x 5512.5 / 120 = 91.875
    // samples on, cut to 91; a start offset of 100 makes it 191. Dividing by the rate turns
    // pattern ticks into song ticks.
    const double ticks = static_cast<double>(tick) - static_cast<double>(phaseAtBlockStart);
    if (clock != nullptr)
    {
        // The song's own clock places the tick, so a step lands where the loop's notes land.
        const double samples =
            clock->samplesAfter(ticksBeforeStart + ticks / static_cast<double>(pattern->rate));
        return static_cast<int>(samples + sampleRounding);
    }
    return static_cast<int>(startOffset +
                            ticks * samplesPerTickTimesBpm /
                                (static_cast<double>(pattern->rate) * static_cast<double>(bpm)));
}

bool ArpInstance::playBlock(float songPosition, float bpm, int numSamples, bool syncToPosition,
                            bool followInputChannel, juce::MidiBuffer& output,
                            const BlockRange* clock) noexcept
{
    const auto& events = pattern->events;
    const float length = pattern->length;

    // Once an event has been sent, the phase advances by itself until the pattern wraps; with no
    // resume point it is taken from the song again.
    if (!hasResumePoint && syncToPosition)
        phase = pattern->phaseAt(songPosition);

    // A pattern struck within the block plays from its key's sample: only the rest of the block is its.
    const bool onSongClock = clock != nullptr && clock->numSamples == numSamples;
    // A range for another block length is ignored, and the ticks fall evenly at the bpm.
    const auto* songClock = onSongClock ? clock : nullptr;
    // The key sounds somewhere within its sample: its middle keeps the steps within a sample of the song's
    // ticks either way.
    const double songTicksBeforeStart =
        onSongClock && struckThisBlock ? clock->ticksAfter(startOffset + 0.5) : 0.0;
    // The block covers ticks from ph0 up to but not including ph1; an event exactly at ph1 belongs
    // to the next block.
    const float ph0 = phase;
    float ph1 = ph0;
    if (onSongClock)
        ph1 += pattern->rate * static_cast<float>(clock->ticks() - songTicksBeforeStart);
    else
        ph1 += pattern->rate * bpm * static_cast<float>(ticksPerSamplePerBpm * (numSamples - startOffset));
    // With length 96, a block from 90 to 100 ends at 4. An end below ph0 is how the code below
    // recognises the wrap.
    if (repeating && length > 0.0f)
        ph1 = std::fmod(ph1, length);

    if (ph1 >= ph0)
    {
        // Resuming just past the last event sent avoids a new search through the buffer.
        auto it = hasResumePoint ? resumePoint : events.findNextSamplePosition(static_cast<int>(ph0));
        for (; it != events.cend(); ++it)
        {
            const auto event = *it;
            const auto tick = static_cast<float>(event.samplePosition);
            if (tick >= ph1)
                break;
            // Reading starts at the whole tick below the phase: what lies before the phase was played
            // already.
            if (tick < ph0)
                continue;
            send(event, sampleOffset(tick, ph0, bpm, songClock, songTicksBeforeStart), followInputChannel,
                 output);
            // This may be the end of the buffer; later blocks then send nothing until the pattern
            // wraps.
            resumePoint = it;
            ++resumePoint;
            hasResumePoint = true;
        }
    }
    else
    {
        // The block runs past the pattern's end: the rest of the pattern, then its start, each event at the
        // sample where it falls.
        hasResumePoint = false;
        for (auto it = events.findNextSamplePosition(static_cast<int>(ph0)); it != events.cend(); ++it)
        {
            const auto event = *it;
            const auto tick = static_cast<float>(event.samplePosition);
            // An event exactly at the length still plays in this pass.
            if (tick > length)
                break;
            if (tick >= ph0)
                send(event, sampleOffset(tick, ph0, bpm, songClock, songTicksBeforeStart), followInputChannel,
                     output);
        }
        for (const auto event : events)
        {
            const auto tick = static_cast<float>(event.samplePosition);
            if (tick >= ph1)
                break;
            // Adding the length counts the tick from the pass that is ending: tick 2 with length
            // 96 and ph0 90 falls 8 ticks into the block.
            if (tick >= 0.0f)
                send(event, sampleOffset(length + tick, ph0, bpm, songClock, songTicksBeforeStart),
                     followInputChannel, output);
        }
    }

    // The key's sample matters only in the block where it was struck; later blocks play from their
    // first sample.
    startOffset = 0;
    struckThisBlock = false;
    if (ph1 < phase)
        hasResumePoint = false;
    phase = ph1;

    // Ending only beyond the length gives an event exactly on it one more block to play when ph1
    // lands there.
    return repeating || ph1 <= length;
}

void ArpInstance::send(const juce::MidiMessageMetadata& event, int offset, bool followInputChannel,
                       juce::MidiBuffer& output) noexcept
{
    lastSentTime = offset;

    if (event.numBytes > maxStoredMessageSize || event.numBytes <= 0)
    {
        lastSent[0] = placeholderByte;
        lastSentSize = 1;
        output.addEvent(event.data, event.numBytes, offset);
        return;
    }

    // The bytes are kept before transposing because addStopMessage transposes them itself. With
    // root 60 and key 64, pattern note 60 sounds as 64; storing 64 would make the note-off 68.
    std::memcpy(lastSent.data(), event.data, static_cast<size_t>(event.numBytes));
    lastSentSize = event.numBytes;

    // The event's data lies in the pattern's own buffer, which other instances may be playing, so
    // the edits go to a copy.
    std::array<std::uint8_t, maxStoredMessageSize> bytes;
    std::memcpy(bytes.data(), event.data, static_cast<size_t>(event.numBytes));
    // A dropped note stays recorded as the last one, but its note-off is dropped by the same range
    // test.
    if (!applyPattern(bytes.data(), event.numBytes))
        return;
    if (followInputChannel)
        setChannel(bytes.data(), event.numBytes);
    output.addEvent(bytes.data(), event.numBytes, offset);
}

bool ArpInstance::applyPattern(std::uint8_t* data, int size) const noexcept
{
    if (pattern == nullptr || size < 3)
        return true;

    const bool extended = isExtendedNote(data, size);
    const bool transposable = extended || isShortNote(data, size) || statusOf(data) == aftertouchStatus;

    // Polyphonic aftertouch carries a note number too, so it moves with the note it belongs to.
    // With root 60 and key 67, note 120 becomes 127 and note 121 is dropped.
    if (pattern->transposeToTrigger && transposable)
    {
        const int note = trigger.noteNumber + data[1] - pattern->rootNote;
        if (note < 0 || note > maxNoteNumber)
            return false;
        data[1] = static_cast<std::uint8_t>(note);
    }

    // Note-offs keep their own velocity, including short note-ons of velocity 0, which would
    // otherwise start a note instead of ending one.
    if (pattern->velocityFromTrigger && isNoteOnMessage(data, size))
        data[2] = static_cast<std::uint8_t>(std::min<int>(trigger.velocity, maxVelocity));

    return true;
}

bool ArpInstance::applyPattern(MidiMessage& message) const
{
    // Editing separate bytes leaves the message untouched when the result is false. The vector
    // takes heap storage even for a short message.
    std::vector<std::uint8_t> bytes(message.getRawData(), message.getRawData() + message.getRawDataSize());
    if (!applyPattern(bytes.data(), static_cast<int>(bytes.size())))
        return false;
    MidiMessage changed(bytes.data(), static_cast<int>(bytes.size()), message.getTimeStamp());
    changed.setPostingProcessor(message.getPostingProcessor());
    message = changed;
    return true;
}

void ArpInstance::setChannel(std::uint8_t* data, int size) const noexcept
{
    // Extended messages hold the channel in byte 4; channel messages hold it, less one, in the low
    // half of the status byte, so 0x90 for channel 3 becomes 0x92. Other system messages have no
    // channel and stay as they are.
    if (isExtendedNote(data, size) || isExtendedKind(data, size, MidiMessage::extendedControllerKind))
        data[4] = static_cast<std::uint8_t>(trigger.channel);
    else if (isValidChannel(trigger.channel) && data[0] >= noteOffStatus && data[0] < systemStatus)
        data[0] = static_cast<std::uint8_t>((data[0] & 0xF0) | (trigger.channel - 1));
}

bool ArpInstance::lastSentIsNoteOn() const noexcept
{
    return isNoteOnMessage(lastSent.data(), lastSentSize);
}

void ArpInstance::addStopMessage(juce::MidiBuffer& output, bool followInputChannel) const noexcept
{
    if (!lastSentIsNoteOn())
        return;

    const auto last = Note::read(lastSent.data(), lastSentSize);
    int channel = last.channel;
    if (followInputChannel && isValidChannel(trigger.channel))
        channel = trigger.channel;

    // A short note-off is built even for an extended note. The masks keep the channel in four bits
    // and the note in seven, as a short message requires.
    std::uint8_t noteOff[3] = { static_cast<std::uint8_t>(noteOffStatus | ((channel - 1) & 0x0F)),
                                static_cast<std::uint8_t>(last.noteNumber & 0x7F), 0 };
    if (applyPattern(noteOff, 3))
        output.addEvent(noteOff, 3, 0);
}

MidiMessage ArpInstance::getLastSent() const
{
    return MidiMessage(lastSent.data(), lastSentSize, lastSentTime);
}

int ArpInstance::copyLastSent(std::array<std::uint8_t, maxStoredMessageSize>& destination) const noexcept
{
    // Only the first lastSentSize bytes count; the rest may be left from earlier messages.
    destination = lastSent;
    return lastSentSize;
}

int ArpInstance::copyPlaceholder(std::array<std::uint8_t, maxStoredMessageSize>& destination) noexcept
{
    destination[0] = placeholderByte;
    return 1;
}

} // namespace orvane
