#pragma once

#include "synth/presets/PresetTreeListener.h"
#include "synth/presets/vrtxBank.h"
#include "synth/presets/vrtxChunkIO.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vrtx
{

class vrtxCCPFileIO;
class vrtxFileSettings;

/** The one store of the instrument's sounds: banks of sub-banks of presets, mirrored in the folder tree
    <storeRoot>/P<b>/B<s>/I<p> with its name files, plus the merged "All" bank at position bankCount.

    Built at construction by walking the folders, which also writes the index file; a change that a crash
    interrupted is finished first (StoreJournal), and a child whose name file cannot be read is listed under a
    default name. Every change makes its whole file work, the renumbering included, in one journaled step and
    changes the lists only when that succeeded, then rebuilds the "All" bank and notifies; a change that fails
    answers the file interface's code and leaves lists and folders as they were.

    Threads: one recursive mutex guards every change, taken inside each change. Readers hold it while they
    read: the main thread with lock(), the audio thread with tryLock(), which never waits and answers an
    unowned lock when a change is running (the reader then defers its work). Names answered by the queries
    stay valid only while the lock is held. */
class vrtxPresetTree
{
public:
    using Lock = std::unique_lock<std::recursive_mutex>;

    /** Longest name a creation or rename accepts (a creation's number included). */
    static constexpr std::size_t maximumNameLength = 127;
    static constexpr const char* allBankName = "All";
    static constexpr const char* errorName = "Error";
    static constexpr const char* defaultName = "Default";
    static constexpr int versionLength = 4;
    static constexpr int textBufferSize = 512;

    explicit vrtxPresetTree(const vrtxFileSettings& settings);
    vrtxPresetTree(const vrtxPresetTree&) = delete;
    vrtxPresetTree& operator=(const vrtxPresetTree&) = delete;

    Lock lock() { return Lock(mutex); }
    Lock tryLock() { return Lock(mutex, std::try_to_lock); }

    void addListener(PresetTreeListener* listener);
    void removeListener(PresetTreeListener* listener);

    // Queries (b bank, s sub-bank, p preset position; b == bank count is the "All" bank).
    int getNumBanks() const { return getNumBanksWithoutAll() + 1; }
    int getNumBanksWithoutAll() const { return static_cast<int>(banks.size()); }
    vrtxBank* getBank(int b) const;
    int indexOfBank(const std::string& name) const;
    const char* getBankName(int b) const;
    const char* getSubBankName(int b, int s) const;
    const char* getPresetName(int b, int s, int p) const;
    int getNumSubBanks(int b) const;
    int getNumPresets(int b, int s) const;

    // Changes. Names are in and out: the requested name goes in, the unique name chosen comes back.
    int createBank(std::string& bankName, std::string& subBankName, std::string& presetName);
    int createSubBank(std::string& subBankName, std::string& presetName, int b);
    int createPreset(std::string& presetName, int b, int s);
    int deleteBank(int b);
    int deleteSubBank(int b, int s);
    int deletePreset(int b, int s, int p);
    int renameBank(const std::string& name, int b);
    int renameSubBank(const std::string& name, int b, int s);
    int renamePreset(const std::string& name, int b, int s, int p);

    /** Appends an already filled bank; no folder, no sort, no notification. */
    void addBank(std::unique_ptr<vrtxBank> bank);
    /** Bank import: the bank, already written under the hidden folder <storeRoot>/<builtFolder>, joins the
        store at its sorted place, and bank `replaced` (-1: none) leaves it, in one journaled step. 0, or the
        failure's code with the store as it was (the built folder is then the caller's to remove). No
        notification. */
    int adoptBank(std::unique_ptr<vrtxBank> bank, const std::string& builtFolder, int replaced);
    /** Bank order: by name, but a user bank never moves ahead of a factory bank; then the folders are
        renumbered and the "All" bank rebuilt. No notification. */
    int sortBanks();
    void rebuildAllBank();
    void notifyBankListChanged();
    int writeBankNameFile(const std::string& name, int b);

    /** The parameter file of a preset position, open; null when it cannot be opened. */
    std::unique_ptr<vrtxCCPFileIO> openPresetForWriting(int b, int s, int p);
    std::unique_ptr<vrtxCCPFileIO> openPresetForReading(int b, int s, int p);

    /** Walks the folders into a fresh bank list and writes the index file on the way. */
    int writeIndex();
    /** Reads an index into the bank list; a malformed index answers its code and adds nothing. */
    int loadIndex(vrtxCCPFileIO& file);

    /** What the start-up walk answered: 0, or the code of the failed index file. */
    int getStartUpResult() const { return startUpResult; }

    char version[versionLength] = { '0', '0', '0', '0' };
    char textBuffer[textBufferSize] = {};
    std::uint8_t rebuildIndex = 1;

private:
    std::unique_ptr<vrtxCCPFileIO> openPresetFile(int b, int s, int p, const char* mode);
    int walkFolders(vrtxChunkIO* index);
    /** Finishes a change an earlier failure left to the journal, and reads the lists anew from the folders.
     */
    int settleStore();
    /** Answers a failed change's code, noting whether it left its journal behind. */
    int failed(int result);
    static std::vector<vrtxBank*> bankOrder(std::vector<vrtxBank*> order);
    /** Renumbers the bank folders to the sorted order of the stored banks without `leaving`, plus `incoming`
        (built under builtFolder); a renamed bank's name file goes along. order: the new order. */
    int reorderBanks(const vrtxBank* incoming, const std::string& builtFolder, int leaving,
                     const std::string& fileBefore, const vrtxBank* renamed, const std::string& fileBytes,
                     const std::string& fileOldBytes, std::vector<vrtxBank*>& order);
    void takeBankOrder(const std::vector<vrtxBank*>& order, std::unique_ptr<vrtxBank> incoming);
    static std::string bankNameFileBytes(const std::string& name, const vrtxBank& bank);
    std::string bankFolder(int b) const;
    void notify(void (PresetTreeListener::*change)());

    const vrtxFileSettings& settings;
    mutable std::recursive_mutex mutex;
    std::vector<std::unique_ptr<vrtxBank>> banks;
    std::vector<PresetTreeListener*> listeners;
    std::unique_ptr<vrtxBank> allBank;
    std::unique_ptr<vrtxChunkIO> chunkIO;
    int startUpResult = 0;
    bool storeUnsettled = false;
};

} // namespace vrtx
