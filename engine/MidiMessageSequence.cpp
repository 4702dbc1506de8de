/*
 * Keeps MIDI events in time order, ties note-ons to their note-offs, and lets a thread inside a
 * RealtimeAllocationScope make events without the heap while the pools last. The list owns its
 * holders through unique_ptr, so inserting, sorting and swapping move pointers while the holders
 * keep their addresses; the noteOffObject links depend on that. Making a holder goes through
 * operator new and bodyFor, which look at the thread-local holdersFromPool. Releasing one looks at
 * the block's address and the body's size instead, so the releasing thread need not be in a scope.
 * A copied sequence has no links until updateMatchedPairs runs on it.
 */
#include "engine/MidiMessageSequence.h"

#include "engine/IndexFreeList.h"
#include "platform/Clock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

namespace orvane
{

namespace
{
/** A fixed slab of holder-sized blocks with a free list. Untouched blocks are handed out in order, so the
    slab's pages are only touched as recording needs them. Taking and giving back take no lock: the audio
    thread takes while the main thread gives back the holders of a loop it clears. */
class HolderPool
{
public:
    static constexpr int capacity = 16384;
    static constexpr std::size_t blockSize = sizeof(MidiMessageSequence::MidiEventHolder);

    // Returned blocks are used before untouched ones. Null means the slab is exhausted, and
    // operator new then turns to the allocator.
    void* take() noexcept
    {
        std::uint32_t index = 0;
        if (freeBlocks.pop(index))
        {
            numReturned.fetch_sub(1, std::memory_order_relaxed);
            return blockAt(index);
        }
        // A failed exchange reloads untouched, so the bound is tested again before the next try
        // and numHandedOut cannot pass capacity, however many threads race for the last block.
        int untouched = numHandedOut.load(std::memory_order_relaxed);
        while (untouched < capacity)
            if (numHandedOut.compare_exchange_weak(untouched, untouched + 1, std::memory_order_relaxed))
                return blockAt(static_cast<std::uint32_t>(untouched));
        return nullptr;
    }

    bool owns(const void* pointer) const noexcept
    {
        const auto* bytes = static_cast<const unsigned char*>(pointer);
        return bytes >= slab && bytes < slab + sizeof(slab);
    }

    // Takes the start of a block for which owns() is true. Dividing the offset undoes blockAt:
    // block 3 starts at 3 * blockSize and gives index 3 again.
    void giveBack(void* pointer) noexcept
    {
        const auto offset = static_cast<std::size_t>(static_cast<unsigned char*>(pointer) - slab);
        // Counted before the push, because another thread may pop the block at once and subtract
        // it again in take().
        numReturned.fetch_add(1, std::memory_order_relaxed);
        freeBlocks.push(static_cast<std::uint32_t>(offset / blockSize));
    }

    // With 10 blocks handed out and 3 of them returned this gives 16384 - 10 + 3 = 16377. The two
    // counters are read separately, so the figure is approximate while other threads take or give
    // back.
    int numFree() const noexcept
    {
        return capacity - numHandedOut.load(std::memory_order_relaxed) +
               numReturned.load(std::memory_order_relaxed);
    }

private:
    void* blockAt(std::uint32_t index) noexcept { return slab + blockSize * index; }

    IndexFreeList freeBlocks{ capacity };
    std::atomic<int> numHandedOut{ 0 };
    std::atomic<int> numReturned{ 0 };
    // Aligned for the block at index 0; the later ones stay aligned because blockSize is a sizeof,
    // a multiple of the holder's own alignment.
    alignas(std::max_align_t) unsigned char slab[blockSize * capacity];
};

/** A pool that is never destroyed: holders of sequences that outlive it (singletons, statics) still give
    their blocks and bodies back at exit. */
template <typename Pool> Pool& immortal()
{
    alignas(Pool) static unsigned char storage[sizeof(Pool)];
    // A function-local static is initialised once even when several threads arrive together. The
    // static is a plain pointer, so no destructor is registered for the pool it points to.
    static Pool* const pool = new (storage) Pool();
    return *pool;
}

HolderPool& holderPool()
{
    return immortal<HolderPool>();
}

/** Bodies of extended messages made in advance, for holders made on the audio thread. A body moves between
    a slot and a holder's message by swapping (JUCE's move assignment would leak the body it overwrites). */
class ExtendedBodyPool
{
public:
    static constexpr int bodiesPerSize = 1024;
    static constexpr std::array<int, 2> sizes{ MidiMessage::extendedControllerSize,
                                               MidiMessage::extendedNoteSize };

    // Starts with a body in each slot: every index is in full and none is in empty, so giveBack
    // keeps nothing until a body has been taken.
    ExtendedBodyPool()
    {
        for (size_t s = 0; s < sizes.size(); ++s)
        {
            const std::vector<std::uint8_t> zeros(static_cast<size_t>(sizes[s]), 0);
            for (int i = 0; i < bodiesPerSize; ++i)
            {
                MidiMessage body(zeros.data(), sizes[s]);
                std::swap(slots[s][static_cast<size_t>(i)], body);
                full[s].push(static_cast<std::uint32_t>(i));
            }
        }
    }

    /** Moves a body of that size into the message, which must not own one; false when there is none. */
    bool take(int size, MidiMessage& into) noexcept
    {
        const int s = sizeIndex(size);
        std::uint32_t index = 0;
        if (s < 0 || !full[s].pop(index))
            return false;
        // The slot receives whatever the message held. That is why the message must not own a
        // body: the slot is listed as empty next, and a body left in it would be lost to the pool.
        std::swap(slots[static_cast<size_t>(s)][index], into);
        empty[s].push(index);
        return true;
    }

    /** Keeps the message's body when there is room; the message is left without it. */
    void giveBack(MidiMessage& from) noexcept
    {
        // Accepts a body by its size alone, so one that came from the heap may fill an empty slot
        // too. With no empty slot the message keeps its body and frees it as usual.
        const int s = sizeIndex(from.getRawDataSize());
        std::uint32_t index = 0;
        if (s < 0 || !empty[s].pop(index))
            return;
        std::swap(slots[static_cast<size_t>(s)][index], from);
        from = MidiMessage();
        // Pushed last: once the index is in full, another thread may take the slot, so the swap
        // must be complete by then.
        full[s].push(index);
    }

private:
    static int sizeIndex(int size) noexcept
    {
        for (size_t s = 0; s < sizes.size(); ++s)
            if (sizes[s] == size)
                return static_cast<int>(s);
        return -1;
    }

    // An index is in full while its slot holds a body and in empty while it does not. During a
    // swap it is in neither list, which gives the swapping thread sole use of the slot.
    std::array<std::array<MidiMessage, bodiesPerSize>, 2> slots;
    IndexFreeList full[2]{ IndexFreeList(bodiesPerSize), IndexFreeList(bodiesPerSize) };
    IndexFreeList empty[2]{ IndexFreeList(bodiesPerSize), IndexFreeList(bodiesPerSize) };
};

// Lets a holder's destructor find the body pool without making one. The release store pairs with
// the acquire load there, so a thread that sees the pointer also sees the finished pool.
std::atomic<ExtendedBodyPool*> madeBodyPool{ nullptr };

ExtendedBodyPool& bodyPool()
{
    auto& pool = immortal<ExtendedBodyPool>();
    madeBodyPool.store(&pool, std::memory_order_release);
    return pool;
}

// Per thread, so a scope on the audio thread leaves allocations on other threads with the
// allocator.
thread_local bool holdersFromPool = false;

/** What a juce::MidiMessage keeps without the heap. */
constexpr int inlineMessageBytes = static_cast<int>(sizeof(std::uint8_t*));

double nowMilliseconds()
{
    return platform::Clock::get().nowMilliseconds();
}

bool sameNoteAndChannel(const MidiMessage& a, const MidiMessage& b) noexcept
{
    return a.getNoteNumber() == b.getNoteNumber() && a.getChannel() == b.getChannel();
}
} // namespace

void* MidiMessageSequence::MidiEventHolder::operator new(std::size_t size)
{
    // The size test keeps a larger derived object out of a block that could not hold it.
    if (holdersFromPool && size == HolderPool::blockSize)
        if (auto* block = holderPool().take())
            return block;
    return ::operator new(size);
}

void MidiMessageSequence::MidiEventHolder::operator delete(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    // The address decides, not holdersFromPool: a holder made inside a scope may be deleted
    // outside it, and one from the allocator may be deleted inside.
    if (holderPool().owns(pointer))
        holderPool().giveBack(pointer);
    else
        ::operator delete(pointer);
}

// The old flag is saved before it is set, so scopes nest: an inner scope saves true and restores
// true, and the outer one then restores false.
MidiMessageSequence::RealtimeAllocationScope::RealtimeAllocationScope() : previous(holdersFromPool)
{
    preparePools();
    holdersFromPool = true;
}

void MidiMessageSequence::preparePools()
{
    holderPool();
    bodyPool();
}

// Runs before the message member is destroyed. giveBack leaves the message without its body when
// it keeps it, so the member's destructor does not free memory the pool now holds.
MidiMessageSequence::MidiEventHolder::~MidiEventHolder()
{
    // Before any pool was made there is nothing to give back to (and no reason to make one here).
    if (message.getRawDataSize() > inlineMessageBytes)
        if (auto* pool = madeBodyPool.load(std::memory_order_acquire))
            pool->giveBack(message);
}

// The pool stocks two sizes, so a long message of another size, or one that finds the pool dry,
// falls through to an ordinary copy. Time and posting processor are set separately because
// overwriting the bytes does not carry them over from m.
MidiMessage MidiMessageSequence::MidiEventHolder::bodyFor(const MidiMessage& m)
{
    MidiMessage body;
    if (holdersFromPool && m.getRawDataSize() > inlineMessageBytes &&
        bodyPool().take(m.getRawDataSize(), body))
    {
        body.overwriteBytes(m.getRawData(), m.getRawDataSize());
        body.setTimeStamp(m.getTimeStamp());
        body.setPostingProcessor(m.getPostingProcessor());
        return body;
    }
    return m;
}

MidiMessage MidiMessageSequence::MidiEventHolder::bodyFor(const MidiBytes& bytes, double time)
{
    MidiMessage body;
    if (holdersFromPool && bytes.numBytes() > inlineMessageBytes && bodyPool().take(bytes.numBytes(), body))
    {
        body.overwriteBytes(bytes.data(), bytes.numBytes());
        body.setTimeStamp(time);
        return body;
    }
    return MidiMessage(bytes.data(), bytes.numBytes(), time);
}

MidiMessageSequence::RealtimeAllocationScope::~RealtimeAllocationScope()
{
    holdersFromPool = previous;
}

int MidiMessageSequence::getNumPooledHoldersFree()
{
    return holderPool().numFree();
}

// Note-offs are compared by content, since equal events in two sequences have different holders.
// creationTime takes no part. The sizes are compared before the bytes, so std::equal does not read
// past the shorter message.
bool MidiMessageSequence::MidiEventHolder::isEqualTo(const MidiEventHolder& other) const noexcept
{
    auto sameMessage = [](const MidiMessage& a, const MidiMessage& b)
    {
        return a.getTimeStamp() == b.getTimeStamp() && a.getRawDataSize() == b.getRawDataSize() &&
               std::equal(a.getRawData(), a.getRawData() + a.getRawDataSize(), b.getRawData());
    };

    if (!sameMessage(message, other.message))
        return false;
    if (noteOffObject == nullptr || other.noteOffObject == nullptr)
        return noteOffObject == other.noteOffObject;
    return sameMessage(noteOffObject->message, other.noteOffObject->message);
}

//==============================================================================
MidiMessageSequence::MidiMessageSequence(const MidiMessageSequence& other)
{
    list.reserve(other.list.size());
    for (const auto& e : other.list)
        list.push_back(std::make_unique<MidiEventHolder>(e->message, 0.0));
}

MidiMessageSequence& MidiMessageSequence::operator=(const MidiMessageSequence& other)
{
    if (this != &other)
    {
        // The copy is complete before anything changes, so a failed allocation leaves this
        // sequence as it was. The old holders are destroyed with the local copy.
        MidiMessageSequence copy(other);
        swapWith(copy);
    }
    return *this;
}

bool MidiMessageSequence::copyWithinRoom(const MidiMessageSequence& other)
{
    // Both tests come before the first push_back, so a refusal leaves the list untouched and the
    // loop cannot reallocate it. Room for 8 events and a source of 9 gives false.
    if (!list.empty() || getRoom() < other.getNumEvents())
        return false;
    for (const auto& e : other.list)
        list.push_back(std::make_unique<MidiEventHolder>(e->message, 0.0));
    return true;
}

void MidiMessageSequence::swapWith(MidiMessageSequence& other) noexcept
{
    list.swap(other.list);
}

MidiMessageSequence::MidiEventHolder* MidiMessageSequence::getEventPointer(int index) const noexcept
{
    if (index < 0 || index >= getNumEvents())
        return nullptr;
    return list[static_cast<size_t>(index)].get();
}

int MidiMessageSequence::getIndexOf(const MidiEventHolder* event) const noexcept
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == event)
            return static_cast<int>(i);
    return -1;
}

// False both ways for two controllers, or two non-controllers, at the same time; the stable sort
// then leaves them in insertion order.
bool MidiMessageSequence::comesBefore(const MidiMessage& a, const MidiMessage& b) noexcept
{
    const double ta = a.getTimeStamp();
    const double tb = b.getTimeStamp();
    if (ta != tb)
        return ta < tb;
    return a.isController() && !b.isController();
}

double MidiMessageSequence::getEventTime(int index) const noexcept
{
    if (const auto* e = getEventPointer(index))
        return e->message.getTimeStamp();
    return 0.0;
}

int MidiMessageSequence::getIndexOfMatchingKeyUp(int index) const noexcept
{
    if (const auto* e = getEventPointer(index))
        if (e->noteOffObject != nullptr)
            return getIndexOf(e->noteOffObject);
    return -1;
}

double MidiMessageSequence::getTimeOfMatchingKeyUp(int index) const noexcept
{
    if (const auto* e = getEventPointer(index))
        if (e->noteOffObject != nullptr)
            return e->noteOffObject->message.getTimeStamp();
    return 0.0;
}

// A binary search, so the list must be in sequence order. With a controller at 5, a note at 5 and
// a note at 7, time 5 gives index 1 and time 6 gives index 2.
int MidiMessageSequence::getNextIndexAtTime(double time) const noexcept
{
    // Lower bound of a non-controller probe at the time: controllers at that very time come before it.
    const auto found = std::partition_point(list.begin(), list.end(),
                                            [time](const auto& e)
                                            {
                                                const double t = e->message.getTimeStamp();
                                                return t < time || (t == time && e->message.isController());
                                            });
    return static_cast<int>(found - list.begin());
}

// Searches from the end, which takes few steps when events arrive in time order. The strict
// comparison stops at an equal time: a new event at 2 among times 1, 2, 2, 5 goes to index 3.
void MidiMessageSequence::insertByTime(std::unique_ptr<MidiEventHolder> holder)
{
    const double time = holder->message.getTimeStamp();
    auto position = list.end();
    while (position != list.begin() && time < (*(position - 1))->message.getTimeStamp())
        --position;
    list.insert(position, std::move(holder));
}

// Expects a holder that has left the list, to which no link points and which owns no detached
// note-off; replaceEventsIf sees to that. The link and creation time are reset so the holder
// counts as a new event.
MidiMessageSequence::MidiEventHolder* MidiMessageSequence::reinsert(std::unique_ptr<MidiEventHolder> holder,
                                                                    const MidiBytes& bytes, double time)
{
    holder->message.overwriteBytes(bytes.data(), bytes.numBytes());
    holder->message.setTimeStamp(time);
    holder->noteOffObject = nullptr;
    holder->creationTime = nowMilliseconds();
    auto* raw = holder.get();
    insertByTime(std::move(holder));
    return raw;
}

MidiMessageSequence::MidiEventHolder* MidiMessageSequence::addEvent(const MidiBytes& bytes, double time)
{
    auto holder = std::make_unique<MidiEventHolder>(bytes, time, nowMilliseconds());
    auto* raw = holder.get();
    insertByTime(std::move(holder));
    return raw;
}

MidiMessageSequence::MidiEventHolder* MidiMessageSequence::addEvent(const MidiMessage& newMessage,
                                                                    double timeAdjustment)
{
    auto holder = std::make_unique<MidiEventHolder>(newMessage, nowMilliseconds());
    // Must precede insertByTime, which reads the final time from the message.
    holder->message.addToTimeStamp(timeAdjustment);
    auto* raw = holder.get();
    insertByTime(std::move(holder));
    return raw;
}

// With open note-ons of one pitch at 0 and 4, a note-off at 6 ends the one at 4 and leaves the one
// at 0 open. The false passed to isNoteOn keeps note-ons of velocity 0, which act as note-offs,
// from being taken for starts.
bool MidiMessageSequence::addNoteOff(const MidiMessage& noteOff)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        auto* e = it->get();
        if (e->noteOffObject == nullptr && e->message.isNoteOn(false) &&
            sameNoteAndChannel(e->message, noteOff))
        {
            auto holder = std::make_unique<MidiEventHolder>(noteOff, nowMilliseconds());
            e->noteOffObject = holder.get();
            // The insertion invalidates the iterator of this loop, so the method returns right
            // after it.
            insertByTime(std::move(holder));
            return true;
        }
    }

    // Called while recording, on the audio thread: the answer is the report, nothing is logged.
    return false;
}

MidiMessageSequence::MidiEventHolder* MidiMessageSequence::addNotePair(const MidiMessage& noteOn,
                                                                       const MidiMessage& noteOff)
{
    auto* on = addEvent(noteOn);
    on->noteOffObject = addEvent(noteOff);
    return on;
}

// The other sequence must not be this one, because push_back would disturb the loop over it. The
// window is moved into the source's time: adjustment 100 and window [100, 200) select source times
// [0, 100). A note there at 90 ending at 120 is copied to 190 with a detached note-off at 220.
void MidiMessageSequence::addSequence(const MidiMessageSequence& other, double timeAdjustment,
                                      double firstAllowableTime, double endOfAllowableTime)
{
    const double first = firstAllowableTime - timeAdjustment;
    const double end = endOfAllowableTime - timeAdjustment;
    const double now = nowMilliseconds();

    for (const auto& e : other.list)
    {
        const double t = e->message.getTimeStamp();
        if (t < first || t >= end)
            continue;

        list.push_back(std::make_unique<MidiEventHolder>(e->message, now));
        auto* copy = list.back().get();
        copy->message.setTimeStamp(t + timeAdjustment);

        if (e->noteOffObject != nullptr && e->noteOffObject->message.getTimeStamp() >= end)
        {
            copy->detachedNoteOff = std::make_unique<MidiEventHolder>(e->noteOffObject->message, now);
            copy->detachedNoteOff->message.addToTimeStamp(timeAdjustment);
            // Being linked already, this note is passed over by updateMatchedPairs, which keeps
            // its length from being changed by a later note-off.
            copy->noteOffObject = copy->detachedNoteOff.get();
        }
    }

    sort();
}

void MidiMessageSequence::removeLinksTo(const MidiEventHolder* target) noexcept
{
    for (auto& e : list)
        if (e->noteOffObject == target)
            e->noteOffObject = nullptr;
}

void MidiMessageSequence::removeHolder(const MidiEventHolder* holder) noexcept
{
    // Links go first, since erasing destroys the holder and would leave them dangling. A note-on
    // that loses its note-off this way counts as unmatched again.
    removeLinksTo(holder);
    const auto position =
        std::find_if(list.begin(), list.end(), [holder](const auto& e) { return e.get() == holder; });
    if (position != list.end())
        list.erase(position);
}

void MidiMessageSequence::deleteEvent(int index, bool deleteMatchingNoteUp)
{
    auto* event = getEventPointer(index);
    if (event == nullptr)
        return;

    // Remove by identity: deleting the note-off first may shift the index of the event itself.
    if (deleteMatchingNoteUp && event->noteOffObject != nullptr &&
        event->noteOffObject != event->detachedNoteOff.get())
        removeHolder(event->noteOffObject);

    removeHolder(event);
}

void MidiMessageSequence::sort() noexcept
{
    // Insertion sort: stable, no allocation, and linear on the nearly sorted lists this class holds.
    for (size_t i = 1; i < list.size(); ++i)
    {
        if (!comesBefore(list[i]->message, list[i - 1]->message))
            continue;

        // Leaves a null slot at j that moves down with the loop; comparisons read list[j - 1],
        // never the empty slot.
        auto moving = std::move(list[i]);
        size_t j = i;
        while (j > 0 && comesBefore(moving->message, list[j - 1]->message))
        {
            list[j] = std::move(list[j - 1]);
            --j;
        }
        list[j] = std::move(moving);
    }
}

// Needs the list in time order, since it looks forward from each open note-on. For one pitch
// struck at 0 and 4 and released at 6, the first note gets a new note-off at 4, and the second is
// then linked to the one at 6.
void MidiMessageSequence::updateMatchedPairs()
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        auto* noteOn = list[i].get();
        const auto& m = noteOn->message;
        if (noteOn->noteOffObject != nullptr || !m.isNoteOn(false))
            continue;

        for (size_t j = i + 1; j < list.size(); ++j)
        {
            auto* candidate = list[j].get();
            const auto& c = candidate->message;
            if (!sameNoteAndChannel(c, m))
                continue;

            // Tested before isNoteOn; the true makes a note-on of velocity 0 count as a note-off.
            if (c.isNoteOff(true))
            {
                noteOn->noteOffObject = candidate;
                break;
            }

            if (c.isNoteOn(false))
            {
                // Struck again before it ended: end the first note where the second begins. A channel
                // that is not 1-16 (a malformed extended note) cannot carry a note-off; leave it open.
                if (isValidChannel(m.getChannel()))
                {
                    auto inserted = std::make_unique<MidiEventHolder>(
                        MidiMessage(MidiMessage::noteOff(m.getChannel(), m.getNoteNumber(), std::uint8_t(0)),
                                    c.getTimeStamp()),
                        nowMilliseconds());
                    noteOn->noteOffObject = inserted.get();
                    // Goes in just before the second note-on, which moves to j + 1. The outer loop
                    // is still at i, below j, so it reaches that note later.
                    list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), std::move(inserted));
                }
                break;
            }
        }
    }
}

} // namespace orvane
