#include "synth/presets/vrtxPresetTree.h"

#include "synth/presets/StoreFiles.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxFileSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vrtx
{

namespace
{
constexpr const char* bankNameFile = "NomPreset";
constexpr const char* subBankNameFile = "NomBanque";
constexpr const char* presetNameFile = "NomInstrument";
constexpr const char* parameterFile = "Parametres";
constexpr const char* factoryKind = "FACTORY";
constexpr const char* userKind = "USER";
constexpr int malformedCount = -5;

// Index chunk tags; the bank tag is handed over with its trailing blank, the codec keeps four characters.
constexpr const char* bankCountTag = "NBBK";
constexpr const char* bankTag = "BANK ";
constexpr const char* kindTag = "TYPE";
constexpr const char* subBankCountTag = "NBSB";
constexpr const char* subBankTag = "SBNK";
constexpr const char* presetCountTag = "NBPR";
constexpr const char* presetTag = "PRST";

// A name the store can carry back: the name files end at the first zero byte.
bool acceptableName(const std::string& name)
{
    return name.size() <= vrtxPresetTree::maximumNameLength && name.find('\0') == std::string::npos;
}

// N, N0, N1 ... for a requested name N; Default0, Default1 ... for an empty one.
template <typename IsUsed> std::string uniqueName(const std::string& requested, IsUsed isUsed)
{
    if (!requested.empty() && !isUsed(requested))
        return requested;
    const std::string stem = requested.empty() ? vrtxPresetTree::defaultName : requested;
    for (long long number = 0;; ++number)
        if (auto candidate = stem + std::to_string(number); !isUsed(candidate))
            return candidate;
}

std::string countText(int count)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%.2d", count);
    return text;
}

// x ranks before y by name, except that a user bank never passes a factory bank.
bool ranksBefore(const vrtxBank& x, const vrtxBank& y)
{
    return x.getNameText() < y.getNameText() && !(x.isUser != 0 && y.isUser == 0);
}
} // namespace

vrtxPresetTree::vrtxPresetTree(const vrtxFileSettings& settingsToUse)
    : settings(settingsToUse), allBank(std::make_unique<vrtxBank>(&settingsToUse)),
      chunkIO(std::make_unique<vrtxChunkIO>())
{
    allBank->setName(allBankName);
    if (rebuildIndex != 0)
        startUpResult = writeIndex();
    else if (auto file = vrtxCCPFileIO::create(settings);
             file->openRelative(settings.indexFileName.c_str(), "rb") == 0)
        startUpResult = loadIndex(*file);
    rebuildAllBank();
}

void vrtxPresetTree::addListener(PresetTreeListener* listener)
{
    auto held = lock();
    listeners.push_back(listener);
}

void vrtxPresetTree::removeListener(PresetTreeListener* listener)
{
    auto held = lock();
    if (auto it = std::find(listeners.begin(), listeners.end(), listener); it != listeners.end())
        listeners.erase(it);
}

vrtxBank* vrtxPresetTree::getBank(int b) const
{
    if (b < 0 || b > getNumBanksWithoutAll())
        return nullptr;
    if (b == getNumBanksWithoutAll())
        return allBank.get();
    return banks[static_cast<std::size_t>(b)].get();
}

int vrtxPresetTree::indexOfBank(const std::string& name) const
{
    for (std::size_t i = 0; i < banks.size(); ++i)
        if (banks[i]->getNameText() == name)
            return static_cast<int>(i);
    return -1;
}

const char* vrtxPresetTree::getBankName(int b) const
{
    if (b == getNumBanksWithoutAll())
        return allBankName;
    const auto* bank = getBank(b);
    return bank != nullptr ? bank->getName() : errorName;
}

const char* vrtxPresetTree::getSubBankName(int b, int s) const
{
    const auto* bank = getBank(b);
    const auto* subBank = bank != nullptr ? bank->getSubBank(s) : nullptr;
    return subBank != nullptr ? subBank->getName() : errorName;
}

const char* vrtxPresetTree::getPresetName(int b, int s, int p) const
{
    const auto* bank = getBank(b);
    const auto* subBank = bank != nullptr ? bank->getSubBank(s) : nullptr;
    const auto* preset = subBank != nullptr ? subBank->getPreset(p) : nullptr;
    return preset != nullptr ? preset->getName() : errorName;
}

int vrtxPresetTree::getNumSubBanks(int b) const
{
    const auto* bank = getBank(b);
    return bank != nullptr ? bank->getNumSubBanks() : 0;
}

int vrtxPresetTree::getNumPresets(int b, int s) const
{
    const auto* bank = getBank(b);
    const auto* subBank = bank != nullptr ? bank->getSubBank(s) : nullptr;
    return subBank != nullptr ? subBank->getNumPresets() : -1;
}

std::string vrtxPresetTree::bankFolder(int b) const
{
    return StoreFiles::bankFolder(settings, b);
}

void vrtxPresetTree::notify(void (PresetTreeListener::*change)())
{
    // A handler may remove itself while being told.
    const auto toTell = listeners;
    for (auto* listener : toTell)
        (listener->*change)();
}

void vrtxPresetTree::notifyBankListChanged()
{
    auto held = lock();
    notify(&PresetTreeListener::bankListChanged);
}

int vrtxPresetTree::createBank(std::string& bankName, std::string& subBankName, std::string& presetName)
{
    auto held = lock();
    if (!acceptableName(bankName) || !acceptableName(subBankName) || !acceptableName(presetName))
        return -1;
    const auto name = uniqueName(bankName, [this](const std::string& n) { return indexOfBank(n) >= 0; });
    if (!acceptableName(name))
        return -1;

    const int position = getNumBanksWithoutAll();
    const auto folder = bankFolder(position);
    if (const int result = StoreFiles::createNumberedFolder(settings, settings.storeRoot, 'P', position);
        result != 0)
        return result;
    if (const int result =
            StoreFiles::writeFile(settings, StoreFiles::join(settings, folder, bankNameFile), name);
        result != 0)
    {
        vrtxCCPFileIO::create(settings)->deleteFolder(folder.c_str());
        return result;
    }

    auto bank = std::make_unique<vrtxBank>(&settings);
    bank->setName(name);
    bank->isUser = 1;
    bank->index = position;
    banks.push_back(std::move(bank));

    int result = sortBanks();
    const int b = indexOfBank(name);
    if (result == 0)
        result = createSubBankUnlocked(subBankName, presetName, b);
    if (result != 0)
    {
        // Take the half-made bank away again; its folders hold nothing else.
        std::string asideName;
        if (StoreFiles::moveNumberedFolderAside(settings, settings.storeRoot, 'P', b, asideName) == 0)
        {
            auto removed = std::move(banks[static_cast<std::size_t>(b)]);
            banks.erase(banks.begin() + b);
            if (renumberBanks() == 0)
                StoreFiles::purgeFolder(settings, settings.storeRoot, asideName);
            else
            {
                banks.insert(banks.begin() + b, std::move(removed));
                StoreFiles::restoreNumberedFolder(settings, settings.storeRoot, asideName, 'P', b);
            }
        }
        rebuildAllBank();
        return result;
    }

    bankName = name;
    rebuildAllBank();
    notify(&PresetTreeListener::presetListChanged);
    notify(&PresetTreeListener::subBankListChanged);
    notify(&PresetTreeListener::bankListChanged);
    return 0;
}

int vrtxPresetTree::createSubBank(std::string& subBankName, std::string& presetName, int b)
{
    auto held = lock();
    const int result = createSubBankUnlocked(subBankName, presetName, b);
    if (result != 0)
        return result;
    rebuildAllBank();
    notify(&PresetTreeListener::presetListChanged);
    notify(&PresetTreeListener::subBankListChanged);
    return 0;
}

int vrtxPresetTree::createSubBankUnlocked(std::string& subBankName, std::string& presetName, int b)
{
    if (b < 0 || b >= getNumBanksWithoutAll() || !acceptableName(subBankName) || !acceptableName(presetName))
        return -1;
    auto& bank = *banks[static_cast<std::size_t>(b)];
    const auto name =
        uniqueName(subBankName, [&bank](const std::string& n) { return bank.indexOfSubBank(n) >= 0; });
    if (!acceptableName(name))
        return -1;

    const auto folder = bankFolder(b);
    auto subBank = std::make_unique<vrtxSubBank>(&settings);
    subBank->setName(name);
    if (const int result = bank.addSubBank(std::move(subBank), folder, 1); result != 0)
        return result;

    int result = bank.sortSubBanks(folder);
    const int s = bank.indexOfSubBank(name);
    if (result == 0)
        result = createPresetUnlocked(presetName, b, s);
    if (result != 0)
    {
        if (bank.removeSubBank(folder, s) == 0)
            bank.sortSubBanks(folder);
        return result;
    }
    subBankName = name;
    return 0;
}

int vrtxPresetTree::createPreset(std::string& presetName, int b, int s)
{
    auto held = lock();
    const int result = createPresetUnlocked(presetName, b, s);
    if (result != 0)
        return result;
    rebuildAllBank();
    notify(&PresetTreeListener::presetListChanged);
    return 0;
}

int vrtxPresetTree::createPresetUnlocked(std::string& presetName, int b, int s)
{
    if (b < 0 || b >= getNumBanksWithoutAll() || !acceptableName(presetName))
        return -1;
    auto* subBank = banks[static_cast<std::size_t>(b)]->getSubBank(s);
    if (subBank == nullptr)
        return -1;
    const auto name =
        uniqueName(presetName, [subBank](const std::string& n) { return subBank->indexOfPreset(n) >= 0; });
    if (!acceptableName(name))
        return -1;

    const auto folder = bankFolder(b);
    auto preset = std::make_unique<vrtxPreset>();
    preset->setName(name);
    if (const int result = subBank->addPreset(std::move(preset), folder, s, 1); result != 0)
        return result;
    if (const int result = subBank->sortPresets(folder, s); result != 0)
    {
        subBank->removePreset(folder, s, subBank->getNumPresets() - 1);
        return result;
    }
    presetName = name;
    return 0;
}

int vrtxPresetTree::deleteBank(int b)
{
    auto held = lock();
    if (b < 0 || b >= getNumBanksWithoutAll())
        return 0;
    std::string asideName;
    if (const int result =
            StoreFiles::moveNumberedFolderAside(settings, settings.storeRoot, 'P', b, asideName);
        result != 0)
        return result;

    auto removed = std::move(banks[static_cast<std::size_t>(b)]);
    banks.erase(banks.begin() + b);
    // Close the gap before anything else: a gap would end the start-up walk and hide every later bank.
    if (const int result = renumberBanks(); result != 0)
    {
        banks.insert(banks.begin() + b, std::move(removed));
        StoreFiles::restoreNumberedFolder(settings, settings.storeRoot, asideName, 'P', b);
        return result;
    }
    StoreFiles::purgeFolder(settings, settings.storeRoot, asideName);

    const int result = sortBanks();
    rebuildAllBank();
    notify(&PresetTreeListener::bankListChanged);
    return result;
}

int vrtxPresetTree::deleteSubBank(int b, int s)
{
    auto held = lock();
    if (b < 0 || b >= getNumBanksWithoutAll())
        return -1;
    auto& bank = *banks[static_cast<std::size_t>(b)];
    const auto folder = bankFolder(b);
    if (const int result = bank.removeSubBank(folder, s); result != 0)
        return result;
    const int result = bank.sortSubBanks(folder);
    rebuildAllBank();
    notify(&PresetTreeListener::subBankListChanged);
    return result;
}

int vrtxPresetTree::deletePreset(int b, int s, int p)
{
    auto held = lock();
    if (b < 0 || b >= getNumBanksWithoutAll())
        return 0;
    auto* subBank = banks[static_cast<std::size_t>(b)]->getSubBank(s);
    if (subBank == nullptr)
        return 0;
    const auto folder = bankFolder(b);
    if (const int result = subBank->removePreset(folder, s, p); result != 0)
        return result;
    const int result = subBank->sortPresets(folder, s);
    rebuildAllBank();
    notify(&PresetTreeListener::presetListChanged);
    return result;
}

int vrtxPresetTree::renameBank(const std::string& name, int b)
{
    auto held = lock();
    if (b < 0 || b >= getNumBanksWithoutAll() || !acceptableName(name))
        return -1;
    auto& bank = *banks[static_cast<std::size_t>(b)];
    const auto oldName = bank.getNameText();
    if (const int result = writeBankNameFile(name, b); result != 0)
        return result;
    bank.setName(name);
    if (const int result = sortBanks(); result != 0)
    {
        // The folders kept their order; put the old name back so list and store agree.
        if (writeBankNameFile(oldName, b) == 0)
            bank.setName(oldName);
        rebuildAllBank();
        return result;
    }
    rebuildAllBank();
    notify(&PresetTreeListener::bankListChanged);
    return 0;
}

int vrtxPresetTree::writeBankNameFile(const std::string& name, int b)
{
    auto held = lock();
    // Imported names may be longer than created ones; they only have to come back whole.
    const auto longest =
        static_cast<std::size_t>(StoreFiles::nameFileCapacity) - std::strlen(StoreFiles::factoryMarker);
    if (b < 0 || b >= getNumBanksWithoutAll() || name.size() > longest ||
        name.find('\0') != std::string::npos)
        return -1;
    std::string content = name;
    if (banks[static_cast<std::size_t>(b)]->isUser == 0)
        content += StoreFiles::factoryMarker;
    content.push_back('\0');
    return StoreFiles::writeFile(settings, StoreFiles::join(settings, bankFolder(b), bankNameFile), content);
}

int vrtxPresetTree::renameSubBank(const std::string& name, int b, int s)
{
    auto held = lock();
    if (b < 0 || b >= getNumBanksWithoutAll() || !acceptableName(name))
        return -1;
    auto& bank = *banks[static_cast<std::size_t>(b)];
    auto* subBank = bank.getSubBank(s);
    if (subBank == nullptr)
        return -1;
    const auto folder = bankFolder(b);
    const auto nameFile = StoreFiles::join(
        settings, StoreFiles::join(settings, folder, StoreFiles::numbered('B', s)), subBankNameFile);
    const auto oldName = subBank->getNameText();
    if (const int result = StoreFiles::writeFile(settings, nameFile, name + std::string(1, '\0'));
        result != 0)
        return result;
    subBank->setName(name);
    if (const int result = bank.sortSubBanks(folder); result != 0)
    {
        if (StoreFiles::writeFile(settings, nameFile, oldName + std::string(1, '\0')) == 0)
            subBank->setName(oldName);
        rebuildAllBank();
        return result;
    }
    rebuildAllBank();
    notify(&PresetTreeListener::subBankListChanged);
    return 0;
}

int vrtxPresetTree::renamePreset(const std::string& name, int b, int s, int p)
{
    auto held = lock();
    if (b < 0 || b >= getNumBanksWithoutAll() || !acceptableName(name))
        return -1;
    auto* subBank = banks[static_cast<std::size_t>(b)]->getSubBank(s);
    auto* preset = subBank != nullptr ? subBank->getPreset(p) : nullptr;
    if (preset == nullptr)
        return -1;
    const auto folder = bankFolder(b);
    const auto presetFolder =
        StoreFiles::join(settings, StoreFiles::join(settings, folder, StoreFiles::numbered('B', s)),
                         StoreFiles::numbered('I', p));
    const auto nameFile = StoreFiles::join(settings, presetFolder, presetNameFile);
    const auto oldName = preset->getNameText();
    if (const int result = StoreFiles::writeFile(settings, nameFile, name + std::string(1, '\0'));
        result != 0)
        return result;
    preset->setName(name);
    if (const int result = subBank->sortPresets(folder, s); result != 0)
    {
        if (StoreFiles::writeFile(settings, nameFile, oldName + std::string(1, '\0')) == 0)
            preset->setName(oldName);
        rebuildAllBank();
        return result;
    }
    rebuildAllBank();
    notify(&PresetTreeListener::presetListChanged);
    return 0;
}

void vrtxPresetTree::addBank(std::unique_ptr<vrtxBank> bank)
{
    auto held = lock();
    if (bank == nullptr)
        return;
    bank->index = getNumBanksWithoutAll();
    banks.push_back(std::move(bank));
}

int vrtxPresetTree::renumberBanks()
{
    std::vector<int> oldNumbers;
    for (const auto& bank : banks)
        oldNumbers.push_back(bank->index);
    if (const int result = StoreFiles::renumberFolders(settings, settings.storeRoot, 'P', oldNumbers);
        result != 0)
        return result;
    for (std::size_t i = 0; i < banks.size(); ++i)
        banks[i]->index = static_cast<int>(i);
    return 0;
}

int vrtxPresetTree::sortBanks()
{
    auto held = lock();
    // Insertion sort, always: the order relation is not a strict weak ordering, so the result depends on
    // the algorithm, and this is the one every stored bank order came from.
    for (std::size_t i = 1; i < banks.size(); ++i)
        for (std::size_t j = i; j > 0 && ranksBefore(*banks[j], *banks[j - 1]); --j)
            std::swap(banks[j], banks[j - 1]);

    const int result = renumberBanks();
    if (result != 0)
        std::stable_sort(banks.begin(), banks.end(),
                         [](const auto& x, const auto& y) { return x->index < y->index; });
    rebuildAllBank();
    return result;
}

void vrtxPresetTree::rebuildAllBank()
{
    auto held = lock();
    allBank->clearSubBanks();
    for (int b = 0; b < getNumBanksWithoutAll(); ++b)
    {
        const auto& bank = *banks[static_cast<std::size_t>(b)];
        for (int n = 0; n < bank.getNumSubBanks(); ++n)
        {
            const auto* subBank = bank.getSubBank(n);
            int merged = allBank->indexOfSubBank(subBank->getNameText());
            if (merged < 0)
            {
                auto fresh = std::make_unique<vrtxSubBank>(&settings);
                fresh->setName(subBank->getNameText());
                merged = allBank->getNumSubBanks();
                allBank->addSubBank(std::move(fresh), {}, 0);
            }
            auto* target = allBank->getSubBank(merged);
            for (int k = 0; k < subBank->getNumPresets(); ++k)
            {
                auto preset = subBank->sharePreset(k);
                preset->originBank = b;
                preset->originSubBank = n;
                preset->originPreset = k;
                target->appendShared(std::move(preset));
            }
        }
    }
}

std::unique_ptr<vrtxCCPFileIO> vrtxPresetTree::openPresetFile(int b, int s, int p, const char* mode)
{
    auto file = vrtxCCPFileIO::create(settings);
    const auto path = StoreFiles::join(
        settings,
        StoreFiles::join(settings, StoreFiles::join(settings, bankFolder(b), StoreFiles::numbered('B', s)),
                         StoreFiles::numbered('I', p)),
        parameterFile);
    if (file->openRelative(path.c_str(), mode) != 0)
        return nullptr;
    return file;
}

std::unique_ptr<vrtxCCPFileIO> vrtxPresetTree::openPresetForWriting(int b, int s, int p)
{
    return openPresetFile(b, s, p, "wb");
}

std::unique_ptr<vrtxCCPFileIO> vrtxPresetTree::openPresetForReading(int b, int s, int p)
{
    return openPresetFile(b, s, p, "rt");
}

int vrtxPresetTree::writeIndex()
{
    auto held = lock();
    // The walk fills the list anew.
    allBank->clearSubBanks();
    banks.clear();
    auto file = vrtxCCPFileIO::create(settings);
    const int opened = file->openRelative(settings.indexFileName.c_str(), "wb");
    vrtxChunkIO* index = nullptr;
    if (opened == 0)
    {
        chunkIO->attach(file.get());
        index = chunkIO.get();
        index->setTag(settings.chunkTag.c_str());
        index->setValue(version, versionLength);
        index->writeChunk();
    }
    const int walked = walkFolders(index);
    chunkIO->detach();
    rebuildAllBank();
    const int closed = opened == 0 ? file->close() : opened;
    return walked != 0 ? walked : closed;
}

int vrtxPresetTree::walkFolders(vrtxChunkIO* index)
{
    // Chunk results are not looked at here: a failed write fails the file's close, which keeps the old index.
    auto put = [index](const char* tag, const std::string& value)
    {
        if (index == nullptr)
            return;
        index->setTag(tag);
        index->setValue(value.data(), static_cast<int>(value.size()));
        index->writeChunk();
    };
    auto countWhileReadable = [this](const std::string& parent, char letter, const char* nameFile)
    {
        int count = 0;
        while (StoreFiles::canOpenForReading(
            settings,
            StoreFiles::join(
                settings, StoreFiles::join(settings, parent, StoreFiles::numbered(letter, count)), nameFile)))
            ++count;
        return count;
    };

    const int bankCount = countWhileReadable(settings.storeRoot, 'P', bankNameFile);
    put(bankCountTag, countText(bankCount));
    for (int b = 0; b < bankCount; ++b)
    {
        const auto folder = bankFolder(b);
        std::string name;
        bool isFactory = false;
        if (const int result = StoreFiles::readBankNameFile(
                settings, StoreFiles::join(settings, folder, bankNameFile), name, isFactory);
            result != 0)
            return result;
        put(bankTag, name);
        put(kindTag, isFactory ? factoryKind : userKind);
        auto bank = std::make_unique<vrtxBank>(&settings);
        bank->setName(name);
        bank->isUser = isFactory ? 0 : 1;

        const int subBankCount = countWhileReadable(folder, 'B', subBankNameFile);
        put(subBankCountTag, countText(subBankCount));
        for (int s = 0; s < subBankCount; ++s)
        {
            const auto subFolder = StoreFiles::join(settings, folder, StoreFiles::numbered('B', s));
            if (const int result = StoreFiles::readNameFile(
                    settings, StoreFiles::join(settings, subFolder, subBankNameFile), name);
                result != 0)
                return result;
            put(subBankTag, name);
            auto subBank = std::make_unique<vrtxSubBank>(&settings);
            subBank->setName(name);

            const int presetCount = countWhileReadable(subFolder, 'I', presetNameFile);
            put(presetCountTag, countText(presetCount));
            for (int p = 0; p < presetCount; ++p)
            {
                const auto presetFolder = StoreFiles::join(settings, subFolder, StoreFiles::numbered('I', p));
                if (const int result = StoreFiles::readNameFile(
                        settings, StoreFiles::join(settings, presetFolder, presetNameFile), name);
                    result != 0)
                    return result;
                put(presetTag, name);
                auto preset = std::make_unique<vrtxPreset>();
                preset->setName(name);
                subBank->addPreset(std::move(preset), folder, s, 0);
            }
            bank->addSubBank(std::move(subBank), folder, 0);
        }
        bank->index = getNumBanksWithoutAll();
        banks.push_back(std::move(bank));
    }
    return 0;
}

int vrtxPresetTree::loadIndex(vrtxCCPFileIO& file)
{
    auto held = lock();
    chunkIO->attach(&file);
    auto& codec = *chunkIO;
    std::vector<std::unique_ptr<vrtxBank>> loaded;
    char loadedVersion[versionLength] = { '0', '0', '0', '0' };

    auto readCount = [&codec](const char* tag, int& count)
    {
        if (const int result = codec.readChunk(tag); result != 0)
            return result;
        count = 0;
        codec.getInt(count);
        return count <= 0 ? malformedCount : 0;
    };
    auto readName = [this, &codec](const char* tag, std::string& name)
    {
        if (const int result = codec.readChunk(tag); result != 0)
            return result;
        if (const int result = codec.getString(textBuffer, textBufferSize); result != 0)
            return result;
        name = textBuffer;
        return 0;
    };

    const int result = [&]() -> int
    {
        if (const int r = codec.readChunk(settings.chunkTag.c_str()); r != 0)
            return r;
        std::memcpy(loadedVersion, codec.getValueBytes(),
                    static_cast<std::size_t>(std::min(codec.getLength(), versionLength)));
        int bankCount = 0;
        if (const int r = readCount(bankCountTag, bankCount); r != 0)
            return r;
        for (int b = 0; b < bankCount; ++b)
        {
            auto bank = std::make_unique<vrtxBank>(&settings);
            std::string name;
            if (const int r = readName(bankTag, name); r != 0)
                return r;
            bank->setName(name);
            if (const int r = codec.readChunk(kindTag); r != 0)
                return r;
            const auto kindLength = static_cast<int>(std::strlen(factoryKind));
            bank->isUser = codec.getLength() == kindLength &&
                                   std::memcmp(codec.getValueBytes(), factoryKind, kindLength) == 0
                               ? 0
                               : 1;
            int subBankCount = 0;
            if (const int r = readCount(subBankCountTag, subBankCount); r != 0)
                return r;
            for (int s = 0; s < subBankCount; ++s)
            {
                auto subBank = std::make_unique<vrtxSubBank>(&settings);
                if (const int r = readName(subBankTag, name); r != 0)
                    return r;
                subBank->setName(name);
                int presetCount = 0;
                if (const int r = readCount(presetCountTag, presetCount); r != 0)
                    return r;
                for (int p = 0; p < presetCount; ++p)
                {
                    if (const int r = readName(presetTag, name); r != 0)
                        return r;
                    auto preset = std::make_unique<vrtxPreset>();
                    preset->setName(name);
                    subBank->addPreset(std::move(preset), {}, s, 0);
                }
                bank->addSubBank(std::move(subBank), {}, 0);
            }
            loaded.push_back(std::move(bank));
        }
        return 0;
    }();
    chunkIO->detach();
    if (result != 0)
        return result;

    std::memcpy(version, loadedVersion, sizeof(version));
    for (auto& bank : loaded)
    {
        bank->index = getNumBanksWithoutAll();
        banks.push_back(std::move(bank));
    }
    rebuildAllBank();
    return 0;
}

} // namespace vrtx
