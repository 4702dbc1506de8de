#pragma once

#include "engine/ArpInstance.h"
#include "engine/ArpPattern.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane
{

/** Turns held notes into patterns: a note-on whose note is one of a pattern's keys starts an instance of that
    pattern, which plays the pattern's events at the song's tempo, moved to the played key, until the key is
    released (or, for a long-play pattern, until the pattern ends). Up to 16 instances run at once.

    Threads. The audio thread runs process, stopAll, releaseNote and reset (the machine's block and the pad
    sampler call them). The main thread replaces the pattern list with addPattern, setPatterns and
    clearPatterns, and may also call stopAll, releaseNote and reset. A lock guards the patterns and the
    instances: the main thread holds it only to move pointers (no file or user work), and process only
    tries it. A block that finds it held sends nothing and starts nothing; the note-offs it carried are kept
    and applied at the start of the next block, so no pattern outlives its key. Replacing the patterns stops
    every running instance (without note-offs, like stopAll) and frees the old patterns on the calling thread.

    process allocates nothing, provided the caller's output buffer has room for the block's events. */
class Arp
{
public:
    static constexpr int maxInstances = 16;

    Arp();
    ~Arp();

    //==============================================================================
    // Audio thread
    /** One block: clears the output, starts and stops instances by the input's notes in [0, numSamples),
        then lets every running instance play into the output. The song position is in ticks; with
        syncToPosition a pattern's phase follows it rather than starting from 0. Given the song's block range
        (while the song plays), a pattern starts at its key's sample and its ticks fall where the song clock
        puts them, shuffle and loop wrap included; without it, a pattern starts at the block's start and its
        ticks fall evenly at the bpm. */
    void process(const juce::MidiBuffer& input, float songPosition, float bpm, int numSamples,
                 juce::MidiBuffer& output, bool syncToPosition, const BlockRange* songClock = nullptr);

    /** Makes every running instance idle; sends nothing. Waits for the lock. */
    void stopAll();

    /** stopAll for the block: when the lock is held elsewhere, the instances stop at the start of the next
        process that gets it, before anything plays (a block that finds it held plays nothing anyway). */
    void stopAllFromBlock() noexcept;

    /** Stops the first running instance started by that note (any channel) and returns a copy of the last
        message it sent: the one-byte placeholder 0xF4 when it sent nothing or none was running. */
    MidiMessage releaseNote(int noteNumber);

    /** The same for the block: the last message's bytes go into lastSent and their count is returned, so an
        extended note takes nothing from the heap. */
    int releaseNote(int noteNumber, std::array<std::uint8_t, ArpInstance::maxStoredMessageSize>& lastSent);

    /** Forgets every instance's read position in its pattern. */
    void reset();

    /** When set (the default), sent messages take the channel of the key that started them. */
    void setFollowInputChannel(bool shouldFollow) noexcept { followInputChannel = shouldFollow; }
    bool getFollowInputChannel() const noexcept { return followInputChannel; }

    int getNumRunningInstances() const noexcept { return static_cast<int>(running.size()); }

    //==============================================================================
    // Main thread
    /** Appends a pattern; a null pattern is ignored. Patterns are matched in the order they were added. */
    void addPattern(std::unique_ptr<ArpPattern> pattern);

    /** Replaces every pattern (null entries are dropped). */
    void setPatterns(std::vector<std::unique_ptr<ArpPattern>> newPatterns);

    void clearPatterns() { setPatterns({}); }

    /** Deletes the pattern at that index (nothing for an index outside the list). The instances playing it
        stop without note-offs; the others play on. */
    void removePattern(int index);

    int getNumPatterns() const;

    /** The pattern at that index, or null. Read-only: a pattern the arpeggiator holds may be playing. */
    const ArpPattern* getPattern(int index) const;

private:
    /** Note-offs remembered from blocks that found the lock held. */
    static constexpr int maxDeferredReleases = 64;

    void releaseKey(int noteNumber, juce::MidiBuffer& output);
    void stopPress(std::uint32_t pressId, bool includeLongPlay, juce::MidiBuffer& output);
    bool startPatterns(const ArpInstance::Note& note, float songPosition, bool syncToPosition,
                       int samplePosition);
    void removeFromRunning(const ArpInstance* instance) noexcept;
    void stopAllLocked() noexcept;

    std::array<ArpInstance, maxInstances> pool;
    std::vector<ArpInstance*> running;
    std::vector<std::unique_ptr<ArpPattern>> patterns;
    std::atomic<bool> followInputChannel{ true };

    juce::CriticalSection lock;
    std::uint32_t nextPressId = 0;
    std::array<std::uint8_t, maxDeferredReleases> deferredReleases{};
    int numDeferredReleases = 0;
    std::atomic<bool> stopPending{ false };

    JUCE_DECLARE_NON_COPYABLE(Arp)
};

} // namespace orvane
