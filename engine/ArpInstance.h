#pragma once

#include "engine/MidiMessage.h"

#include <array>
#include <cstdint>

namespace orvane
{

class ArpPattern;
struct BlockRange;

/** One running pattern of an Arp: where it is in its pattern, the key that started it and the last message it
    sent, so that releasing the key can end the note it left sounding.

    Audio thread only (the owning Arp guards it). Nothing here allocates: messages are read and edited as raw
    bytes, so extended notes (which would need heap storage as a MidiMessage) pass through without one. */
class ArpInstance
{
public:
    /** A note message read straight from its bytes; extended note-ons count as notes. */
    struct Note
    {
        bool isNoteOn = false;  // velocity above 0
        bool isNoteOff = false; // a note-off, or a note-on of velocity 0
        int noteNumber = 0;
        int channel = 0;
        std::uint8_t velocity = 0;

        static Note read(const std::uint8_t* data, int size) noexcept;
    };

    /** Longest message kept as the last sent one; longer (system-exclusive) messages are sent unchanged and
        remembered as the placeholder, since they are never notes that need ending. */
    static constexpr int maxStoredMessageSize = 32;

    ArpInstance() noexcept;

    bool isRunning() const noexcept { return running; }
    const ArpPattern* getPattern() const noexcept { return pattern; }
    const Note& getTrigger() const noexcept { return trigger; }
    bool isLongPlay() const noexcept { return longPlay; }
    bool repeats() const noexcept { return repeating; }
    float getPhase() const noexcept { return phase; }
    /** Instances started by one key press share this number, so that they end together. */
    std::uint32_t getPressId() const noexcept { return pressId; }

    /** Takes over the pattern from the phase given (pattern ticks) at the sample of the block its key
        struck; the last sent message becomes the placeholder. The pattern must outlive the run. */
    void start(const ArpPattern& patternToPlay, const Note& triggerNote, float startPhase,
               std::uint32_t pressNumber, int startSample = 0) noexcept;

    /** Becomes idle; sends nothing. */
    void stop() noexcept { running = false; }

    void clearResumePoint() noexcept { hasResumePoint = false; }

    /** When the last sent message is a note-on: adds its note-off (velocity 0) at position 0. */
    void addStopMessage(juce::MidiBuffer& output, bool followInputChannel) const noexcept;

    /** Plays the pattern events that fall in this block of N samples into the output at their sample offsets
        and advances the phase. With the song's block range the ticks fall on the samples the song clock
        (shuffle and loop wrap included) gives them; without it, evenly at the bpm. Returns false when a
        pattern that does not repeat has ended. */
    bool playBlock(float songPosition, float bpm, int numSamples, bool syncToPosition,
                   bool followInputChannel, juce::MidiBuffer& output,
                   const BlockRange* clock = nullptr) noexcept;

    /** Moves a pattern message to the played key: transposes its note by (trigger - root) when the pattern
        asks for it and gives a note-on the trigger's velocity when asked. Returns false when the transposed
        note falls outside 0-127: such a message is not sent. */
    bool applyPattern(std::uint8_t* data, int size) const noexcept;

    /** The same on a copy of a message (allocates for extended notes; not for the audio thread). */
    bool applyPattern(MidiMessage& message) const;

    /** A copy of the last message sent (before applyPattern), or the one-byte placeholder 0xF4. Allocates
        when that message is longer than eight bytes. */
    MidiMessage getLastSent() const;
    /** The last message's bytes (the placeholder when none), without a copy on the heap; returns their count.
     */
    int copyLastSent(std::array<std::uint8_t, maxStoredMessageSize>& destination) const noexcept;
    static int copyPlaceholder(std::array<std::uint8_t, maxStoredMessageSize>& destination) noexcept;

    bool lastSentIsNoteOn() const noexcept;

private:
    int sampleOffset(float tick, float phaseAtBlockStart, float bpm, const BlockRange* clock,
                     double ticksBeforeStart) const noexcept;
    void send(const juce::MidiMessageMetadata& event, int offset, bool followInputChannel,
              juce::MidiBuffer& output) noexcept;
    void setChannel(std::uint8_t* data, int size) const noexcept;

    bool running = false;
    float phase = 0.0f;
    int startOffset = 0;
    /** Started by a key of the block being played: its start offset is that key's sample. */
    bool struckThisBlock = false;
    bool hasResumePoint = false;
    juce::MidiBufferIterator resumePoint;
    const ArpPattern* pattern = nullptr;
    Note trigger;
    bool longPlay = false;
    bool repeating = false;
    std::array<std::uint8_t, maxStoredMessageSize> lastSent{};
    int lastSentSize = 1;
    double lastSentTime = 0.0;
    std::uint32_t pressId = 0;
};

} // namespace orvane
