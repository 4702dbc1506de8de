#pragma once

#include "synth/presets/vrtxIAutoloaderSupport.h"

#include <string>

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
    /** Writes stored bank <bankPosition> into a file opened for writing: exportSucceeded, or exportFailed
        for a null file, a position without a folder (the "All" bank) or a failed read or write. A failed
        export discards the file's write, so whatever the file held before stays; the caller's close() then
        has nothing left to commit. */
    int exportCurrentBank(vrtxCCPFileIO* file, int bankPosition);

    // vrtxIAutoloaderSupport
    bool isBankLoaded(const char* name) override;
    bool importBankFile(vrtxCCPFileIO* file) override;
    std::string getAutoloadFolder() override;
    const vrtxFileSettings* getFileSettings() override;

private:
    int importAs(vrtxCCPFileIO* file, bool asUserBank);
    void refindSelection(bool allBankWasSelected);

    vrtxPresetTree& tree;
    const vrtxFileSettings& settings;
    PresetSelection* selection;
};

} // namespace vrtx
