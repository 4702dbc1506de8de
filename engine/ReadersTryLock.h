#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace orvane
{

/** Guards a list that several threads read and one rarely changes: readers never exclude each other and never
    wait (a try fails only while a change is under way), so the audio thread and the read-ahead thread can
   both read at once; a writer waits for the readers already in, then has the list alone. */
class ReadersTryLock
{
public:
    bool tryEnterRead() noexcept
    {
        if (writing.load())
            return false;
        readers.fetch_add(1);
        if (writing.load())
        {
            readers.fetch_sub(1);
            return false;
        }
        return true;
    }

    /** For threads that may wait (the main thread): tries until no change is under way. */
    void enterRead() noexcept
    {
        while (!tryEnterRead())
            std::this_thread::yield();
    }

    void exitRead() noexcept { readers.fetch_sub(1); }

    void enterWrite()
    {
        writers.lock();
        writing.store(true);
        while (readers.load() != 0)
            std::this_thread::yield();
    }

    void exitWrite()
    {
        writing.store(false);
        writers.unlock();
    }

    class ScopedTryRead
    {
    public:
        explicit ScopedTryRead(ReadersTryLock& l) noexcept : lock(l), entered(l.tryEnterRead()) {}
        ~ScopedTryRead()
        {
            if (entered)
                lock.exitRead();
        }
        bool isLocked() const noexcept { return entered; }

    private:
        ReadersTryLock& lock;
        const bool entered;
    };

    class ScopedRead
    {
    public:
        explicit ScopedRead(ReadersTryLock& l) noexcept : lock(l) { lock.enterRead(); }
        ~ScopedRead() { lock.exitRead(); }

    private:
        ReadersTryLock& lock;
    };

    class ScopedWrite
    {
    public:
        explicit ScopedWrite(ReadersTryLock& l) : lock(l) { lock.enterWrite(); }
        ~ScopedWrite() { lock.exitWrite(); }

    private:
        ReadersTryLock& lock;
    };

private:
    std::atomic<bool> writing{ false };
    std::atomic<int> readers{ 0 };
    std::mutex writers;
};

} // namespace orvane
