#pragma once

#include "synth/presets/vrtxIAutoloaderSupport.h"

#include <string>
#include <vector>

namespace vrtx
{

class vrtxCCPFileIO;
class vrtxFileSettings;
class vrtxPresetTree;
struct PresetSelection;

/** The instrument's bank entry points over the preset tree: import a bank file as a new bank (under a
    unique name, or as the user bank "MyPresets", replacing the one there), export a stored bank, and the
    factory-bank autoload.

    An import reads and checks the whole file before the store is touched, writes the new bank under a
    hidden folder, and then has the tree take it in (and drop the old user bank) in one journaled step; a
    failure leaves the store and the tree as they were and is answered. Main thread; the tree's lock is held
    across each change. */
class vrtxBankExchange : public vrtxIAutoloaderSupport
{
public:
    static constexpr const char* userBankName = "MyPresets";
    static constexpr const char* autoloadSubFolder = "/Factory/Machines/VorthelVController";
    /** exportCurrentBank's answers. */
    static constexpr int exportSucceeded = 0;
    static constexpr int exportFailed = 1;

    /** selection: the instrument's, found again by its target names after an import (may be null). */
    vrtxBankExchange(vrtxPresetTree& tree, const vrtxFileSettings& settings, PresetSelection* selection);
    vrtxBankExchange(const vrtxBankExchange&) = delete;
    vrtxBankExchange& operator=(const vrtxBankExchange&) = delete;

    /** Imports a bank file opened for reading as a new user bank named after the bank in the file (made
        unique: N, N0, N1 ...). 0, or the failure's code (nothing changed then). */
    int importBank(vrtxCCPFileIO* file);
    /** Imports a bank file as the user bank "MyPresets": the existing one is replaced only once the new
        one is stored. 0, or the failure's code (the old user bank stays then). */
    int importUserBank(vrtxCCPFileIO* file);
    /** Imports a bank file as a new user bank named name (made unique as importBank does); the name in the
        file when name breaks PresetNameRules or is "MyPresets". */
    int importBankNamed(vrtxCCPFileIO* file, const std::string& name);

    /** What became of one bank file waiting for the user. */
    struct WaitingFile
    {
        std::string path;
        /** The bank its presets are in now: "MyPresets", or one of its own; empty when not imported. */
        std::string bank;
        /** The import's answer (the open's, when the file could not be opened). */
        int result = 0;
        /** The file is gone; only ever once its presets are stored. */
        bool removed = false;
    };

    /** Brings in the bank files waiting for the user (absolute paths, in this order). A lone file replaces
        the user bank "MyPresets", as the user asked by putting it there. Of several, each becomes a bank of
        its own named after its file, so that none replaces what another brought in: one that fails to come
        in now would otherwise replace the others' presets when it comes in alone later. A file is removed
        only once its bank is stored; one that cannot be imported stays where it is. */
    std::vector<WaitingFile> importWaitingFiles(const std::vector<std::string>& paths);
    /** Writes stored bank <bankPosition> into a file opened for writing: exportSucceeded, or exportFailed
        for a null file, a position without a folder (the "All" bank) or a failed read or write. A failed
        export discards the file's write, so whatever the file held before stays; the caller's close() then
        has nothing left to commit. */
    int exportCurrentBank(vrtxCCPFileIO* file, int bankPosition);

    // vrtxIAutoloaderSupport
    bool isBankLoaded(const char* name) override;
    /** True when the bank came in. */
    [[nodiscard]] bool importBankFile(vrtxCCPFileIO* file) override;
    std::string getAutoloadFolder() override;
    const vrtxFileSettings* getFileSettings() override;

private:
    int importAs(vrtxCCPFileIO* file, bool asUserBank, const std::string& requestedName);
    void refindSelection(bool allBankWasSelected);

    vrtxPresetTree& tree;
    const vrtxFileSettings& settings;
    PresetSelection* selection;
    /** The name the last successful import stored its bank under. */
    std::string lastImportedName;
};

} // namespace vrtx
