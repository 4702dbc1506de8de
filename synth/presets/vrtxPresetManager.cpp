/*
 * Ties one instrument to a preset tree that several instruments can share: it answers list
 * queries, moves the selection, loads, saves and deletes. A load runs from requestLoad() through
 * the loader's thread to landWaitingPreset(), where applyLoaded() puts the program in place and
 * placeSelection() finds its position again. Changes to the tree come back as notifications, and
 * relocate() then follows the selected sound by its target names. Positions in the selection move
 * under the tree's lock, which the audio thread only tries and does not wait for. attach() has to
 * come before loads, saves and deletions.
 */
#include "synth/presets/vrtxPresetManager.h"

#include "synth/ParameterDispatch.h"
#include "synth/VorthelV.h"
#include "synth/presets/vrtxBank.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxControlMap.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetFile.h"
#include "synth/presets/vrtxPresetTree.h"
#include "synth/presets/vrtxSubBank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace vrtx
{

namespace
{
// Sent to the host at the start of every landing, so a preset whose file gives no overdrive does
// not inherit the values of the one before.
constexpr float kResetOverdrive = 0.0f;
constexpr float kResetOverdrivePost = 1.0f;

// Cuts a name that is too long to kNameSize - 1 characters and always ends it with a zero.
void copyName(char* destination, const std::string& source)
{
    std::snprintf(destination, PresetSelection::kNameSize, "%s", source.c_str());
}

// Gives a position as a fraction of its list: entry 3 of 8 is 0.375 and the last one 0.875, so 1
// is not reached. An empty list gives 0 instead of a division by zero.
float positionWord(int index, int count)
{
    return count > 0 ? float(index) / float(count) : 0.0f;
}

template <typename Function, typename... Args> void callHook(VorthelV::Hook<Function>& hook, Args... args)
{
    hook.call(args...);
}

// The pointer leads into the tree, so the caller holds the tree's lock for as long as it uses it.
// A missing bank comes back as null, which the helpers below turn into null or -1 in their turn.
vrtxSubBank* subBankAt(const vrtxPresetTree& tree, int bank, int subBank)
{
    const vrtxBank* list = tree.getBank(bank);
    return list != nullptr ? list->getSubBank(subBank) : nullptr;
}

vrtxPreset* presetAt(const vrtxPresetTree& tree, int bank, int subBank, int preset)
{
    const vrtxSubBank* list = subBankAt(tree, bank, subBank);
    return list != nullptr ? list->getPreset(preset) : nullptr;
}

int indexOfSubBank(const vrtxPresetTree& tree, int bank, const std::string& name)
{
    const vrtxBank* list = tree.getBank(bank);
    return list != nullptr ? list->indexOfSubBank(name) : -1;
}

int indexOfPreset(const vrtxPresetTree& tree, int bank, int subBank, const std::string& name)
{
    const vrtxSubBank* list = subBankAt(tree, bank, subBank);
    return list != nullptr ? list->indexOfPreset(name) : -1;
}

/** The position in a sub-bank of the "All" bank of the preset that lives at the given home; -1 when it is
    not listed there. */
int indexOfMergedPreset(const vrtxPresetTree& tree, int bank, int subBank, int homeBank, int homeSubBank,
                        int homePreset)
{
    const vrtxSubBank* list = subBankAt(tree, bank, subBank);
    if (list == nullptr)
        return -1;
    for (int p = 0; p < list->getNumPresets(); ++p)
    {
        // Compared by home position and not by name, because two banks may each hold a preset of
        // the same name in the same merged list.
        const vrtxPreset* preset = list->getPreset(p);
        if (preset->originBank == homeBank && preset->originSubBank == homeSubBank &&
            preset->originPreset == homePreset)
            return p;
    }
    return -1;
}

/** The process-wide store: made with the first instrument, kept until the process ends. */
struct SharedStore
{
    // Declared before the tree, which is built from it: members are made in this order and
    // destroyed in the reverse one.
    vrtxFileSettings settings = vrtxFileSettings::makeInstrumentSettings();
    vrtxPresetTree tree{ settings };
};

// Each call makes a new manager, but the static store is built once, on the first call, so every
// manager made here works on the same tree and settings.
std::unique_ptr<PresetStoreAccess> makeSharedManager()
{
    static SharedStore store;
    return std::make_unique<vrtxPresetManager>(store.tree, store.settings);
}
} // namespace

// ---- Forwarders ----------------------------------------------------------------------------------------

void vrtxPresetManager::NumberForwarder::nrpnValue(int parameter, int value)
{
    // The pointer is null before attach() and after detach(); numbers that arrive then are
    // dropped.
    if (instrument != nullptr)
        instrument->handleNRPN(parameter, value);
}

void vrtxPresetManager::NumberForwarder::pitchBendRange(int semitones)
{
    if (instrument != nullptr)
        instrument->setPitchBendRange(semitones);
}

void vrtxPresetManager::ValueForwarder::setParameter(int parameterId, float value)
{
    if (instrument != nullptr)
        instrument->forwardParameter(parameterId, value);
}

// ---- Life ----------------------------------------------------------------------------------------------

vrtxPresetManager::vrtxPresetManager(vrtxPresetTree& treeToUse, vrtxFileSettings& settingsToUse)
    : tree(treeToUse), settings(settingsToUse), controls(&numberForwarder),
      cachedSubBankCounts(std::make_unique<std::array<std::atomic<int>, kCachedBanks>>()),
      cachedPresetCounts(
          std::make_unique<std::array<std::array<std::atomic<int>, kCachedSubBanks>, kCachedBanks>>())
{
}

// Detaching here stops the loader and takes this object off the tree's listeners, so no later
// notification reaches a destroyed manager.
vrtxPresetManager::~vrtxPresetManager()
{
    if (instrument != nullptr)
        detach(*instrument);
}

// Gives null when the instrument's store is of another type, since the cast is done on a pointer.
vrtxPresetManager* vrtxPresetManager::of(VorthelV& instrument)
{
    return dynamic_cast<vrtxPresetManager*>(&instrument.getPresetStore());
}

// Needs an attached instrument; the public calls that get here test the pointer first.
PresetSelection& vrtxPresetManager::selection()
{
    return instrument->getSelection();
}

void vrtxPresetManager::attach(VorthelV& newInstrument)
{
    instrument = &newInstrument;
    numberForwarder.instrument = &newInstrument;
    valueForwarder.instrument = &newInstrument;
    newInstrument.getSelection().saveToNewBank = false;

    // The instrument is passed as the process lock too: requests raise its lock count, and the
    // loader's thread lowers it.
    loader = std::make_unique<vrtxPresetLoader>(tree, newInstrument);
    loader->start();

    {
        // Registration and the first filling of the cache share one hold of the lock. A change
        // made between the two would otherwise be missing from the cached counts until the next
        // notification.
        auto held = tree.lock();
        tree.addListener(this);
        refreshCountCache();
    }

    bankExchange = std::make_unique<vrtxBankExchange>(tree, settings, &newInstrument.getSelection());
    // Every new instrument looks for factory banks; those already stored are not imported again.
    static std::mutex autoloadMutex;
    // The mutex is static and so shared by all managers. Instruments that start together look for
    // banks one after the other, and the later one finds what the earlier one has stored.
    const std::lock_guard<std::mutex> autoloading(autoloadMutex);
    const auto failed = bankExchange->autoloadBanks();
    autoloadFailures.insert(autoloadFailures.end(), failed.begin(), failed.end());
}

std::vector<std::string> vrtxPresetManager::takeAutoloadFailures()
{
    // Hands the list out and leaves an empty one behind, so each failure is reported once.
    return std::exchange(autoloadFailures, {});
}

void vrtxPresetManager::detach(VorthelV& leaving)
{
    // A call for an instrument that is not the attached one changes nothing, and neither does a
    // second detach.
    if (instrument != &leaving)
        return;
    // Stopped before the tree's lock is taken: stop() joins the thread, and that thread may itself
    // be waiting for the tree to read a file. Joining it with the lock held would hang both.
    if (loader != nullptr)
        loader->stop();
    {
        auto held = tree.lock();
        tree.removeListener(this);
    }
    // Cleared last, once the loader has ended and no notification can come in; from here on the
    // forwarders drop what they get.
    numberForwarder.instrument = nullptr;
    valueForwarder.instrument = nullptr;
    instrument = nullptr;
}

// ---- Lists ---------------------------------------------------------------------------------------------

void vrtxPresetManager::refreshCountCache()
{
    // The caller holds the tree's lock. The whole table is rewritten each time, so a bank that
    // went away leaves no old count behind.
    const int banks = tree.getNumBanks();
    cachedBankCount.store(banks);
    for (int b = 0; b < kCachedBanks; ++b)
    {
        const int subBanks = b < banks ? tree.getNumSubBanks(b) : 0;
        (*cachedSubBankCounts)[std::size_t(b)].store(subBanks);
        // Entries past the end of a list get the answers that stand for nothing there: 0 sub-banks
        // for a bank, -1 presets for a sub-bank.
        auto& presets = (*cachedPresetCounts)[std::size_t(b)];
        for (int s = 0; s < kCachedSubBanks; ++s)
            presets[std::size_t(s)].store(s < subBanks ? tree.getNumPresets(b, s) : -1);
    }
}

// Does not wait: when another thread holds the tree, the count from the last refresh is given
// instead.
int vrtxPresetManager::getNumBanks()
{
    // Whoever holds the tree changes it only between notifications, which refresh the cache.
    if (auto held = tree.tryLock(); held.owns_lock())
        return tree.getNumBanks();
    return cachedBankCount.load();
}

int vrtxPresetManager::getNumSubBanks(int bank)
{
    if (auto held = tree.tryLock(); held.owns_lock())
        return tree.getNumSubBanks(bank);
    // The cache has a fixed size, so a bank beyond kCachedBanks reads as having no sub-banks while
    // the tree is busy, though the tree itself may list some.
    return bank >= 0 && bank < kCachedBanks ? (*cachedSubBankCounts)[std::size_t(bank)].load() : 0;
}

int vrtxPresetManager::getNumPresets(int bank, int subBank)
{
    if (auto held = tree.tryLock(); held.owns_lock())
        return tree.getNumPresets(bank, subBank);
    // -1 is also what the cache holds for a sub-bank that does not exist, so callers that need a
    // size raise it to 0 with std::max.
    if (bank < 0 || bank >= kCachedBanks || subBank < 0 || subBank >= kCachedSubBanks)
        return -1;
    return (*cachedPresetCounts)[std::size_t(bank)][std::size_t(subBank)].load();
}

bool vrtxPresetManager::getProgramName(int bank, int subBank, int preset, char* buffer, std::size_t size)
{
    // The audio thread must not wait for a file being read or saved under this lock, so there a
    // busy tree makes the call fail. Other threads wait. On false the buffer is left as it was.
    auto held = isAudioThread() ? tree.tryLock() : tree.lock();
    if (!held.owns_lock() || presetAt(tree, bank, subBank, preset) == nullptr)
        return false;
    ProgramRecord::formatProgramName(tree.getBankName(bank), tree.getSubBankName(bank, subBank),
                                     tree.getPresetName(bank, subBank, preset), buffer, size);
    return true;
}

int vrtxPresetManager::indexOfBank(const char* name)
{
    auto held = isAudioThread() ? tree.tryLock() : tree.lock();
    // On the audio thread -1 can mean a busy tree as well as an unknown name.
    if (!held.owns_lock() || name == nullptr)
        return -1;
    return tree.indexOfBank(name);
}

bool vrtxPresetManager::presetExists(const char* name, int bank, int subBank)
{
    auto held = isAudioThread() ? tree.tryLock() : tree.lock();
    if (!held.owns_lock() || name == nullptr)
        return false;
    return indexOfPreset(tree, bank, subBank, name) >= 0;
}

std::string vrtxPresetManager::getBankName(int bank)
{
    auto held = tree.lock();
    // The string to return is built before the lock is released, so the caller gets a copy that
    // later changes to the tree cannot touch. The two calls below work the same way.
    return tree.getBankName(bank);
}

std::string vrtxPresetManager::getSubBankName(int bank, int subBank)
{
    auto held = tree.lock();
    return tree.getSubBankName(bank, subBank);
}

std::string vrtxPresetManager::getPresetName(int bank, int subBank, int preset)
{
    auto held = tree.lock();
    return tree.getPresetName(bank, subBank, preset);
}

// ---- Selection and loading -------------------------------------------------------------------------------

void vrtxPresetManager::setPositionWords()
{
    const PresetSelection& sel = selection();
    ProgramRecord& program = instrument->getCurrentProgram();
    // The words are fractions of the list sizes, so the three counts in the selection must be up
    // to date before this runs. Moving a position or changing a count makes them stale.
    program.setParameter(ParameterDispatch::kBankId, positionWord(sel.currentBank, sel.bankCount));
    program.setParameter(ParameterDispatch::kSubBankId, positionWord(sel.currentSubBank, sel.subBankCount));
    program.setParameter(ParameterDispatch::kPresetId, positionWord(sel.currentPreset, sel.presetCount));
}

// Moves the selection and asks for a load only when load is 1. The names in the selection are left
// alone here; applyLoaded() sets them once the file has been read.
void vrtxPresetManager::selectPreset(int bank, int subBank, int preset, int load)
{
    if (instrument == nullptr)
        return;
    {
        auto held = tree.lock();
        PresetSelection& sel = selection();
        // Resolved from the top down, because each list depends on the position chosen above it.
        // With 4 banks, -1 selects bank 3 and 4 selects bank 0, so stepping past either end goes
        // round.
        sel.currentBank = vrtxPresetLoader::wrap(bank, sel.bankCount);
        sel.subBankCount = tree.getNumSubBanks(sel.currentBank);
        sel.currentSubBank = vrtxPresetLoader::wrap(subBank, sel.subBankCount);
        sel.presetCount = std::max(tree.getNumPresets(sel.currentBank, sel.currentSubBank), 0);
        sel.currentPreset = vrtxPresetLoader::wrap(preset, sel.presetCount);
        setPositionWords();
        instrument->publishSelection();
    }
    if (load == 1)
        requestLoad(false);
}

int vrtxPresetManager::loadCurrentPreset()
{
    if (instrument != nullptr)
        requestLoad(false);
    // 0 says nothing about the file: the read comes later on another thread, and its outcome goes
    // into lastLoadResult when the preset lands.
    return 0;
}

void vrtxPresetManager::loadCurrentPreset(VorthelV&)
{
    loadCurrentPreset();
}

// Must not be called with the tree's lock held, since the loader needs that lock to finish the
// read waited for here. The preset is then ready, but it lands only with landWaitingPreset().
void vrtxPresetManager::waitForLoads()
{
    if (loader != nullptr)
        loader->waitUntilIdle();
}

void vrtxPresetManager::requestLoad(bool adjust)
{
    if (loader == nullptr)
        return;
    // Set before the request, so the landing cannot come first and miss it. It is not cleared by a
    // plain request that follows: requests may be folded into one read, and the check is then
    // still due.
    if (adjust)
        adjustAfterLoad.store(true);
    const PresetSelection& sel = selection();
    loader->request(sel.currentBank, sel.currentSubBank, sel.currentPreset);
}

void vrtxPresetManager::placeSelection(PresetSelection& sel, const LoadedPreset& loaded) const
{
    // The tree may have changed since the file was read (an import, a save, a bank sorted in front): the
    // read preset is found again by its names. A name still at the read position keeps that position, so a
    // name the "All" bank lists twice stays on the one that was read.
    const bool named = loaded.result == 0;
    auto differs = [](const char* there, const char* wanted) { return std::strcmp(there, wanted) != 0; };

    sel.bankCount = tree.getNumBanks();
    // Judged by the counts at the time of the read. If bank 4 of 5 was read and a bank has been
    // added since, the combined bank is now at 5, which is what getNumBanksWithoutAll() gives.
    const bool onCombinedBank = loaded.bank == loaded.bankCount - 1;
    int b =
        onCombinedBank ? tree.getNumBanksWithoutAll() : vrtxPresetLoader::wrap(loaded.bank, sel.bankCount);
    // If the sound was read from bank 2 and another bank was sorted in front, the name at 2 no
    // longer matches and the search gives 3. When the name is gone altogether, the wrapped
    // position stays.
    if (named && !onCombinedBank && differs(tree.getBankName(b), loaded.bankName))
        if (const int found = tree.indexOfBank(loaded.bankName); found >= 0)
            b = found;

    // Read from the bank just settled, not from the one in the result: the sub-bank has to be
    // looked up where the bank is now. The preset below follows the same rule.
    sel.subBankCount = tree.getNumSubBanks(b);
    int s = vrtxPresetLoader::wrap(loaded.subBank, sel.subBankCount);
    if (named && differs(tree.getSubBankName(b, s), loaded.subBankName))
        if (const int found = indexOfSubBank(tree, b, loaded.subBankName); found >= 0)
            s = found;

    sel.presetCount = std::max(tree.getNumPresets(b, s), 0);
    int p = vrtxPresetLoader::wrap(loaded.preset, sel.presetCount);
    if (named && differs(tree.getPresetName(b, s, p), loaded.presetName))
        if (const int found = indexOfPreset(tree, b, s, loaded.presetName); found >= 0)
            p = found;

    sel.currentBank = b;
    sel.currentSubBank = s;
    sel.currentPreset = p;
}

void vrtxPresetManager::applyLoaded(VorthelV& target, const LoadedPreset& loaded)
{
    // Everything down to publishSelection() happens even when the file could not be opened. A
    // failed load therefore leaves a silent synth core, the default program and a valid position,
    // not the remains of the previous sound.
    target.allNotesOff();
    target.getSynthCore().reset();
    target.resetProgramToDefault();
    // The overdrive values live with the host, so resetting the program does not reach them and
    // they are reset separately.
    callHook(target.hostHooks.overdriveValueChanged, kResetOverdrive);
    callHook(target.hostHooks.overdrivePostValueChanged, kResetOverdrivePost);

    PresetSelection& sel = target.getSelection();
    // Relies on the tree's lock, which landWaitingPreset() holds around this whole call.
    placeSelection(sel, loaded);
    target.publishSelection();

    if (loaded.result == 0)
    {
        // Both sets of names are filled: relocate() and an ordinary save go by the target names, a
        // save to a new bank by the current ones. After a failed load both keep their old content.
        copyName(sel.currentBankName, loaded.bankName);
        copyName(sel.currentSubBankName, loaded.subBankName);
        copyName(sel.currentPresetName, loaded.presetName);
        copyName(sel.targetBankName, loaded.bankName);
        copyName(sel.targetSubBankName, loaded.subBankName);
        copyName(sel.targetPresetName, loaded.presetName);
        target.updateProgramPath();
        target.setMidiChannel(0);

        // Words the file left alone stay as the reset made them; the channel is the file's or omni.
        ProgramRecord& program = target.getCurrentProgram();
        const ProgramRecord& baseline = LoadedPreset::loadBaseline();
        for (int id = 0; id <= ParameterDispatch::kMaxId; ++id)
        {
            std::uint32_t word = 0;
            std::uint32_t before = 0;
            if (!loaded.record.getWord(id, word) || !baseline.getWord(id, before))
                continue;
            // Raw words are compared, so a file that stores exactly the baseline value counts as
            // leaving that word alone. The channel is copied even when it equals the baseline, so
            // it does not depend on what the reset chose.
            if (word != before || id == ProgramRecord::kMidiChannelId)
                program.setWord(id, word);
        }
        // Sent after the reset values above, so a value from the file is the last one the host
        // hears.
        if (loaded.hasOverdrive)
            callHook(target.hostHooks.overdriveValueChanged, loaded.overdrive);
        if (loaded.hasOverdrivePost)
            callHook(target.hostHooks.overdrivePostValueChanged, loaded.overdrivePost);

        target.setProgram(0);
        target.updateDisplay();
        callHook(target.hostHooks.programDoneChanging);
    }
    lastLoadResult.store(loaded.result);
    // Reading and clearing in one step makes the check run once for each mark. It runs after a
    // failed load too, then on the default program.
    if (adjustAfterLoad.exchange(false))
        target.checkLoadedProgram();
}

// ---- Re-location ---------------------------------------------------------------------------------------

void vrtxPresetManager::bankListChanged()
{
    // All three notifications need the same work: a change in one list can shift the positions in
    // it and replace the lists below.
    relocate();
}

void vrtxPresetManager::subBankListChanged()
{
    relocate();
}

void vrtxPresetManager::presetListChanged()
{
    relocate();
}

// Finds the selected sound again after the tree has changed. A level whose target name is not
// found keeps its old index.
void vrtxPresetManager::relocate()
{
    if (instrument == nullptr)
        return;
    // Often entered by a thread that already holds this lock, as from the failure path of a save,
    // so the tree's lock has to be recursive.
    auto held = tree.lock();
    PresetSelection& sel = selection();

    // The combined bank is always last and has no name of its own to be found by.
    const bool onCombinedBank = sel.bankCount > 0 && sel.currentBank == sel.bankCount - 1;
    // Replaced only after the test above, which needs the old count: with 5 banks and position 4
    // the combined bank was selected, and once the count is 6 it is at 5.
    sel.bankCount = tree.getNumBanks();
    if (onCombinedBank)
        sel.currentBank = sel.bankCount - 1;
    else if (const int b = tree.indexOfBank(sel.targetBankName); b >= 0)
        sel.currentBank = b;

    sel.subBankCount = tree.getNumSubBanks(sel.currentBank);
    if (const int s = indexOfSubBank(tree, sel.currentBank, sel.targetSubBankName); s >= 0)
        sel.currentSubBank = s;

    sel.presetCount = std::max(tree.getNumPresets(sel.currentBank, sel.currentSubBank), 0);
    if (const int p = indexOfPreset(tree, sel.currentBank, sel.currentSubBank, sel.targetPresetName); p >= 0)
        sel.currentPreset = p;

    // The cache is refreshed before anyone is told, so a host that asks for the counts in reply
    // does not get old ones. The hook is called with the tree's lock still held.
    refreshCountCache();
    instrument->publishSelection();
    callHook(instrument->hostHooks.refreshBanksPatches);
}

// ---- Saving --------------------------------------------------------------------------------------------

void vrtxPresetManager::setPresetNames(const char* bankName, const char* subBankName, const char* presetName)
{
    if (instrument == nullptr)
        return;
    // Only the current names change; the target names keep pointing at the selected sound, so a
    // notification in between still finds it. A null name is taken as empty.
    PresetSelection& sel = selection();
    copyName(sel.currentBankName, bankName != nullptr ? bankName : "");
    copyName(sel.currentSubBankName, subBankName != nullptr ? subBankName : "");
    copyName(sel.currentPresetName, presetName != nullptr ? presetName : "");
}

void vrtxPresetManager::takeNamesOf(int bank, int subBank, int preset)
{
    PresetSelection& sel = selection();
    copyName(sel.currentBankName, tree.getBankName(bank));
    copyName(sel.currentSubBankName, tree.getSubBankName(bank, subBank));
    copyName(sel.currentPresetName, tree.getPresetName(bank, subBank, preset));
    // Copied from the names just stored and not from the tree, so both sets are cut to the same
    // length.
    copyName(sel.targetBankName, sel.currentBankName);
    copyName(sel.targetSubBankName, sel.currentSubBankName);
    copyName(sel.targetPresetName, sel.currentPresetName);
}

int vrtxPresetManager::undoCreation(Created created, int bank, int subBank, int preset)
{
    // One deletion is enough, since only the outermost new record is noted: removing a bank takes
    // its new sub-bank and preset with it. With nothing created, 0 reports success.
    switch (created)
    {
    case Created::bank:
        return tree.deleteBank(bank);
    case Created::subBank:
        return tree.deleteSubBank(bank, subBank);
    case Created::preset:
        return tree.deletePreset(bank, subBank, preset);
    case Created::nothing:
        break;
    }
    return 0;
}

int vrtxPresetManager::writePresetFile(int bank, int subBank, int preset, const char* headerBankName)
{
    std::unique_ptr<vrtxCCPFileIO> file = tree.openPresetForWriting(bank, subBank, preset);
    if (file == nullptr)
        return 1;
    // The sub-bank and preset names in the header come from the selection, so takeNamesOf() must
    // have run for the saved position before this. The bank name is passed in, because for the
    // combined bank it is the home bank's.
    const PresetSelection& sel = selection();
    const vrtxPresetFile::HeaderNames names{ headerBankName, sel.currentSubBankName, sel.currentPresetName };
    const int written = vrtxPresetFile::write(*file, names, presetAt(tree, bank, subBank, preset),
                                              instrument->getCurrentProgram(), &instrument->hostHooks);
    // The old file is replaced only by a close that got every byte out.
    const int closed = file->close();
    return written == 0 && closed == 0 ? 0 : 1;
}

// Finds the place to save by name, makes whatever is missing there, moves the selection to it and
// then writes the file. The names are the target names, or the current ones when saveToNewBank is
// set. It returns 0, or 1 with the earlier selection put back.
int vrtxPresetManager::saveCurrentPreset()
{
    if (instrument == nullptr)
        return 1;
    auto held = tree.lock();
    PresetSelection& sel = selection();
    // A full copy, because making or deleting a record can notify this manager, and relocate()
    // then moves the live selection in the middle of the save.
    const PresetSelection before = sel;
    const int combinedBank = tree.getNumBanksWithoutAll();

    // The names of the sound selected now, to find it again should a record made for the save have to stay.
    const std::string selectedNames[] = {
        tree.getBankName(before.currentBank), tree.getSubBankName(before.currentBank, before.currentSubBank),
        tree.getPresetName(before.currentBank, before.currentSubBank, before.currentPreset)
    };

    Created created = Created::nothing;
    int createdBank = -1;
    int createdSubBank = -1;
    int createdPreset = -1;
    auto fail = [&]
    {
        // Undone before the selection is put back: the deletion may notify and move the selection,
        // and the assignment below then overrides that.
        const int undone = undoCreation(created, createdBank, createdSubBank, createdPreset);
        sel = before;
        // Cleared so that the next ordinary save does not try the new bank again.
        sel.saveToNewBank = false;
        if (undone != 0)
        {
            // The new record could not be taken away: the positions after it moved, so the selected sound is
            // found again by its names, and the save's names are kept for another try.
            copyName(sel.targetBankName, selectedNames[0]);
            copyName(sel.targetSubBankName, selectedNames[1]);
            copyName(sel.targetPresetName, selectedNames[2]);
            relocate();
            copyName(sel.targetBankName, before.targetBankName);
            copyName(sel.targetSubBankName, before.targetSubBankName);
            copyName(sel.targetPresetName, before.targetPresetName);
        }
        refreshCountCache();
        instrument->publishSelection();
        return 1;
    };

    std::string bankName = sel.targetBankName;
    std::string subBankName = sel.targetSubBankName;
    std::string presetName = sel.targetPresetName;
    int b = -1;
    int s = -1;
    int p = -1;

    if (sel.saveToNewBank)
    {
        sel.saveToNewBank = false;
        bankName = sel.currentBankName;
        subBankName = sel.currentSubBankName;
        presetName = sel.currentPresetName;
        // Makes the bank together with its first sub-bank and preset, which is why both are only
        // looked up below.
        if (tree.createBank(bankName, subBankName, presetName) != 0)
            return fail();
        b = tree.indexOfBank(bankName);
        // Noted only after the creation has succeeded; a failure in the line above must not delete
        // a bank that was there before.
        created = Created::bank;
        createdBank = b;
        s = indexOfSubBank(tree, b, subBankName);
        p = indexOfPreset(tree, b, s, presetName);
    }
    else if (before.currentBank == combinedBank &&
             presetAt(tree, combinedBank, before.currentSubBank, before.currentPreset) != nullptr)
    {
        // From the combined bank the sound goes home, and the selection stays on the combined bank. The
        // merged lists repeat names from different banks, so the names are looked up in the selected
        // record's home bank only: the first match in the merged list may live elsewhere.
        const int homeBank =
            presetAt(tree, combinedBank, before.currentSubBank, before.currentPreset)->originBank;
        int homeSubBank = indexOfSubBank(tree, homeBank, subBankName);
        if (homeSubBank < 0)
        {
            // Creates the sub-bank with the preset already in it, so the preset lookup below
            // normally succeeds and makes nothing more.
            if (tree.createSubBank(subBankName, presetName, homeBank) != 0)
                return fail();
            homeSubBank = indexOfSubBank(tree, homeBank, subBankName);
            created = Created::subBank;
            createdBank = homeBank;
            createdSubBank = homeSubBank;
        }
        int homePreset = indexOfPreset(tree, homeBank, homeSubBank, presetName);
        if (homePreset < 0)
        {
            if (tree.createPreset(presetName, homeBank, homeSubBank) != 0)
                return fail();
            homePreset = indexOfPreset(tree, homeBank, homeSubBank, presetName);
            // A sub-bank made just above stays the record to undo, since deleting it takes the
            // preset along.
            if (created == Created::nothing)
            {
                created = Created::preset;
                createdBank = homeBank;
                createdSubBank = homeSubBank;
                createdPreset = homePreset;
            }
        }
        // No bank is made on this path, so the index taken at the start still fits.
        b = combinedBank;
        s = indexOfSubBank(tree, b, subBankName);
        // The sub-bank is found by name, but the preset by its home: a name that occurs twice in
        // the merged list would give the first one.
        p = indexOfMergedPreset(tree, b, s, homeBank, homeSubBank, homePreset);
    }
    else
    {
        // The bank found by name becomes the selection: no other bank is renamed or written.
        b = tree.indexOfBank(bankName);
        // A name that is not known makes a new bank with its sub-bank and preset, and the two
        // lookups below then find them. For a known bank only the missing levels are made.
        if (b < 0)
        {
            if (tree.createBank(bankName, subBankName, presetName) != 0)
                return fail();
            b = tree.indexOfBank(bankName);
            created = Created::bank;
            createdBank = b;
        }
        s = indexOfSubBank(tree, b, subBankName);
        if (s < 0)
        {
            if (tree.createSubBank(subBankName, presetName, b) != 0)
                return fail();
            s = indexOfSubBank(tree, b, subBankName);
            created = Created::subBank;
            createdBank = b;
            createdSubBank = s;
        }
        p = indexOfPreset(tree, b, s, presetName);
        if (p < 0)
        {
            if (tree.createPreset(presetName, b, s) != 0)
                return fail();
            p = indexOfPreset(tree, b, s, presetName);
            created = Created::preset;
            createdBank = b;
            createdSubBank = s;
            createdPreset = p;
        }
    }

    // Catches every lookup above that ended in -1, before the selection is moved or a file is
    // opened.
    const vrtxPreset* saved = presetAt(tree, b, s, p);
    if (saved == nullptr)
        return fail();

    sel.currentBank = b;
    sel.currentSubBank = s;
    sel.currentPreset = p;
    // Read again because the save may have added entries to any of the three lists.
    sel.bankCount = tree.getNumBanks();
    sel.subBankCount = tree.getNumSubBanks(b);
    sel.presetCount = std::max(tree.getNumPresets(b, s), 0);
    // Has to come before the file is written, because writePresetFile() takes its header names
    // from the selection.
    takeNamesOf(b, s, p);

    int fileBank = b;
    int fileSubBank = s;
    int filePreset = p;
    if (b == combinedBank)
    {
        fileBank = saved->originBank;
        fileSubBank = saved->originSubBank;
        filePreset = saved->originPreset;
    }
    const std::string headerBankName = tree.getBankName(fileBank);
    if (writePresetFile(fileBank, fileSubBank, filePreset, headerBankName.c_str()) != 0)
        return fail();

    // Left until the file is on disk, so a failed save does not change the position words of the
    // program.
    setPositionWords();
    instrument->updateProgramPath();
    // The merged lists are rebuilt before the cache is refreshed, so that the cached counts
    // include a preset that was just added.
    tree.rebuildAllBank();
    refreshCountCache();
    instrument->publishSelection();
    callHook(instrument->hostHooks.programDoneChanging);
    return 0;
}

// The current names decide where the sound goes, usually those given to setPresetNames(): they
// become the target names that the save looks up. The positions settle whether it starts from the
// combined bank and which sound is selected again if it fails.
int vrtxPresetManager::savePresetAt(int bank, int subBank, int preset)
{
    if (instrument == nullptr)
        return 1;
    selectPreset(bank, subBank, preset, 0);
    PresetSelection& sel = selection();
    copyName(sel.targetBankName, sel.currentBankName);
    copyName(sel.targetSubBankName, sel.currentSubBankName);
    copyName(sel.targetPresetName, sel.currentPresetName);
    instrument->updateProgramPath();
    return saveCurrentPreset();
}

int vrtxPresetManager::savePresetToNewBank()
{
    if (instrument == nullptr)
        return 1;
    // Picks the first path in saveCurrentPreset(), which clears the flag whether it succeeds or
    // fails.
    selection().saveToNewBank = true;
    const int result = saveCurrentPreset();
    const PresetSelection& sel = selection();
    // Done after a failure too; the selection is then the earlier one and the word matches it.
    instrument->getCurrentProgram().setParameter(ParameterDispatch::kBankId,
                                                 positionWord(sel.currentBank, sel.bankCount));
    return result;
}

// ---- Deletion ------------------------------------------------------------------------------------------

int vrtxPresetManager::deletePreset(int bank, int subBank, int preset)
{
    if (instrument == nullptr)
        return -1;
    auto held = tree.lock();
    PresetSelection& sel = selection();
    // Compared with the selection as it was: the tree's notification has already moved it by name.
    const bool selected =
        bank == sel.currentBank && subBank == sel.currentSubBank && preset == sel.currentPreset;
    const int result = tree.deletePreset(bank, subBank, preset);
    if (result == 0 && selected)
    {
        // The first preset of the same sub-bank takes over. The selection is not published here,
        // as applyLoaded() does that on landing, and the true passed below asks for
        // checkLoadedProgram() then.
        sel.currentPreset = 0;
        instrument->getCurrentProgram().setParameter(ParameterDispatch::kPresetId, 0.0f);
        requestLoad(true);
        return result;
    }
    // The selected sound stays, but its index may have moved: with preset 5 selected and preset 2
    // deleted it is now at 4.
    sel.presetCount = std::max(tree.getNumPresets(sel.currentBank, sel.currentSubBank), 0);
    if (sel.presetCount >= 1)
        if (const int p = indexOfPreset(tree, sel.currentBank, sel.currentSubBank, sel.targetPresetName);
            p >= 0)
            sel.currentPreset = p;
    instrument->publishSelection();
    return result;
}

int vrtxPresetManager::deleteSubBank(int bank, int subBank)
{
    if (instrument == nullptr)
        return -1;
    auto held = tree.lock();
    PresetSelection& sel = selection();
    // Worked out before the deletion, because the notification may move the selection and the test
    // would then compare with another sub-bank.
    const bool selected = bank == sel.currentBank && subBank == sel.currentSubBank;
    const int result = tree.deleteSubBank(bank, subBank);
    if (result == 0 && selected)
    {
        sel.currentPreset = 0;
        sel.currentSubBank = 0;
        sel.subBankCount = tree.getNumSubBanks(sel.currentBank);
        // Counted for sub-bank 0, where the selection has just been put. Both counts must be right
        // before setPositionWords() divides by them.
        sel.presetCount = std::max(tree.getNumPresets(sel.currentBank, 0), 0);
        setPositionWords();
        requestLoad(true);
        return result;
    }
    sel.subBankCount = tree.getNumSubBanks(sel.currentBank);
    if (sel.subBankCount >= 1)
        if (const int s = indexOfSubBank(tree, sel.currentBank, sel.targetSubBankName); s >= 0)
            sel.currentSubBank = s;
    instrument->publishSelection();
    return result;
}

int vrtxPresetManager::deleteBank(int bank)
{
    if (instrument == nullptr)
        return -1;
    auto held = tree.lock();
    PresetSelection& sel = selection();
    const bool selected = bank == sel.currentBank;
    const int result = tree.deleteBank(bank);
    if (result == 0 && selected)
    {
        sel.currentBank = sel.currentSubBank = sel.currentPreset = 0;
        // Takes the tree's lock again on this thread, and fills in the counts and position words
        // for the first preset before asking for the load.
        selectPreset(0, 0, 0, 1);
        return result;
    }
    sel.bankCount = tree.getNumBanks();
    // Deleting bank 1 with bank 3 selected leaves the selected one at 2, found by its name.
    // Nothing is loaded, since the sound itself has not changed.
    if (const int b = tree.indexOfBank(sel.targetBankName); b >= 0)
        sel.currentBank = b;
    instrument->publishSelection();
    return result;
}

// ---- Bank files ----------------------------------------------------------------------------------------

int vrtxPresetManager::importBank(vrtxCCPFileIO* stream)
{
    // Before attach() there is no exchange to do the work, and the answer is -1.
    return bankExchange != nullptr ? bankExchange->importBank(stream) : -1;
}

// ---- Control front end ---------------------------------------------------------------------------------

bool vrtxPresetManager::handleNrpnController(int number, int value)
{
    // Marks the calling thread, so that later name queries made on it only try the tree's lock.
    // The other control entry points that run on this thread do the same.
    markAudioThread();
    return controls.handleController(number, value);
}

bool vrtxPresetManager::isLearning()
{
    return controls.binder.learning;
}

void vrtxPresetManager::learnController(int type, int number, float value)
{
    markAudioThread();
    controls.binder.learnController(type, number, value);
}

void vrtxPresetManager::handleController(int type, int number, float value)
{
    markAudioThread();
    controls.binder.handleController(type, number, value);
}

void vrtxPresetManager::flushPendingValues(VorthelV&)
{
    markAudioThread();
    // Pending values reach the instrument through forwardParameter(), and are dropped if it has
    // been detached.
    controls.binder.flushPendingValues(&valueForwarder);
}

bool vrtxPresetManager::hasPresetWaiting()
{
    return loader != nullptr && loader->hasReadyResult();
}

bool vrtxPresetManager::landWaitingPreset(VorthelV& target)
{
    markAudioThread();
    // The landing moves the selection, which saves and imports read and change under the tree's lock: while
    // another thread holds the tree, the preset waits for a later call.
    if (loader == nullptr || !loader->hasReadyResult())
        return false;
    // Taken only once a result is known to be waiting, so a block without one leaves the tree
    // alone. The lock is held until applyLoaded() has finished.
    auto held = tree.tryLock();
    if (!held.owns_lock())
        return false;
    // Can still give false: a newer read may have begun to refill the slot since the test above,
    // and its result then lands on a later call.
    return loader->applyReady([this, &target](const LoadedPreset& loaded) { applyLoaded(target, loaded); });
}

void vrtxPresetManager::selectMap(int mapId)
{
    controls.binder.selectMap(mapId);
}

int vrtxPresetManager::getCurrentMapId()
{
    const vrtxControlMap* map = controls.binder.getMap();
    // -1 stands for no map selected.
    return map != nullptr ? map->getId() : -1;
}

int vrtxPresetManager::selectParameter(int parameter)
{
    return controls.binder.selectParameter(parameter);
}

void vrtxPresetManager::assign(int type, int number, int parameter)
{
    controls.binder.assign(type, number, parameter);
}

void vrtxPresetManager::clearAssignment(int parameter)
{
    controls.binder.clearAssignment(parameter);
}

void vrtxPresetManager::setRangeLow(float value)
{
    controls.binder.setRangeMin(value);
}

float vrtxPresetManager::getRangeLow(int parameter)
{
    const vrtxControlMap* map = controls.binder.getMap();
    if (map == nullptr)
        return controls.binder.getRangeMin(0, -1, parameter);
    // The range is looked up by the controller assigned to the parameter, so the same parameter
    // can have another range in another map.
    return controls.binder.getRangeMin(map->getTypeOf(parameter), map->getControllerOf(parameter), parameter);
}

void vrtxPresetManager::setRangeHigh(float value)
{
    controls.binder.setRangeMax(value);
}

float vrtxPresetManager::getRangeHigh(int parameter)
{
    const vrtxControlMap* map = controls.binder.getMap();
    if (map == nullptr)
        return controls.binder.getRangeMax(0, -1, parameter);
    return controls.binder.getRangeMax(map->getTypeOf(parameter), map->getControllerOf(parameter), parameter);
}

void installPresetStore()
{
    // Only registers the maker; the shared settings and tree are built when it is first called.
    PresetStoreAccess::installFactory(&makeSharedManager);
}

} // namespace vrtx
