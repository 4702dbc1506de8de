#pragma once

#include "engine/MidiBytes.h"
#include "engine/MidiMessage.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace orvane
{

/** A time-ordered list of MIDI events: the body of every loop, of the piano roll, the clipboard and the MIDI
    files.

    Order: by time; at equal times controllers (plain or extended) before everything else; otherwise
    insertion order. Each event remembers when it was made (the erase pass of recording spares events younger
    than a second), and a note-on is linked to its note-off.

    No lock of its own: the owner decides which threads touch it. */
class MidiMessageSequence
{
public:
    /** One event of the list. */
    class MidiEventHolder
    {
    public:
        MidiMessage message;

        /** For a note-on, the holder of its note-off; null when unmatched. It may be a holder that is not in
            the list (see addSequence), owned by this holder. */
        MidiEventHolder* noteOffObject = nullptr;

        /** Milliseconds of the system clock when the holder was made; 0 for holders of a copied sequence. */
        double creationTime = 0.0;

        /** Same bytes and time, and note-offs both absent or both with the same bytes and time. */
        bool isEqualTo(const MidiEventHolder& other) const noexcept;

        MidiEventHolder(const MidiMessage& m, double created) : message(bodyFor(m)), creationTime(created) {}
        /** A holder of a message given as its bytes, at the time. */
        MidiEventHolder(const MidiBytes& bytes, double time, double created)
            : message(bodyFor(bytes, time)), creationTime(created)
        {
        }
        /** An extended message's body goes back to the pool it may have come from. */
        ~MidiEventHolder();

        // Holders made on a thread inside a RealtimeAllocationScope come from a pool made in advance.
        static void* operator new(std::size_t size);
        static void operator delete(void* pointer) noexcept;

    private:
        friend class MidiMessageSequence;
        /** A copy of the message; inside a RealtimeAllocationScope, an extended one (longer than a message
            keeps inline) is written into a body made in advance instead of one from the heap. */
        static MidiMessage bodyFor(const MidiMessage& m);
        static MidiMessage bodyFor(const MidiBytes& bytes, double time);

        std::unique_ptr<MidiEventHolder> detachedNoteOff;

        JUCE_DECLARE_NON_COPYABLE(MidiEventHolder)
    };

    /** While one lives on a thread, event holders made on that thread come from a process-wide pool made in
        advance instead of the allocator, and so do the bodies of extended messages (12 and 25 bytes, more
        than a MidiMessage keeps inline): the audio thread records without allocating. Holders and bodies go
        back to their pools from whichever thread releases them. When a pool runs dry the allocator serves
        again. */
    class RealtimeAllocationScope
    {
    public:
        RealtimeAllocationScope();
        ~RealtimeAllocationScope();
        RealtimeAllocationScope(const RealtimeAllocationScope&) = delete;
        RealtimeAllocationScope& operator=(const RealtimeAllocationScope&) = delete;

    private:
        bool previous;
    };

    /** Holders the pool can still give out, for tests and figures. */
    static int getNumPooledHoldersFree();

    /** Makes the pools, so that the first recording on the audio thread does not; call off the audio thread.
     */
    static void preparePools();

    MidiMessageSequence() = default;
    ~MidiMessageSequence() = default;

    /** Copies every message into a new holder without links and with creation time 0; call
        updateMatchedPairs on the copy where links are needed. */
    MidiMessageSequence(const MidiMessageSequence& other);
    MidiMessageSequence& operator=(const MidiMessageSequence& other);
    MidiMessageSequence(MidiMessageSequence&&) noexcept = default;
    MidiMessageSequence& operator=(MidiMessageSequence&&) noexcept = default;

    void swapWith(MidiMessageSequence& other) noexcept;

    /** Room for this many events without reallocating the list; removing never shrinks it. */
    void ensureStorageAllocated(int numEvents) { list.reserve(static_cast<size_t>(std::max(0, numEvents))); }

    /** Events the list can still take without reallocating. */
    int getRoom() const noexcept { return static_cast<int>(list.capacity() - list.size()); }

    /** Fills this empty list with copies of the other's events, as the copy constructor makes them, within
        the room it already has: false, and nothing copied, when that room is too small or the list is not
        empty. Holders come from the pool where one is in use, so the audio thread can copy a loop. */
    [[nodiscard]] bool copyWithinRoom(const MidiMessageSequence& other);

    void clear() { list.clear(); }
    int getNumEvents() const noexcept { return static_cast<int>(list.size()); }

    /** Null when the index is out of range. */
    MidiEventHolder* getEventPointer(int index) const noexcept;

    /** -1 when the holder is not in the list. */
    int getIndexOf(const MidiEventHolder* event) const noexcept;

    using Holders = std::vector<std::unique_ptr<MidiEventHolder>>;
    Holders::const_iterator begin() const noexcept { return list.begin(); }
    Holders::const_iterator end() const noexcept { return list.end(); }

    /** Time of the event at the index; 0 when out of range. */
    double getEventTime(int index) const noexcept;
    double getStartTime() const noexcept { return getEventTime(0); }
    double getEndTime() const noexcept { return getEventTime(static_cast<int>(list.size()) - 1); }

    /** Index of the note-off linked to the note-on at the index; -1 when none is linked or it lies outside
        the list. */
    int getIndexOfMatchingKeyUp(int index) const noexcept;

    /** Time of the linked note-off (also of one outside the list); 0 when none. */
    double getTimeOfMatchingKeyUp(int index) const noexcept;

    /** The first event later than the time, or at the time and not a controller; the event count when there
        is none. Controllers at exactly that time lie before the result. */
    int getNextIndexAtTime(double time) const noexcept;

    /** Inserts a copy at the message's time plus the adjustment, after every event at or before that time. */
    MidiEventHolder* addEvent(const MidiMessage& newMessage, double timeAdjustment = 0.0);

    /** Inserts a message given as its bytes at the time, after every event at or before that time. */
    MidiEventHolder* addEvent(const MidiBytes& bytes, double time);

    /** Links the note-off to the last unmatched note-on of its note and channel and inserts it by time.
        Without such a note-on, inserts nothing and returns false (it runs on the audio thread: no log). */
    bool addNoteOff(const MidiMessage& noteOff);

    /** Inserts both by time and links them; returns the note-on's holder. */
    MidiEventHolder* addNotePair(const MidiMessage& noteOn, const MidiMessage& noteOff);

    /** Copies the other's events in [firstAllowableTime, endOfAllowableTime) (in the destination's time),
        shifted by the adjustment. A copied note whose note-off lies at or past the window's end keeps its
        length through a note-off held outside the list. Note-offs inside the window are copied unlinked. */
    void addSequence(const MidiMessageSequence& other, double timeAdjustment, double firstAllowableTime,
                     double endOfAllowableTime);

    /** Removes the event, and the note-off linked to it when asked. Links that pointed to a removed event
        are cleared. Out of range does nothing. */
    void deleteEvent(int index, bool deleteMatchingNoteUp);

    /** Removes, in one pass, every event whose message matches; links to removed events are cleared.
        Returns how many were removed. Does not allocate. */
    template <typename Predicate> int removeEventsIf(Predicate matches)
    {
        for (auto& e : list)
            if (e->noteOffObject != nullptr && e->noteOffObject != e->detachedNoteOff.get() &&
                matches(e->noteOffObject->message))
                e->noteOffObject = nullptr;

        const auto firstRemoved =
            std::remove_if(list.begin(), list.end(), [&](const auto& e) { return matches(e->message); });
        const auto removed = static_cast<int>(list.end() - firstRemoved);
        list.erase(firstRemoved, list.end());
        return removed;
    }

    /** As removeEventsIf, but the removed holders move to the end of the other list instead of being
        destroyed, so that another thread can free them later. Returns -1 and changes nothing when the other
        has too little room for them. */
    template <typename Predicate> int moveEventsIf(Predicate matches, MidiMessageSequence& removedInto)
    {
        int count = 0;
        for (const auto& e : list)
            if (matches(e->message))
                ++count;
        if (count > removedInto.getRoom())
            return -1;

        for (auto& e : list)
            if (e->noteOffObject != nullptr && e->noteOffObject != e->detachedNoteOff.get() &&
                matches(e->noteOffObject->message))
                e->noteOffObject = nullptr;

        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (matches(list[i]->message))
                removedInto.list.push_back(std::move(list[i]));
            else
                list[kept++] = std::move(list[i]);
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
        return count;
    }

    /** Removes every event whose message matches, then inserts the given bytes at the time as addEvent
        does. A removed event whose message has the same length lends its holder and its message's memory
        to the new one, so replacing a value (a control that moves) allocates nothing. */
    template <typename Predicate>
    MidiEventHolder* replaceEventsIf(Predicate matches, const MidiBytes& replacement, double time)
    {
        std::unique_ptr<MidiEventHolder> reused;
        for (auto e = list.begin(); e != list.end(); ++e)
            if (matches((*e)->message) && (*e)->message.getRawDataSize() == replacement.numBytes() &&
                (*e)->detachedNoteOff == nullptr)
            {
                reused = std::move(*e);
                list.erase(e);
                removeLinksTo(reused.get());
                break;
            }
        removeEventsIf(matches);
        return reused != nullptr ? reinsert(std::move(reused), replacement, time)
                                 : addEvent(replacement, time);
    }

    /** Stable sort into sequence order; does not allocate. */
    void sort() noexcept;

    /** Links every unmatched note-on to the next note-off of its note and channel; where the note is struck
        again first, a note-off is inserted at that time. Existing links stay. */
    void updateMatchedPairs();

    /** True when a should come before b: earlier, or at the same time a controller before a non-controller.
     */
    static bool comesBefore(const MidiMessage& a, const MidiMessage& b) noexcept;

private:
    void insertByTime(std::unique_ptr<MidiEventHolder> holder);
    MidiEventHolder* reinsert(std::unique_ptr<MidiEventHolder> holder, const MidiBytes& bytes, double time);
    void removeLinksTo(const MidiEventHolder* target) noexcept;
    void removeHolder(const MidiEventHolder* holder) noexcept;

    Holders list;
};

} // namespace orvane
