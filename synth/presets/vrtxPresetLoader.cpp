/*
 * Reads preset files on a thread of its own and passes each result to the audio thread through one
 * slot. A request packs three positions into one atomic word, raises the process lock and posts a
 * semaphore. run() then wakes, takes the waiting requests together, reads the latest positions
 * under the tree's lock, fills the slot and lowers the process lock once for each request taken.
 * start() must run before requests are served, and stop() joins the thread before the semaphore is
 * destroyed.
 */
#include "synth/presets/vrtxPresetLoader.h"

#include "synth/VorthelV.h"
#include "synth/presets/vrtxBank.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxPresetFile.h"
#include "synth/presets/vrtxPresetTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vrtx
{

namespace
{
// Three fields of 21 bits take 63 of the 64, so one atomic store carries a whole set of positions
// and a reader cannot see a mix of two requests.
constexpr int kPositionBits = 21;
constexpr std::uint64_t kPositionMask = (std::uint64_t(1) << kPositionBits) - 1;
constexpr int kLowestPosition = -(1 << (kPositionBits - 1));
constexpr int kHighestPosition = (1 << (kPositionBits - 1)) - 1;

// Flipping the sign bit and then subtracting it restores negatives: a field of 0x1FFFFF becomes
// 0x0FFFFF, and less 0x100000 that is -1.
int unpackField(std::uint64_t packed, int field)
{
    const auto bits = static_cast<std::uint32_t>((packed >> (field * kPositionBits)) & kPositionMask);
    // Sign-extend the field.
    const std::uint32_t sign = std::uint32_t(1) << (kPositionBits - 1);
    return static_cast<int>((bits ^ sign)) - static_cast<int>(sign);
}

void copyName(char* destination, const char* source)
{
    std::snprintf(destination, LoadedPreset::kNameSize, "%s", source);
}

/** The host's overdrive values of a file, caught for later instead of reaching the host from this thread. */
void catchOverdrive(float value, void* context)
{
    auto& loaded = *static_cast<LoadedPreset*>(context);
    loaded.hasOverdrive = true;
    loaded.overdrive = value;
}

void catchOverdrivePost(float value, void* context)
{
    auto& loaded = *static_cast<LoadedPreset*>(context);
    loaded.hasOverdrivePost = true;
    loaded.overdrivePost = value;
}
} // namespace

const ProgramRecord& LoadedPreset::loadBaseline()
{
    static const ProgramRecord baseline = []
    {
        ProgramRecord record;
        record.initDefaults();
        record.setControlMapIndex(0);
        return record;
    }();
    return baseline;
}

vrtxPresetLoader::vrtxPresetLoader(vrtxPresetTree& treeToRead, ProcessLockImpl& lock)
    : tree(treeToRead), processLock(lock)
{
    sem_init(&wake, 0, 0);
    // Built here, so later calls on the loader and audio threads only read it.
    LoadedPreset::loadBaseline();
}

vrtxPresetLoader::~vrtxPresetLoader()
{
    stop();
    sem_destroy(&wake);
}

void vrtxPresetLoader::start()
{
    if (running.exchange(true))
        return;
    stopping.store(false);
    thread = std::thread([this] { run(); });
}

void vrtxPresetLoader::stop()
{
    if (!running.load())
        return;
    // Set before the post, so the woken thread sees it. A read under way is finished first, since
    // run() looks at the flag only after a wake.
    stopping.store(true);
    sem_post(&wake);
    if (thread.joinable())
        thread.join();
    running.store(false);
    lowerLock(pendingRequests.exchange(0));
    {
        // Going through the mutex keeps a waiter from testing the old state and falling asleep
        // just after the notification.
        std::lock_guard<std::mutex> held(idleMutex);
        reading = false;
    }
    idleChanged.notify_all();
}

std::uint64_t vrtxPresetLoader::pack(int bank, int subBank, int preset)
{
    auto field = [](int position, int index)
    {
        // Clamped before masking, or a large position would change sign: 2000000 cut to 21 bits
        // would come back as -97152.
        const int cut = std::clamp(position, kLowestPosition, kHighestPosition);
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cut)) & kPositionMask)
               << (index * kPositionBits);
    };
    return field(bank, 0) | field(subBank, 1) | field(preset, 2);
}

void vrtxPresetLoader::request(int bank, int subBank, int preset)
{
    // Stored before the count goes up, so a loader that takes the count finds these positions or
    // newer ones.
    requestedPositions.store(pack(bank, subBank, preset), std::memory_order_release);
    // Silent from the next block on; the loader lowers this share once the read is handed over.
    processLock.lockCount.fetch_add(1);
    pendingRequests.fetch_add(1, std::memory_order_acq_rel);
    sem_post(&wake);
}

void vrtxPresetLoader::waitUntilIdle()
{
    std::unique_lock<std::mutex> held(idleMutex);
    idleChanged.wait(held, [this] { return !running.load() || (pendingRequests.load() == 0 && !reading); });
}

void vrtxPresetLoader::lowerLock(int times)
{
    for (int i = 0; i < times; ++i)
        processLock.lowerProcessLock();
}

void vrtxPresetLoader::run()
{
    for (;;)
    {
        while (sem_wait(&wake) != 0 && errno == EINTR)
        {
        }
        if (stopping.load())
            return;

        int taken = 0;
        {
            // Count and flag change under one hold of the mutex; between them waitUntilIdle()
            // would see no request and no read, and return early. Three requests may be taken in
            // one pass, and the two wakes left over then find 0.
            std::lock_guard<std::mutex> held(idleMutex);
            taken = pendingRequests.exchange(0, std::memory_order_acq_rel);
            reading = taken > 0;
        }
        if (taken > 0)
        {
            const std::uint64_t positions = requestedPositions.load(std::memory_order_acquire);
            readPreset(tree, unpackField(positions, 0), unpackField(positions, 1), unpackField(positions, 2),
                       working);
            handOver(working);
            lowerLock(taken);
        }
        {
            std::lock_guard<std::mutex> held(idleMutex);
            reading = false;
        }
        idleChanged.notify_all();
    }
}

void vrtxPresetLoader::handOver(const LoadedPreset& loaded)
{
    // A result nobody took yet is replaced; one being applied is waited for (a copy of a few kilobytes).
    for (;;)
    {
        int state = slotState.load(std::memory_order_acquire);
        if ((state == kEmpty || state == kReady) &&
            slotState.compare_exchange_weak(state, kWriting, std::memory_order_acq_rel))
            break;
        std::this_thread::yield();
    }
    slot = loaded;
    slotState.store(kReady, std::memory_order_release);
}

int vrtxPresetLoader::wrap(int position, int count)
{
    // Not a modulo: with 4 entries, 9 gives 0 and -5 gives 3. The empty list is tested first, or a
    // negative position in it would give -1.
    if (count <= 0 || position >= count)
        return 0;
    if (position < 0)
        return count - 1;
    return position;
}

void vrtxPresetLoader::readPreset(vrtxPresetTree& tree, int bank, int subBank, int preset,
                                  LoadedPreset& result)
{
    auto held = tree.lock();

    // The loader reuses its result object, so flags and record are reset here. The names are not,
    // and they count only when result is 0.
    result.result = 1;
    result.hasOverdrive = false;
    result.hasOverdrivePost = false;
    result.record = LoadedPreset::loadBaseline();

    result.bankCount = tree.getNumBanks();
    result.bank = wrap(bank, result.bankCount);
    result.subBankCount = tree.getNumSubBanks(result.bank);
    result.subBank = wrap(subBank, result.subBankCount);
    result.presetCount = std::max(tree.getNumPresets(result.bank, result.subBank), 0);
    result.preset = wrap(preset, result.presetCount);

    // A preset of the combined bank lives in its home folder.
    int fileBank = result.bank;
    int fileSubBank = result.subBank;
    int filePreset = result.preset;
    vrtxPreset* record = nullptr;
    if (const vrtxBank* selected = tree.getBank(result.bank))
        if (const vrtxSubBank* list = selected->getSubBank(result.subBank))
            record = list->getPreset(result.preset);
    // Only the file positions change; result keeps the place in the combined bank.
    if (result.bank == tree.getNumBanksWithoutAll() && record != nullptr)
    {
        fileBank = record->originBank;
        fileSubBank = record->originSubBank;
        filePreset = record->originPreset;
    }

    std::unique_ptr<vrtxCCPFileIO> file = tree.openPresetForReading(fileBank, fileSubBank, filePreset);
    if (file == nullptr)
        return;

    copyName(result.bankName, tree.getBankName(result.bank));
    copyName(result.subBankName, tree.getSubBankName(result.bank, result.subBank));
    copyName(result.presetName, tree.getPresetName(result.bank, result.subBank, result.preset));
    result.record.setPath(result.bankName, result.subBankName, result.presetName);
    // Set before the read so that a channel in the file wins.
    result.record.setParameter(ProgramRecord::kMidiChannelId, 0.0f);

    VorthelV::HostHooks caught;
    caught.overdriveValueChanged.set(&catchOverdrive, &result);
    caught.overdrivePostValueChanged.set(&catchOverdrivePost, &result);
    vrtxPresetFile::read(*file, result.record, record, &caught);
    file->close();
    result.result = 0;
}

} // namespace vrtx
