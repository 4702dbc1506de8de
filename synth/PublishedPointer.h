#pragma once

#include <atomic>
#include <memory>
#include <vector>

namespace vrtx
{

/** An immutable object that one thread replaces whole while others read it without a lock, a wait or an
    allocation: the audio thread always sees one complete object, the old or the new, never half of each.

    A replaced object is deleted only when no reader is in: publish() frees what it retired as soon as it
   finds no reader, else keeps it for a later publish() or the destructor. Readers hold a Reader only for as
   long as they look at the object.

    Threads: publish() and the destructor on one thread at a time (they may allocate); read() on any thread.
 */
template <typename T> class PublishedPointer
{
public:
    PublishedPointer() = default;
    explicit PublishedPointer(std::unique_ptr<const T> first) : current(first.release()) {}
    ~PublishedPointer() { delete current.load(); }

    PublishedPointer(const PublishedPointer&) = delete;
    PublishedPointer& operator=(const PublishedPointer&) = delete;

    /** The object as it stood when the reader came in (nullptr when none is published); it stays alive while
        the reader does. */
    class Reader
    {
    public:
        explicit Reader(const PublishedPointer& owner) noexcept : readers(owner.readers)
        {
            // Counted before it is loaded: a publisher that then finds no reader knows every later reader
            // loads what it published.
            readers.fetch_add(1);
            object = owner.current.load();
        }
        ~Reader() { readers.fetch_sub(1); }

        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        const T* get() const noexcept { return object; }
        const T* operator->() const noexcept { return object; }
        const T& operator*() const noexcept { return *object; }
        explicit operator bool() const noexcept { return object != nullptr; }

    private:
        std::atomic<int>& readers;
        const T* object = nullptr;
    };

    Reader read() const noexcept { return Reader(*this); }

    /** Puts next (nullptr: nothing) in place of the current object. */
    void publish(std::unique_ptr<const T> next)
    {
        if (const T* replaced = current.exchange(next.release()))
            retired.emplace_back(replaced);
        if (readers.load() == 0)
            retired.clear();
    }

    /** Replaced objects still waiting for their readers to leave (for tests). */
    int retiredCount() const { return static_cast<int>(retired.size()); }

private:
    mutable std::atomic<int> readers{ 0 };
    std::atomic<const T*> current{ nullptr };
    std::vector<std::unique_ptr<const T>> retired;
};

} // namespace vrtx
