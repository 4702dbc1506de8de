#pragma once

#include "synth/ProcessLockImpl.h"
#include "synth/ProgramRecord.h"

#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vrtx
{

class vrtxPresetTree;

/** One preset as read from the store, ready to be put in place of the instrument's program: the positions
    it was read from (wrapped into the lists), the list sizes, its names and its program record.

    The record starts as the default program (loadBaseline()) with the preset's path and the omni channel,
    then takes every word the file gives. The overdrive values live with the host, not in the record: they
    are kept here until the program is put in place. */
struct LoadedPreset
{
    static constexpr std::size_t kNameSize = 128;

    /** 0 when the file was read, 1 when it could not be opened (the record is then the default program). */
    int result = 1;
    int bank = 0;
    int subBank = 0;
    int preset = 0;
    int bankCount = 0;
    int subBankCount = 0;
    int presetCount = 0;
    char bankName[kNameSize] = {};
    char subBankName[kNameSize] = {};
    char presetName[kNameSize] = {};
    ProgramRecord record;

    bool hasOverdrive = false;
    bool hasOverdrivePost = false;
    float overdrive = 0.0f;
    float overdrivePost = 0.0f;

    /** What the record holds before a file is read: the default program, no control map. Words of a loaded
        record that differ from it are the ones the file set. */
    static const ProgramRecord& loadBaseline();
};

/** Reads presets off the audio thread. A request (any thread, never blocks) raises the instrument's process
    lock so it renders silence, and wakes the loader thread; the loader reads the selected preset's file under
    the tree's lock, parses it, hands the result over through a single slot, and only then lowers the lock.
    The audio thread takes the result between blocks with applyReady().

    Requests that arrive while one is being read are folded into the next read of the latest positions; the
    lock stays raised until that read is handed over, so the instrument is silent from the first request
    until the last result is ready.

    Threads: request() from any thread (audio included); applyReady() on the audio thread; start(), stop()
    and waitUntilIdle() on the thread that owns the instrument. */
class vrtxPresetLoader
{
public:
    /** Largest position a request carries; larger ones are read as the last one. */
    static constexpr int kMaxPosition = (1 << 21) - 1;

    vrtxPresetLoader(vrtxPresetTree& tree, ProcessLockImpl& processLock);
    ~vrtxPresetLoader();
    vrtxPresetLoader(const vrtxPresetLoader&) = delete;
    vrtxPresetLoader& operator=(const vrtxPresetLoader&) = delete;

    void start();
    /** Ends the thread; requests not yet read are dropped and their share of the lock is lowered. */
    void stop();

    /** Asks for the preset at these positions; they are wrapped into the tree's lists when read. */
    void request(int bank, int subBank, int preset);

    /** Puts a handed-over result in place through apply(const LoadedPreset&); false when none is waiting.
        Never blocks. */
    template <typename Apply> bool applyReady(Apply&& apply)
    {
        int expected = kReady;
        if (!slotState.compare_exchange_strong(expected, kApplying, std::memory_order_acq_rel))
            return false;
        apply(static_cast<const LoadedPreset&>(slot));
        slotState.store(kEmpty, std::memory_order_release);
        return true;
    }

    bool hasReadyResult() const { return slotState.load(std::memory_order_acquire) == kReady; }

    /** Blocks until every request made so far has been read and handed over (not necessarily applied). */
    void waitUntilIdle();

    /** A position against a list of count entries: at or past the end is the first, below 0 the last; an
        empty list has only position 0. */
    static int wrap(int position, int count);

    /** Reads the preset at these positions (wrapped) into result; takes the tree's lock and waits for it.
        The thread's own work, open for a caller that wants a load without the thread. */
    static void readPreset(vrtxPresetTree& tree, int bank, int subBank, int preset, LoadedPreset& result);

private:
    enum SlotState : int
    {
        kEmpty,
        kWriting,
        kReady,
        kApplying,
    };

    void run();
    void handOver(const LoadedPreset& loaded);
    void lowerLock(int times);

    static std::uint64_t pack(int bank, int subBank, int preset);

    vrtxPresetTree& tree;
    ProcessLockImpl& processLock;

    sem_t wake{};
    std::thread thread;
    std::atomic<bool> running{ false };
    std::atomic<bool> stopping{ false };

    std::atomic<std::uint64_t> requestedPositions{ 0 };
    std::atomic<int> pendingRequests{ 0 };

    LoadedPreset working;
    LoadedPreset slot;
    std::atomic<int> slotState{ kEmpty };

    std::mutex idleMutex;
    std::condition_variable idleChanged;
    bool reading = false;
};

} // namespace vrtx
