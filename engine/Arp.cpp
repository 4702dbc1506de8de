/*
 * Turns key presses into the notes of patterns, one block at a time. A press takes idle instances
 * from pool, one for each pattern that starts on the key, and running points at them in the order
 * they started until they end or are stopped. Instances refer to the patterns they play, so
 * changes to either happen under the one lock. The block only tries that lock, and what it misses
 * is carried over in deferredReleases and stopPending.
 */
#include "engine/Arp.h"

#include <algorithm>

namespace orvane
{

Arp::Arp()
{
    // Reserved up front so that push_back during a block allocates nothing while running holds no
    // more than maxInstances entries.
    running.reserve(maxInstances);
}

Arp::~Arp() = default;

//==============================================================================
void Arp::process(const juce::MidiBuffer& input, float songPosition, float bpm, int numSamples,
                  juce::MidiBuffer& output, bool syncToPosition, const BlockRange* songClock)
{
    // Cleared before the lock is tried, so a block that gives up does not hand back the messages
    // of the one before.
    output.clear();

    const juce::ScopedTryLock sl(lock);
    if (!sl.isLocked())
    {
        // A loader is swapping patterns: play nothing this block, but keep the releases for the next.
        for (const auto event : input)
        {
            if (event.samplePosition >= numSamples)
                continue;
            const auto note = ArpInstance::Note::read(event.data, event.numBytes);
            if (note.isNoteOff && numDeferredReleases < maxDeferredReleases)
                deferredReleases[static_cast<size_t>(numDeferredReleases++)] =
                    static_cast<std::uint8_t>(note.noteNumber);
        }
        return;
    }

    // The exchange takes the request and clears it in one step, so it is served once.
    if (stopPending.exchange(false))
    {
        // Stopped while the lock was held: the keys released meanwhile have nothing left to end.
        stopAllLocked();
        numDeferredReleases = 0;
    }
    // Held-back releases go before this block's events. If key 60 was released in a skipped block
    // and is pressed again now, the old release must not end the new press.
    for (int i = 0; i < numDeferredReleases; ++i)
        releaseKey(deferredReleases[static_cast<size_t>(i)], output);
    numDeferredReleases = 0;

    for (const auto event : input)
    {
        if (event.samplePosition >= numSamples)
            continue;

        const auto note = ArpInstance::Note::read(event.data, event.numBytes);
        if (note.isNoteOn)
        {
            // A second press of a key on the same channel replaces the first, and unlike a release
            // it ends long-play patterns too.
            const auto sameKey =
                std::find_if(running.begin(), running.end(),
                             [&](const ArpInstance* instance)
                             {
                                 return instance->getTrigger().noteNumber == note.noteNumber &&
                                        instance->getTrigger().channel == note.channel;
                             });
            // stopPress erases from running, which invalidates sameKey, so it gets the id by value
            // and sameKey is not used afterwards.
            if (sameKey != running.end())
                stopPress((*sameKey)->getPressId(), true, output);

            // With every instance busy the block gives up: nothing more starts or plays until the next.
            // On the song's clock a pattern starts at its key's sample, as the loop's notes that strike it
            // are placed; otherwise at the block's start.
            if (!startPatterns(note, songPosition, syncToPosition,
                               songClock != nullptr ? event.samplePosition : 0))
                return;
        }
        else if (note.isNoteOff)
        {
            releaseKey(note.noteNumber, output);
        }
    }

    // Read once so that the whole block's playing uses the same setting.
    const bool follow = followInputChannel.load();
    // The index moves on only when an instance stays. With A, B, C running and B ending at index
    // 1, C slides into index 1 and is played next.
    for (size_t i = 0; i < running.size();)
    {
        auto* instance = running[i];
        if (instance->playBlock(songPosition, bpm, numSamples, syncToPosition, follow, output, songClock))
        {
            ++i;
            continue;
        }
        instance->stop();
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Patterns started by one key share a press id, by which stopPress later finds them. When the pool
// runs out the result is false, and those already started stay in running. A key that starts no
// pattern gives true.
bool Arp::startPatterns(const ArpInstance::Note& note, float songPosition, bool syncToPosition,
                        int samplePosition)
{
    const auto pressId = ++nextPressId;
    for (const auto& pattern : patterns)
    {
        if (!pattern->startsOn(note.noteNumber))
            continue;

        auto* const idle = std::find_if(pool.begin(), pool.end(),
                                        [](const ArpInstance& instance) { return !instance.isRunning(); });
        if (idle == pool.end())
            return false;

        // In step with the song a pattern follows its position from the block's start; otherwise it begins
        // at the sample given.
        if (syncToPosition)
            idle->start(*pattern, note, pattern->phaseAt(songPosition), pressId);
        else
            idle->start(*pattern, note, 0.0f, pressId, samplePosition);
        // running points into pool, so the pool's elements must stay where they are.
        running.push_back(&*idle);
    }
    return true;
}

// Finds the earliest started press by note number alone, as deferred releases carry no channel.
// Long-play instances are passed over, so a key with nothing else running is left alone.
void Arp::releaseKey(int noteNumber, juce::MidiBuffer& output)
{
    const auto held =
        std::find_if(running.begin(), running.end(),
                     [&](const ArpInstance* instance)
                     { return instance->getTrigger().noteNumber == noteNumber && !instance->isLongPlay(); });
    if (held != running.end())
        stopPress((*held)->getPressId(), false, output);
}

void Arp::stopPress(std::uint32_t pressId, bool includeLongPlay, juce::MidiBuffer& output)
{
    // One key may have started several patterns; they end together.
    const bool follow = followInputChannel.load();
    for (size_t i = 0; i < running.size();)
    {
        auto* instance = running[i];
        if (instance->getPressId() != pressId || (instance->isLongPlay() && !includeLongPlay))
        {
            ++i;
            continue;
        }
        instance->addStopMessage(output, follow);
        instance->stop();
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Does nothing when the instance is not in the list, so removePattern can call it for idle ones as
// well.
void Arp::removeFromRunning(const ArpInstance* instance) noexcept
{
    running.erase(std::remove(running.begin(), running.end(), instance), running.end());
}

// The caller must hold the lock. No stop messages are written, and resume points are kept;
// setPatterns clears those itself.
void Arp::stopAllLocked() noexcept
{
    for (auto* instance : running)
        instance->stop();
    running.clear();
}

// Waits for the lock, where stopAllFromBlock leaves a request for process instead of waiting.
void Arp::stopAll()
{
    const juce::ScopedLock sl(lock);
    stopAllLocked();
}

void Arp::stopAllFromBlock() noexcept
{
    const juce::ScopedTryLock sl(lock);
    if (sl.isLocked())
        stopAllLocked();
    else
        stopPending = true;
}

MidiMessage Arp::releaseNote(int noteNumber)
{
    std::array<std::uint8_t, ArpInstance::maxStoredMessageSize> lastSent{};
    const int size = releaseNote(noteNumber, lastSent);
    return MidiMessage(lastSent.data(), size);
}

// Ends only the first running instance of the note, long-play or not, and returns the size of the
// message copied into lastSent. With none running, that is the placeholder's.
int Arp::releaseNote(int noteNumber, std::array<std::uint8_t, ArpInstance::maxStoredMessageSize>& lastSent)
{
    const juce::ScopedLock sl(lock);
    const auto found = std::find_if(running.begin(), running.end(),
                                    [&](const ArpInstance* instance)
                                    { return instance->getTrigger().noteNumber == noteNumber; });
    if (found == running.end())
        return ArpInstance::copyPlaceholder(lastSent);

    auto* instance = *found;
    instance->stop();
    removeFromRunning(instance);
    // The instance is still in pool after leaving running, so it can be read here.
    return instance->copyLastSent(lastSent);
}

// Covers the whole pool, since an idle instance can also hold a resume point. Running patterns
// play on.
void Arp::reset()
{
    const juce::ScopedLock sl(lock);
    for (auto& instance : pool)
        instance.clearResumePoint();
}

//==============================================================================
void Arp::addPattern(std::unique_ptr<ArpPattern> pattern)
{
    // Nulls are kept out because startPatterns dereferences every entry.
    if (pattern == nullptr)
        return;
    const juce::ScopedLock sl(lock);
    // The vector may reallocate, but the patterns themselves do not move, so running instances can
    // go on.
    patterns.push_back(std::move(pattern));
}

void Arp::setPatterns(std::vector<std::unique_ptr<ArpPattern>> newPatterns)
{
    newPatterns.erase(std::remove(newPatterns.begin(), newPatterns.end(), nullptr), newPatterns.end());
    {
        const juce::ScopedLock sl(lock);
        // Instances are stopped and their resume points cleared before the swap, as the old
        // patterns they refer to are freed on return.
        stopAllLocked();
        for (auto& instance : pool)
            instance.clearResumePoint();
        patterns.swap(newPatterns);
    }
    // newPatterns now holds the old patterns, freed here outside the lock.
}

void Arp::removePattern(int index)
{
    std::unique_ptr<ArpPattern> removed;
    {
        const juce::ScopedLock sl(lock);
        if (!juce::isPositiveAndBelow(index, patterns.size()))
            return;
        removed = std::move(patterns[static_cast<size_t>(index)]);
        patterns.erase(patterns.begin() + index);
        // The pool is searched rather than running, because an idle instance may still refer to
        // the pattern and would be left with a dangling pointer. Instances of other patterns play
        // on.
        for (auto& instance : pool)
            if (instance.getPattern() == removed.get())
            {
                instance.stop();
                instance.clearResumePoint();
                removeFromRunning(&instance);
            }
    }
    // Freed here outside the lock.
}

int Arp::getNumPatterns() const
{
    return static_cast<int>(patterns.size());
}

// The pattern stays owned here: the pointer is good until removePattern or setPatterns drops it.
// An index out of range gives null.
const ArpPattern* Arp::getPattern(int index) const
{
    return juce::isPositiveAndBelow(index, patterns.size()) ? patterns[static_cast<size_t>(index)].get()
                                                            : nullptr;
}

} // namespace orvane
