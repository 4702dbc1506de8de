/*
 * Brings bank files into the preset tree and writes banks out again. The import variants end in
 * importAs, which reads the file, picks a name, builds the bank in a hidden folder and has the
 * tree adopt it, all but the reading under the tree's lock. Since adoption can shift positions,
 * the user's selection is then found again by name. The autoloader's questions are answered here
 * too.
 */
#include "synth/presets/vrtxBankExchange.h"

#include "synth/PresetSelection.h"
#include "synth/presets/PresetNameRules.h"
#include "synth/presets/StoreFiles.h"
#include "synth/presets/vrtxBankFile.h"
#include "synth/presets/vrtxCIOSFileIO.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetTree.h"

#include <memory>

namespace vrtx
{

namespace
{
/** name cut to fit the tree's names together with the number that makes it unique. */
std::string fitted(const std::string& name, const std::string& number)
{
    // The name gives way, not the number: a name already at the maximum loses its last two bytes
    // to make room for "12".
    const std::size_t room = vrtxPresetTree::maximumNameLength - number.size();
    return (name.size() > room ? name.substr(0, room) : name) + number;
}

/** N, N0, N1 ... as the tree's creations choose names; Default0, Default1 ... for an empty name. */
std::string uniqueBankName(const vrtxPresetTree& tree, const std::string& requested)
{
    if (!requested.empty())
        if (std::string name = fitted(requested, std::string()); tree.indexOfBank(name) < 0)
            return name;
    const std::string stem = requested.empty() ? vrtxPresetTree::defaultName : requested;
    // The name is shortened before the lookup, so the text compared with the tree is the one that
    // will be stored.
    for (long long number = 0;; ++number)
        if (std::string name = fitted(stem, std::to_string(number)); tree.indexOfBank(name) < 0)
            return name;
}
} // namespace

vrtxBankExchange::vrtxBankExchange(vrtxPresetTree& treeToUse, const vrtxFileSettings& settingsToUse,
                                   PresetSelection* selectionToKeep)
    : tree(treeToUse), settings(settingsToUse), selection(selectionToKeep)
{
}

int vrtxBankExchange::importBank(vrtxCCPFileIO* file)
{
    return importAs(file, false, std::string());
}

int vrtxBankExchange::importUserBank(vrtxCCPFileIO* file)
{
    return importAs(file, true, std::string());
}

int vrtxBankExchange::importBankNamed(vrtxCCPFileIO* file, const std::string& name)
{
    // An unusable name becomes empty, which makes importAs fall back on the name inside the file.
    // userBankName is excluded because importUserBank replaces the bank of that name.
    const bool usable = PresetNameRules::isAcceptable(name) && name != userBankName;
    return importAs(file, false, usable ? name : std::string());
}

std::vector<vrtxBankExchange::WaitingFile>
vrtxBankExchange::importWaitingFiles(const std::vector<std::string>& paths)
{
    std::vector<WaitingFile> outcomes;
    // A single file becomes the user bank and replaces the former one; of several, each is added
    // under a name taken from its file name.
    const bool alone = paths.size() == 1;
    for (const auto& path : paths)
    {
        WaitingFile outcome;
        outcome.path = path;
        auto file = vrtxCCPFileIO::create(settings);
        outcome.result = file->openAbsolute(path.c_str(), "rb");
        if (outcome.result == 0)
        {
            outcome.result = alone ? importUserBank(file.get())
                                   : importBankNamed(file.get(), vrtxIAutoloaderSupport::bankNameOf(path));
            file->close();
        }
        if (outcome.result == 0)
        {
            // lastImportedName is the name really given, which may carry a number or be shortened.
            outcome.bank = alone ? std::string(userBankName) : lastImportedName;
            // The source file is deleted after a successful import, so a failed one stays in
            // place. A failing deletion shows in removed and leaves result at 0.
            outcome.removed = vrtxCCPFileIO::create(settings)->deleteFile(path.c_str()) == 0;
        }
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

int vrtxBankExchange::importAs(vrtxCCPFileIO* file, bool asUserBank, const std::string& requestedName)
{
    if (file == nullptr)
        return vrtxBankFile::notABankFile;
    // The whole file first: the store is not touched before every chunk has been read and checked.
    auto bank = std::make_unique<vrtxBank>(&settings);
    if (const int result = vrtxBankFile::readBankFile(*bank, file, settings); result != 0)
        return result;

    // Held until the end, so the name found free below is still free when the tree adopts the
    // bank.
    auto held = tree.lock();
    // Must be noted before the adoption changes the count. With three ordinary banks "All" is at
    // position 3; after one more it is at 4, and 3 is the new bank or another ordinary one.
    const bool allBankWasSelected =
        selection != nullptr && selection->currentBank == tree.getNumBanksWithoutAll();
    const std::string name =
        asUserBank ? std::string(userBankName)
                   : uniqueBankName(tree, requestedName.empty() ? bank->getNameText() : requestedName);

    // The new bank is written whole under a hidden name first; it joins the store, and an old user bank
    // leaves it, in the tree's one journaled step, so a failure or a crash anywhere keeps the old bank.
    const std::string built = StoreFiles::buildFolderName('P');
    if (const int result = vrtxBankFile::storeNewBank(*bank, name, settings, built); result != 0)
        return result;
    bank->setName(name);
    bank->isUser = 1;

    // -1 means that no bank leaves, as in a first user import or a named one.
    const int replaced = asUserBank ? tree.indexOfBank(userBankName) : -1;
    if (const int result = tree.adoptBank(std::move(bank), built, replaced); result != 0)
    {
        // The bank did not join the store, so its hidden folder is removed; the caller gets the
        // adoption's code.
        vrtxCCPFileIO::create(settings)->deleteFolder(
            StoreFiles::join(settings, settings.storeRoot, built).c_str());
        refindSelection(allBankWasSelected);
        return result;
    }
    lastImportedName = name;
    tree.notifyBankListChanged();
    refindSelection(allBankWasSelected);
    return 0;
}

void vrtxBankExchange::refindSelection(bool allBankWasSelected)
{
    if (selection == nullptr)
        return;
    PresetSelection& s = *selection;
    // Works from the outside in: bank, then sub-bank, then preset, as each lookup needs the
    // position found before it. A name that is not found leaves the old position.
    s.bankCount = tree.getNumBanks();
    // The "All" bank moves up with every new bank; a selection there stays there.
    if (allBankWasSelected)
        s.currentBank = tree.getNumBanksWithoutAll();
    else if (const int b = tree.indexOfBank(s.targetBankName); b >= 0)
        s.currentBank = b;

    s.subBankCount = tree.getNumSubBanks(s.currentBank);
    const vrtxBank* bank = tree.getBank(s.currentBank);
    // Without a bank object there are no names to search, so the sub-bank and preset positions
    // stay.
    if (bank == nullptr)
        return;
    if (const int found = bank->indexOfSubBank(s.targetSubBankName); found >= 0)
        s.currentSubBank = found;

    s.presetCount = tree.getNumPresets(s.currentBank, s.currentSubBank);
    if (const vrtxSubBank* subBank = bank->getSubBank(s.currentSubBank))
        if (const int found = subBank->indexOfPreset(s.targetPresetName); found >= 0)
            s.currentPreset = found;
}

int vrtxBankExchange::exportCurrentBank(vrtxCCPFileIO* file, int bankPosition)
{
    if (file == nullptr)
        return exportFailed;
    // The lock keeps folder numbers from changing through the tree while the bank at this position
    // is exported.
    auto held = tree.lock();
    vrtxBank bank(&settings);
    // The "All" bank has no folder of its own.
    if (bankPosition >= 0 && bankPosition < tree.getNumBanksWithoutAll() &&
        vrtxBankFile::exportBank(bank, file, settings, bankPosition) == 0)
        return exportSucceeded;
    // Reached for a position out of range as well as for a failed export, so in both cases the
    // output is discarded.
    file->discard();
    return exportFailed;
}

bool vrtxBankExchange::isBankLoaded(const char* name)
{
    return name != nullptr && tree.indexOfBank(name) != -1;
}

bool vrtxBankExchange::importBankFile(vrtxCCPFileIO* file)
{
    // Goes in under the name stored in the file, numbered if that is taken; the result code
    // shrinks to yes or no.
    return importBank(file) == 0;
}

std::string vrtxBankExchange::getAutoloadFolder()
{
    return vrtxCIOSFileIO(settings).getBundlePath() + autoloadSubFolder;
}

const vrtxFileSettings* vrtxBankExchange::getFileSettings()
{
    return &settings;
}

} // namespace vrtx
