/*
 * Keeps lists of banks, sub-banks and presets in step with numbered folders on disk, where a
 * record's position is also its folder's number. At construction an interrupted change is
 * recovered first, then one shared walk fills the lists from the folders or from the index file. A
 * create, delete or rename settles the store, checks its arguments, has the folders renumbered and
 * keeps the changed records only if that succeeded. Then the merged bank is rebuilt and the
 * listeners are told, in that order. Public methods call each other while holding the lock, so it
 * has to be re-entrant.
 */
#include "synth/presets/vrtxPresetTree.h"

#include "synth/presets/StoreFiles.h"
#include "synth/presets/StoreJournal.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxFileSettings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace vrtx
{

namespace
{
constexpr const char* bankNameFile = "NomPreset";
constexpr const char* treeSubBankNameFile = "NomBanque";
constexpr const char* presetNameFile = "NomInstrument";
constexpr const char* parameterFile = "Parametres";
constexpr const char* factoryKind = "FACTORY";
constexpr const char* userKind = "USER";
// Result of reading an index whose count is 0 or less. IndexSource::count sets the count to 0
// before asking the codec, so a value the codec does not store ends here too.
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
    // The length is counted in bytes. An empty name passes, and the create methods rely on that:
    // uniqueName then supplies a default.
    return name.size() <= vrtxPresetTree::maximumNameLength && name.find('\0') == std::string::npos;
}

// N, N0, N1 ... for a requested name N; Default0, Default1 ... for an empty one.
template <typename IsUsed> std::string uniqueName(const std::string& requested, IsUsed isUsed)
{
    if (!requested.empty() && !isUsed(requested))
        return requested;
    // With Lead and Lead0 taken, a request for Lead gives Lead1. An empty request never yields the
    // bare stem, because the first candidate already carries the 0.
    const std::string stem = requested.empty() ? vrtxPresetTree::defaultName : requested;
    // The loop ends because the used names are finite. The result can be longer than the request,
    // so the create methods check its length again.
    for (long long number = 0;; ++number)
        if (auto candidate = stem + std::to_string(number); !isUsed(candidate))
            return candidate;
}

std::string countText(int count)
{
    // At least two digits are written: 0 gives 00, 7 gives 07, 120 stays 120. Sixteen bytes hold
    // any 32-bit value with its sign and closing zero.
    char text[16];
    std::snprintf(text, sizeof(text), "%.2d", count);
    return text;
}

// x ranks before y by name, except that a user bank never passes a factory bank.
bool ranksBefore(const vrtxBank& x, const vrtxBank& y)
{
    // For a user bank A and a factory bank B neither ranks before the other: the user bank may not
    // pass, and B is not the smaller name. A factory bank A does rank before a user bank B.
    return x.getNameText() < y.getNameText() && !(x.isUser != 0 && y.isUser == 0);
}
// The order of a parent's children, as the records keep it.
bool namedBefore(const vrtxPreset& x, const vrtxPreset& y)
{
    return vrtxSubBank::namedBefore(x, y);
}
bool namedBefore(const vrtxSubBank& x, const vrtxSubBank& y)
{
    return vrtxBank::namedBefore(x, y);
}

/** The folder moves that put the children of parent (plus `incoming`, built under builtName) in name order;
    a renamed child's name file goes along with it. Children's index fields are their folder numbers. */
template <typename Child>
StoreFiles::Renumbering sortedRenumbering(const vrtxFileSettings& settings, const std::string& parent,
                                          char letter, std::vector<const Child*> children,
                                          const Child* incoming, const std::string& builtName,
                                          const Child* renamed, const char* nameFile)
{
    // Placed last, so the stable sort leaves the new child behind any sibling the comparison
    // treats as equal.
    if (incoming != nullptr)
        children.push_back(incoming);
    // Only the pointers are sorted. The records keep their old index, which the loop below still
    // needs as the number each folder has now.
    std::stable_sort(children.begin(), children.end(),
                     [](const Child* x, const Child* y) { return namedBefore(*x, *y); });
    StoreFiles::Renumbering renumbering;
    renumbering.parent = parent;
    renumbering.letter = letter;
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        const Child* child = children[i];
        // Entry i names the folder that is to become number i. With Bass in B0, Pad in B1 and an
        // incoming Lead, the sources are B0, the built folder and B1, so Pad ends up in B2.
        renumbering.sources.push_back(child == incoming ? builtName
                                                        : StoreFiles::numbered(letter, child->index));
        if (child == renamed)
        {
            // The name file travels with its folder, so it has one path before the move and
            // another after it. A child 2 that now sorts first has its file in folder 2 before and
            // in folder 0 after. The caller adds the file's contents.
            renumbering.fileBefore =
                StoreFiles::join(settings, StoreFiles::numbered(letter, child->index), nameFile);
            renumbering.fileAfter =
                StoreFiles::join(settings, StoreFiles::numbered(letter, static_cast<int>(i)), nameFile);
        }
    }
    return renumbering;
}

std::vector<const vrtxSubBank*> subBanksOf(const vrtxBank& bank)
{
    // The pointers are borrowed from the bank and hold only until its list of sub-banks changes.
    std::vector<const vrtxSubBank*> list;
    list.reserve(static_cast<size_t>(bank.getNumSubBanks()));
    for (int s = 0; s < bank.getNumSubBanks(); ++s)
        list.push_back(bank.getSubBank(s));
    return list;
}

std::vector<const vrtxPreset*> presetsOf(const vrtxSubBank& subBank)
{
    std::vector<const vrtxPreset*> list;
    list.reserve(static_cast<size_t>(subBank.getNumPresets()));
    for (int p = 0; p < subBank.getNumPresets(); ++p)
        list.push_back(subBank.getPreset(p));
    return list;
}

// The order matters: FolderSource uses the values 0, 1 and 2 as array positions and finds a parent
// at the value minus one.
enum class Level
{
    bank,
    subBank,
    preset
};

/** The tree's three levels read in one walk. A source answers, in walk order, how many children the parent it
    named last has, and each child's name (a bank's with its kind); the walk builds the records. The folders
   and the index file are the two sources. The first failure ends the walk with its code; `built` then holds
   the banks finished before it. */
template <typename Source>
int readTree(const vrtxFileSettings& settings, Source& source, std::vector<std::unique_ptr<vrtxBank>>& built)
{
    // Looks only at the banks of this walk. Two banks with unreadable name files thus get
    // different defaults, the second one seeing the first in built.
    const auto bankUsed = [&built](const std::string& n)
    {
        return std::any_of(built.begin(), built.end(),
                           [&n](const std::unique_ptr<vrtxBank>& bank) { return bank->getNameText() == n; });
    };
    int bankCount = 0;
    // The order of calls is a contract with the sources: a count, then for each child its name
    // followed by the count one level down. It is also the order of the chunks in the index file,
    // so changing it here makes existing index files unreadable.
    if (const int r = source.count(Level::bank, bankCount); r != 0)
        return r;
    for (int b = 0; b < bankCount; ++b)
    {
        std::string name;
        bool isFactory = false;
        if (const int r = source.bankName(b, name, isFactory, bankUsed); r != 0)
            return r;
        auto bank = std::make_unique<vrtxBank>(&settings);
        bank->setName(name);
        bank->isUser = isFactory ? 0 : 1;

        int subBankCount = 0;
        if (const int r = source.count(Level::subBank, subBankCount); r != 0)
            return r;
        for (int s = 0; s < subBankCount; ++s)
        {
            const auto subBankUsed = [&bank](const std::string& n) { return bank->indexOfSubBank(n) >= 0; };
            if (const int r = source.name(Level::subBank, s, name, subBankUsed); r != 0)
                return r;
            auto subBank = std::make_unique<vrtxSubBank>(&settings);
            subBank->setName(name);

            int presetCount = 0;
            if (const int r = source.count(Level::preset, presetCount); r != 0)
                return r;
            for (int p = 0; p < presetCount; ++p)
            {
                const auto presetUsed = [&subBank](const std::string& n)
                { return subBank->indexOfPreset(n) >= 0; };
                if (const int r = source.name(Level::preset, p, name, presetUsed); r != 0)
                    return r;
                auto preset = std::make_unique<vrtxPreset>();
                preset->setName(name);
                subBank->addPreset(std::move(preset), {}, s, 0);
            }
            bank->addSubBank(std::move(subBank), {}, 0);
        }
        // A bank is handed over only when its last preset is in, and an early return frees the
        // unfinished one. What becomes of the finished banks is the caller's choice: walkFolders
        // keeps them, loadIndex drops them.
        built.push_back(std::move(bank));
    }
    return 0;
}

/** The tree as the folders hold it, written to the index (when there is one) as it is read. Children are
    numbered folders from 0 up to the first number missing. A child whose name file cannot be read is listed
    under a default name rather than ending the walk and hiding every later one. Never fails. */
class FolderSource
{
public:
    // Both arguments are borrowed and must outlive the source. A null index means the folders are
    // read without writing anything.
    FolderSource(const vrtxFileSettings& settingsToUse, vrtxChunkIO* indexToWrite)
        : settings(settingsToUse), index(indexToWrite)
    {
    }

    // Folders P0, P1 and P3 give a count of 2, and P3 is not listed. The folder names are fetched
    // once and then looked up, rather than asking the disk for each number.
    int count(Level level, int& count)
    {
        const auto folders = StoreFiles::foldersOf(settings, parentOf(level));
        count = 0;
        while (folders.count(StoreFiles::numbered(letterOf(level), count)) != 0)
            ++count;
        // The count goes out before the children it counts, because IndexSource has to know how
        // many names to expect.
        put(countTagOf(level), countText(count));
        return 0;
    }

    template <typename IsUsed> int bankName(int b, std::string& name, bool& isFactory, IsUsed isUsed)
    {
        // Remembering the folder makes this bank the parent for the sub-bank count and names that
        // follow.
        folders[0] = StoreFiles::bankFolder(settings, b);
        const auto path = StoreFiles::join(settings, folders[0], bankNameFile);
        // The name is passed by reference to both calls, so the reader has already filled it when
        // nameOrDefault looks at it.
        nameOrDefault(StoreFiles::readBankNameFile(settings, path, name, isFactory), path, name, isUsed);
        // The name chunk comes first and the kind chunk second, as IndexSource::bankName reads
        // them.
        put(bankTag, name);
        put(kindTag, isFactory ? factoryKind : userKind);
        return 0;
    }

    template <typename IsUsed> int name(Level level, int position, std::string& name, IsUsed isUsed)
    {
        // A sub-bank goes into slot 1 and a preset into slot 2. The slot of the level above still
        // holds the parent, since the walk names a parent before its children.
        auto& folder = folders[static_cast<std::size_t>(level)];
        folder = StoreFiles::join(settings, parentOf(level), StoreFiles::numbered(letterOf(level), position));
        const auto path = StoreFiles::join(settings, folder,
                                           level == Level::subBank ? treeSubBankNameFile : presetNameFile);
        nameOrDefault(StoreFiles::readNameFile(settings, path, name), path, name, isUsed);
        put(level == Level::subBank ? subBankTag : presetTag, name);
        return 0;
    }

private:
    static char letterOf(Level level)
    {
        return level == Level::bank ? 'P' : level == Level::subBank ? 'B' : 'I';
    }

    static const char* countTagOf(Level level)
    {
        return level == Level::bank      ? bankCountTag
               : level == Level::subBank ? subBankCountTag
                                         : presetCountTag;
    }

    const std::string& parentOf(Level level) const
    {
        // Banks lie directly under the store root, sub-banks under the folder in slot 0, presets
        // under the folder in slot 1.
        return level == Level::bank ? settings.storeRoot : folders[static_cast<std::size_t>(level) - 1];
    }

    // Chunk results are not looked at here: a failed write fails the file's close, which keeps the old index.
    void put(const char* tag, const std::string& value)
    {
        if (index == nullptr)
            return;
        index->setTag(tag);
        index->setValue(value.data(), static_cast<int>(value.size()));
        index->writeChunk();
    }

    template <typename IsUsed>
    static void nameOrDefault(int result, const std::string& nameFile, std::string& name, IsUsed isUsed)
    {
        if (result == 0)
            return;
        // The empty request makes uniqueName pick a numbered default, tested against the siblings
        // read so far. The walk then goes on as if the file had been readable.
        name = uniqueName(std::string(), isUsed);
        std::fprintf(stderr, "Preset store: %s cannot be read (%d); listed as %s\n", nameFile.c_str(), result,
                     name.c_str());
    }

    const vrtxFileSettings& settings;
    vrtxChunkIO* index;
    std::array<std::string, 3> folders; ///< the bank, sub-bank and preset folders named last, by level
};

/** The tree as an index file lists it; a chunk that cannot be read, or a count of 0 or less, ends the walk.
 */
class IndexSource
{
public:
    // The codec and the buffer are borrowed. The codec must already be attached to the file and
    // stand just past the version chunk.
    IndexSource(vrtxChunkIO& codecToUse, char* bufferToUse, int bufferSizeToUse)
        : codec(codecToUse), buffer(bufferToUse), bufferSize(bufferSizeToUse)
    {
    }

    int count(Level level, int& count)
    {
        const char* tag = level == Level::bank      ? bankCountTag
                          : level == Level::subBank ? subBankCountTag
                                                    : presetCountTag;
        if (const int result = codec.readChunk(tag); result != 0)
            return result;
        // Gives the check below a defined value even if the codec stores nothing.
        count = 0;
        codec.getInt(count);
        return count <= 0 ? malformedCount : 0;
    }

    template <typename IsUsed> int bankName(int, std::string& name, bool& isFactory, IsUsed)
    {
        if (const int r = readName(bankTag, name); r != 0)
            return r;
        if (const int r = codec.readChunk(kindTag); r != 0)
            return r;
        const auto kindLength = static_cast<int>(std::strlen(factoryKind));
        // Comparing the length first keeps memcmp inside the value and stops a longer text that
        // merely begins with the same word from matching. Any other kind makes a user bank.
        isFactory = codec.getLength() == kindLength &&
                    std::memcmp(codec.getValueBytes(), factoryKind, kindLength) == 0;
        return 0;
    }

    template <typename IsUsed> int name(Level level, int, std::string& name, IsUsed)
    {
        return readName(level == Level::subBank ? subBankTag : presetTag, name);
    }

private:
    int readName(const char* tag, std::string& name)
    {
        if (const int result = codec.readChunk(tag); result != 0)
            return result;
        if (const int result = codec.getString(buffer, bufferSize); result != 0)
            return result;
        // Copied at once, because the next name is read into the same buffer.
        name = buffer;
        return 0;
    }

    vrtxChunkIO& codec;
    char* buffer;
    int bufferSize;
};
} // namespace

// A failed load does not stop construction: its code is kept in startUpResult and the list stays
// empty. If the index file cannot be opened at all, startUpResult is left as it was. Recovery has
// to come first, since a half-finished renumbering would be read as the real order.
vrtxPresetTree::vrtxPresetTree(const vrtxFileSettings& settingsToUse)
    : settings(settingsToUse), allBank(std::make_unique<vrtxBank>(&settingsToUse)),
      chunkIO(std::make_unique<vrtxChunkIO>())
{
    allBank->setName(allBankName);
    // A change the last run could not finish is finished before anything is read.
    if (StoreJournal::recover(settings) != 0)
        storeUnsettled = true;
    if (rebuildIndex != 0)
        startUpResult = writeIndex();
    else if (auto file = vrtxCCPFileIO::create(settings);
             file->openRelative(settings.indexFileName.c_str(), "rb") == 0)
        startUpResult = loadIndex(*file);
    // Needed for the path where no index was loaded. After a successful load or walk it repeats a
    // rebuild from scratch, which gives the same result.
    rebuildAllBank();
}

// The pointer is borrowed, so a listener has to be removed before it is destroyed. One added twice
// is told twice.
void vrtxPresetTree::addListener(PresetTreeListener* listener)
{
    auto held = lock();
    listeners.push_back(listener);
}

void vrtxPresetTree::removeListener(PresetTreeListener* listener)
{
    auto held = lock();
    // An unknown listener is ignored, and one added twice loses one entry for each call.
    if (auto it = std::find(listeners.begin(), listeners.end(), listener); it != listeners.end())
        listeners.erase(it);
}

// The position just past the real banks is the merged bank. With 3 banks, 0 to 2 are real, 3 is
// the merged one, and -1 and 4 give null. No lock is taken, so a caller holds it for as long as it
// uses the pointer.
vrtxBank* vrtxPresetTree::getBank(int b) const
{
    if (b < 0 || b > getNumBanksWithoutAll())
        return nullptr;
    if (b == getNumBanksWithoutAll())
        return allBank.get();
    return banks[static_cast<std::size_t>(b)].get();
}

// Exact match over the real banks; the merged bank is not searched, so its name does not count as
// taken.
int vrtxPresetTree::indexOfBank(const std::string& name) const
{
    for (std::size_t i = 0; i < banks.size(); ++i)
        if (banks[i]->getNameText() == name)
            return static_cast<int>(i);
    return -1;
}

const char* vrtxPresetTree::getBankName(int b) const
{
    // The merged bank answers with the constant rather than through its record.
    if (b == getNumBanksWithoutAll())
        return allBankName;
    const auto* bank = getBank(b);
    return bank != nullptr ? bank->getName() : errorName;
}

const char* vrtxPresetTree::getSubBankName(int b, int s) const
{
    const auto* bank = getBank(b);
    // A missing parent is carried down as null, so a wrong bank and a wrong sub-bank both end in
    // errorName.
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

// A missing sub-bank gives -1, which tells it apart from an empty one with 0. getNumSubBanks gives
// 0 for a missing bank instead.
int vrtxPresetTree::getNumPresets(int b, int s) const
{
    const auto* bank = getBank(b);
    const auto* subBank = bank != nullptr ? bank->getSubBank(s) : nullptr;
    return subBank != nullptr ? subBank->getNumPresets() : -1;
}

std::string vrtxPresetTree::bankFolder(int b) const
{
    // Works because a bank's position and its folder number are the same, which takeBankOrder
    // maintains.
    return StoreFiles::bankFolder(settings, b);
}

// Callers hold the lock throughout, so a handler runs on the thread that made the change and may
// call back into the tree. The loop goes over a copy because a change to the listener list would
// invalidate its iterators.
void vrtxPresetTree::notify(void (PresetTreeListener::*change)())
{
    // A handler may remove itself while being told.
    const auto toTell = listeners;
    for (auto* listener : toTell)
        (listener->*change)();
}

// For changes made through addBank, adoptBank or sortBanks, which do not tell the listeners
// themselves.
void vrtxPresetTree::notifyBankListChanged()
{
    auto held = lock();
    notify(&PresetTreeListener::bankListChanged);
}

// Runs at the start of a change, with the lock held. It may replace all records, which is why the
// callers check positions and fetch pointers after it and not before.
int vrtxPresetTree::settleStore()
{
    if (!storeUnsettled)
        return 0;
    // If recovery fails again the flag stays set: this change is refused with the code, and the
    // next one tries once more.
    if (const int result = StoreJournal::recover(settings); result != 0)
        return result;
    // The change left to recovery is made now; the lists learn what the folders hold.
    storeUnsettled = false;
    allBank->clearSubBanks();
    banks.clear();
    // With no index to write, the folders alone are read and the index file stays as it is.
    startUpResult = walkFolders(nullptr);
    rebuildAllBank();
    // Recovery may have altered any level, so all three lists are announced.
    notify(&PresetTreeListener::presetListChanged);
    notify(&PresetTreeListener::subBankListChanged);
    notify(&PresetTreeListener::bankListChanged);
    return 0;
}

// Passes the code through so an error path can record the state and return in one statement. A
// failure that left no journal does not set the flag and so costs no new walk.
int vrtxPresetTree::failed(int result)
{
    // A change whose undoing did not finish leaves its journal: the next change settles the store first.
    if (StoreJournal::isPending(settings))
        storeUnsettled = true;
    return result;
}

// The result depends on the starting order. Factory M, user A, factory B stays as it is: A may not
// pass M, and B does not rank before A, so it never gets to be compared with M.
std::vector<vrtxBank*> vrtxPresetTree::bankOrder(std::vector<vrtxBank*> order)
{
    // Insertion sort, always: the order relation is not a strict weak ordering, so the result depends on
    // the algorithm, and this is the one every stored bank order came from.
    for (std::size_t i = 1; i < order.size(); ++i)
        for (std::size_t j = i; j > 0 && ranksBefore(*order[j], *order[j - 1]); --j)
            std::swap(order[j], order[j - 1]);
    return order;
}

// Moves the folders and leaves the records alone. The new order comes back through the last
// argument, and after a result of 0 the caller hands it to takeBankOrder. Adding, removing,
// replacing, renaming and plain sorting all come through here; a leaving of -1 means no bank goes.
int vrtxPresetTree::reorderBanks(const vrtxBank* incoming, const std::string& builtFolder, int leaving,
                                 const std::string& fileBefore, const vrtxBank* renamed,
                                 const std::string& fileBytes, const std::string& fileOldBytes,
                                 std::vector<vrtxBank*>& order)
{
    // Collected in their present order, which the insertion sort needs as its starting point.
    std::vector<vrtxBank*> current;
    for (int b = 0; b < getNumBanksWithoutAll(); ++b)
        if (b != leaving)
            current.push_back(banks[static_cast<std::size_t>(b)].get());
    // The cast only fits the list's element type; nothing is written through the pointer here.
    if (incoming != nullptr)
        current.push_back(const_cast<vrtxBank*>(incoming));
    order = bankOrder(current);

    StoreFiles::Renumbering renumbering;
    renumbering.parent = settings.storeRoot;
    renumbering.letter = 'P';
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        const auto* bank = order[i];
        // The index is still the old one, so it names the folder where the bank lies now. A bank
        // that is coming in has no numbered folder yet and is found under its built name.
        renumbering.sources.push_back(bank == incoming ? builtFolder
                                                       : StoreFiles::numbered('P', bank->index));
        // A renamed bank may move in the same step: if P4 becomes P1, its name file is in P4
        // before, as the caller gave it, and in P1 after.
        if (renamed != nullptr && bank == renamed)
            renumbering.fileAfter =
                StoreFiles::join(settings, StoreFiles::numbered('P', static_cast<int>(i)), bankNameFile);
    }
    // A leaving folder is absent from the sources, so the numbers close up. Deleting P1 of three
    // banks leaves P0 and P2 as sources, and P2 becomes P1.
    if (leaving >= 0)
        renumbering.leaving.push_back(StoreFiles::numbered('P', leaving));
    renumbering.fileBefore = fileBefore;
    renumbering.fileBytes = fileBytes;
    renumbering.fileOldBytes = fileOldBytes;
    return StoreFiles::applyRenumbering(settings, renumbering);
}

// The second half of a bank change, to be called only after the folders have moved. Each pointer
// in the order must belong to the present list or be the incoming bank, since the search result is
// used unchecked.
void vrtxPresetTree::takeBankOrder(const std::vector<vrtxBank*>& order, std::unique_ptr<vrtxBank> incoming)
{
    std::vector<std::unique_ptr<vrtxBank>> owned;
    for (auto* bank : order)
    {
        // Once the incoming bank has been moved into the list this pointer is null, so the test is
        // skipped for the remaining entries.
        if (incoming != nullptr && bank == incoming.get())
        {
            owned.push_back(std::move(incoming));
            continue;
        }
        const auto it =
            std::find_if(banks.begin(), banks.end(), [bank](const auto& b) { return b.get() == bank; });
        // The slot left behind is null and cannot match a later search.
        owned.push_back(std::move(*it));
    }
    // A bank that is not in the order was not moved over and is destroyed here, so pointers to a
    // deleted or replaced bank end at this line.
    banks = std::move(owned);
    // Restores the rule that index, list position and folder number agree; the next renumbering
    // reads its sources from it.
    for (std::size_t i = 0; i < banks.size(); ++i)
        banks[i]->index = static_cast<int>(i);
}

// The three names are requests on the way in and the names actually used on the way out. They are
// assigned at the end, so after a failure the caller still has its requests.
int vrtxPresetTree::createBank(std::string& bankName, std::string& subBankName, std::string& presetName)
{
    auto held = lock();
    if (const int result = settleStore(); result != 0)
        return result;
    if (!acceptableName(bankName) || !acceptableName(subBankName) || !acceptableName(presetName))
        return -1;
    const auto name = uniqueName(bankName, [this](const std::string& n) { return indexOfBank(n) >= 0; });
    // A new bank has no other sub-banks or presets, so these two names change only if they are
    // empty.
    const auto nothingUsed = [](const std::string&) { return false; };
    const auto subName = uniqueName(subBankName, nothingUsed);
    const auto firstPresetName = uniqueName(presetName, nothingUsed);
    // Checked again because a number may have been added: a name of the maximum length that is
    // already taken grows by a digit and is refused, before anything is written.
    if (!acceptableName(name) || !acceptableName(subName) || !acceptableName(firstPresetName))
        return -1;

    // The whole bank is built under a hidden name and joins the store in the one journaled renumbering, so
    // no restart ever finds half of it.
    const auto built = StoreFiles::buildFolderName('P');
    const auto subFolder = StoreFiles::numbered('B', 0);
    const auto presetFolder = StoreFiles::join(settings, subFolder, StoreFiles::numbered('I', 0));
    // The paths are relative to the built folder. The parameter file starts empty; its contents
    // are written later through openPresetForWriting.
    if (const int result = StoreFiles::buildFolder(
            settings, settings.storeRoot, built,
            { { StoreFiles::join(settings, presetFolder, parameterFile), std::string() },
              { StoreFiles::join(settings, presetFolder, presetNameFile), firstPresetName },
              { StoreFiles::join(settings, subFolder, treeSubBankNameFile), subName },
              { bankNameFile, name } });
        result != 0)
        return result;

    // The records are made before the folder joins the store because reorderBanks needs the new
    // bank's name and kind to find its place.
    auto bank = std::make_unique<vrtxBank>(&settings);
    bank->setName(name);
    bank->isUser = 1;
    auto subBank = std::make_unique<vrtxSubBank>(&settings);
    subBank->setName(subName);
    auto preset = std::make_unique<vrtxPreset>();
    preset->setName(firstPresetName);
    subBank->addPreset(std::move(preset), {}, 0, 0);
    bank->addSubBank(std::move(subBank), {}, 0);

    std::vector<vrtxBank*> order;
    if (const int result = reorderBanks(bank.get(), built, -1, {}, nullptr, {}, {}, order); result != 0)
    {
        // The built folder never got a number, so it is removed again. The result of that removal
        // is ignored in favour of the error that caused it.
        vrtxCCPFileIO::create(settings)->deleteFolder(
            StoreFiles::join(settings, settings.storeRoot, built).c_str());
        return failed(result);
    }
    takeBankOrder(order, std::move(bank));

    bankName = name;
    subBankName = subName;
    presetName = firstPresetName;
    // The merged bank comes before the notifications, so a handler that reads the tree finds it
    // matching the new list.
    rebuildAllBank();
    notify(&PresetTreeListener::presetListChanged);
    notify(&PresetTreeListener::subBankListChanged);
    notify(&PresetTreeListener::bankListChanged);
    return 0;
}

// Works as createBank does, one level down: the folder is built inside its bank's folder and joins
// by a renumbering of that bank's sub-banks. The name needs to be unique within this bank only.
int vrtxPresetTree::createSubBank(std::string& subBankName, std::string& presetName, int b)
{
    auto held = lock();
    if (const int result = settleStore(); result != 0)
        return result;
    if (b < 0 || b >= getNumBanksWithoutAll() || !acceptableName(subBankName) || !acceptableName(presetName))
        return -1;
    auto& bank = *banks[static_cast<std::size_t>(b)];
    const auto name =
        uniqueName(subBankName, [&bank](const std::string& n) { return bank.indexOfSubBank(n) >= 0; });
    // The first preset has no siblings, so just an empty name is replaced.
    const auto firstPresetName = uniqueName(presetName, [](const std::string&) { return false; });
    if (!acceptableName(name) || !acceptableName(firstPresetName))
        return -1;

    const auto folder = bankFolder(b);
    const auto built = StoreFiles::buildFolderName('B');
    const auto presetFolder = StoreFiles::numbered('I', 0);
    if (const int result = StoreFiles::buildFolder(
            settings, folder, built,
            { { StoreFiles::join(settings, presetFolder, parameterFile), std::string() },
              { StoreFiles::join(settings, presetFolder, presetNameFile), firstPresetName },
              { treeSubBankNameFile, name } });
        result != 0)
        return result;

    auto subBank = std::make_unique<vrtxSubBank>(&settings);
    subBank->setName(name);
    auto preset = std::make_unique<vrtxPreset>();
    preset->setName(firstPresetName);
    subBank->addPreset(std::move(preset), {}, 0, 0);

    // The new record is not in the bank yet and is passed separately, so after a failure it can
    // simply be dropped.
    if (const int result = StoreFiles::applyRenumbering(
            settings, sortedRenumbering<vrtxSubBank>(settings, folder, 'B', subBanksOf(bank), subBank.get(),
                                                     built, nullptr, treeSubBankNameFile));
        result != 0)
    {
        vrtxCCPFileIO::create(settings)->deleteFolder(StoreFiles::join(settings, folder, built).c_str());
        return failed(result);
    }
    // Appending and sorting must give the same order the folders have just received, because a
    // sub-bank is found on disk by its position.
    bank.addSubBank(std::move(subBank), {}, 0);
    bank.sortSubBankList();

    subBankName = name;
    presetName = firstPresetName;
    rebuildAllBank();
    notify(&PresetTreeListener::presetListChanged);
    notify(&PresetTreeListener::subBankListChanged);
    return 0;
}

// The same steps for a single preset, whose name is made unique within its own sub-bank. Two
// sub-banks may hold presets of the same name.
int vrtxPresetTree::createPreset(std::string& presetName, int b, int s)
{
    auto held = lock();
    if (const int result = settleStore(); result != 0)
        return result;
    if (b < 0 || b >= getNumBanksWithoutAll() || !acceptableName(presetName))
        return -1;
    // The bank position was checked above; the sub-bank position is judged by the null this call
    // gives.
    auto* subBank = banks[static_cast<std::size_t>(b)]->getSubBank(s);
    if (subBank == nullptr)
        return -1;
    const auto name =
        uniqueName(presetName, [subBank](const std::string& n) { return subBank->indexOfPreset(n) >= 0; });
    if (!acceptableName(name))
        return -1;

    const auto folder = StoreFiles::join(settings, bankFolder(b), StoreFiles::numbered('B', s));
    const auto built = StoreFiles::buildFolderName('I');
    if (const int result = StoreFiles::buildFolder(
            settings, folder, built, { { parameterFile, std::string() }, { presetNameFile, name } });
        result != 0)
        return result;

    auto preset = std::make_unique<vrtxPreset>();
    preset->setName(name);
    if (const int result = StoreFiles::applyRenumbering(
            settings, sortedRenumbering<vrtxPreset>(settings, folder, 'I', presetsOf(*subBank), preset.get(),
                                                    built, nullptr, presetNameFile));
        result != 0)
    {
        vrtxCCPFileIO::create(settings)->deleteFolder(StoreFiles::join(settings, folder, built).c_str());
        return failed(result);
    }
    // As with sub-banks, the list has to follow the order the folders now have.
    subBank->addPreset(std::move(preset), {}, s, 0);
    subBank->sortPresetList();

    presetName = name;
    rebuildAllBank();
    notify(&PresetTreeListener::presetListChanged);
    return 0;
}

int vrtxPresetTree::deleteBank(int b)
{
    auto held = lock();
    if (const int result = settleStore(); result != 0)
        return result;
    // A bank that does not exist counts as already deleted and gives 0, whereas deleteSubBank
    // answers -1 for a wrong bank.
    if (b < 0 || b >= getNumBanksWithoutAll())
        return 0;
    std::vector<vrtxBank*> order;
    if (const int result = reorderBanks(nullptr, {}, b, {}, nullptr, {}, {}, order); result != 0)
        return failed(result);
    // Reached only after the folder has left the store, so a failed deletion keeps its record.
    takeBankOrder(order, nullptr);
    rebuildAllBank();
    notify(&PresetTreeListener::bankListChanged);
    return 0;
}

int vrtxPresetTree::deleteSubBank(int b, int s)
{
    auto held = lock();
    if (const int result = settleStore(); result != 0)
        return result;
    if (b < 0 || b >= getNumBanksWithoutAll())
        return -1;
    auto& bank = *banks[static_cast<std::size_t>(b)];
    // The bank's record handles both its folders and its list here, so no separate step follows.
    // The sub-bank position is passed on unchecked.
    if (const int result = bank.removeSubBank(bankFolder(b), s); result != 0)
        return failed(result);
    rebuildAllBank();
    notify(&PresetTreeListener::subBankListChanged);
    return 0;
}

int vrtxPresetTree::deletePreset(int b, int s, int p)
{
    auto held = lock();
    if (const int result = settleStore(); result != 0)
        return result;
    if (b < 0 || b >= getNumBanksWithoutAll())
        return 0;
    auto* subBank = banks[static_cast<std::size_t>(b)]->getSubBank(s);
    // A missing sub-bank, like a missing bank above, leaves nothing to delete and gives 0.
    if (subBank == nullptr)
        return 0;
    if (const int result = subBank->removePreset(bankFolder(b), s, p); result != 0)
        return failed(result);
    rebuildAllBank();
    notify(&PresetTreeListener::presetListChanged);
    return 0;
}

// The contents are the name, the marker if the bank is a factory one, and a zero byte. A user bank
// Lead gives 5 bytes. Without the marker a renamed factory bank would no longer be told apart from
// a user bank by its file.
std::string vrtxPresetTree::bankNameFileBytes(const std::string& name, const vrtxBank& bank)
{
    std::string content = name;
    if (bank.isUser == 0)
        content += StoreFiles::factoryMarker;
    content.push_back('\0');
    return content;
}

int vrtxPresetTree::renameBank(const std::string& name, int b)
{
    auto held = lock();
    if (const int result = settleStore(); result != 0)
        return result;
    if (b < 0 || b >= getNumBanksWithoutAll() || !acceptableName(name))
        return -1;
    auto& bank = *banks[static_cast<std::size_t>(b)];
    // Taken as a copy, because it is needed after setName, both for the file's old contents and
    // for putting the record back.
    const auto oldName = bank.getNameText();
    // The name file is rewritten in the same journaled step that moves the bank to its new place.
    bank.setName(name);
    std::vector<vrtxBank*> order;
    // The path is relative to the store root, the parent of this renumbering, and carries the old
    // number b. The bank has its new name already, since the sort compares the names in the
    // records.
    const int result =
        reorderBanks(nullptr, {}, -1, StoreFiles::join(settings, StoreFiles::numbered('P', b), bankNameFile),
                     &bank, bankNameFileBytes(name, bank), bankNameFileBytes(oldName, bank), order);
    if (result != 0)
    {
        bank.setName(oldName);
        return failed(result);
    }
    takeBankOrder(order, nullptr);
    rebuildAllBank();
    notify(&PresetTreeListener::bankListChanged);
    return 0;
}

// Rewrites the file alone: the record, the bank's place and the listeners are not touched. The
// kind is taken from the record, so that has to be right beforehand.
int vrtxPresetTree::writeBankNameFile(const std::string& name, int b)
{
    auto held = lock();
    // Imported names may be longer than created ones; they only have to come back whole.
    const auto longest =
        static_cast<std::size_t>(StoreFiles::nameFileCapacity) - std::strlen(StoreFiles::factoryMarker);
    // Room for the marker is kept free for user banks too, so the limit does not depend on the
    // kind.
    if (b < 0 || b >= getNumBanksWithoutAll() || name.size() > longest ||
        name.find('\0') != std::string::npos)
        return -1;
    return StoreFiles::writeFile(settings, StoreFiles::join(settings, bankFolder(b), bankNameFile),
                                 bankNameFileBytes(name, *banks[static_cast<std::size_t>(b)]));
}

int vrtxPresetTree::renameSubBank(const std::string& name, int b, int s)
{
    auto held = lock();
    if (const int result = settleStore(); result != 0)
        return result;
    if (b < 0 || b >= getNumBanksWithoutAll() || !acceptableName(name))
        return -1;
    auto& bank = *banks[static_cast<std::size_t>(b)];
    auto* subBank = bank.getSubBank(s);
    if (subBank == nullptr)
        return -1;
    const auto oldName = subBank->getNameText();
    // Renamed before the renumbering is worked out, because the sort reads this name; the failure
    // path puts the old one back.
    subBank->setName(name);
    // The name file is rewritten in the same journaled step that moves the sub-bank to its new place.
    auto renumbering = sortedRenumbering<vrtxSubBank>(settings, bankFolder(b), 'B', subBanksOf(bank), nullptr,
                                                      {}, subBank, treeSubBankNameFile);
    // A one-character string is appended because a literal holding just a zero byte counts as
    // empty and would add nothing.
    renumbering.fileBytes = name + std::string(1, '\0');
    renumbering.fileOldBytes = oldName + std::string(1, '\0');
    if (const int result = StoreFiles::applyRenumbering(settings, renumbering); result != 0)
    {
        subBank->setName(oldName);
        return failed(result);
    }
    // Brings the list into the order its folders have just taken, so that positions lead to the
    // right folders again.
    bank.sortSubBankList();
    rebuildAllBank();
    notify(&PresetTreeListener::subBankListChanged);
    return 0;
}

// The same sequence as renameSubBank, with the sub-bank's folder as the parent and its presets as
// the children being renumbered.
int vrtxPresetTree::renamePreset(const std::string& name, int b, int s, int p)
{
    auto held = lock();
    if (const int result = settleStore(); result != 0)
        return result;
    if (b < 0 || b >= getNumBanksWithoutAll() || !acceptableName(name))
        return -1;
    auto* subBank = banks[static_cast<std::size_t>(b)]->getSubBank(s);
    // Either a wrong sub-bank or a wrong preset ends up as null here, so one test covers both.
    auto* preset = subBank != nullptr ? subBank->getPreset(p) : nullptr;
    if (preset == nullptr)
        return -1;
    const auto oldName = preset->getNameText();
    preset->setName(name);
    auto renumbering = sortedRenumbering<vrtxPreset>(
        settings, StoreFiles::join(settings, bankFolder(b), StoreFiles::numbered('B', s)), 'I',
        presetsOf(*subBank), nullptr, {}, preset, presetNameFile);
    renumbering.fileBytes = name + std::string(1, '\0');
    renumbering.fileOldBytes = oldName + std::string(1, '\0');
    if (const int result = StoreFiles::applyRenumbering(settings, renumbering); result != 0)
    {
        preset->setName(oldName);
        return failed(result);
    }
    subBank->sortPresetList();
    rebuildAllBank();
    notify(&PresetTreeListener::presetListChanged);
    return 0;
}

// Appends the record and does no more: no folder is made, nothing is sorted, and the merged bank
// is not rebuilt. sortBanks does the last two, and it expects a folder with the bank's number to
// exist.
void vrtxPresetTree::addBank(std::unique_ptr<vrtxBank> bank)
{
    auto held = lock();
    if (bank == nullptr)
        return;
    // The count before the append is the position the bank is about to get.
    bank->index = getNumBanksWithoutAll();
    banks.push_back(std::move(bank));
}

// Takes a bank whose folder the caller has already built under the store root. A replaced bank
// leaves in the same renumbering, so the two never stand side by side; a negative value replaces
// none. After a failure the built folder is still there and is the caller's to remove. Listeners
// are not told.
int vrtxPresetTree::adoptBank(std::unique_ptr<vrtxBank> bank, const std::string& builtFolder, int replaced)
{
    auto held = lock();
    if (const int result = settleStore(); result != 0)
        return result;
    if (bank == nullptr || replaced >= getNumBanksWithoutAll())
        return -1;
    std::vector<vrtxBank*> order;
    if (const int result = reorderBanks(bank.get(), builtFolder, replaced, {}, nullptr, {}, {}, order);
        result != 0)
        return failed(result);
    takeBankOrder(order, std::move(bank));
    rebuildAllBank();
    return 0;
}

// Gives folders and records their ranked order, for instance after addBank has put banks at the
// end.
int vrtxPresetTree::sortBanks()
{
    auto held = lock();
    std::vector<vrtxBank*> order;
    if (const int result = reorderBanks(nullptr, {}, -1, {}, nullptr, {}, {}, order); result != 0)
        return failed(result);
    takeBankOrder(order, nullptr);
    rebuildAllBank();
    return 0;
}

// Merges sub-banks of the same name across the banks: if banks 0 and 2 both have Pads, the merged
// bank shows one Pads with the presets of bank 0 first, then those of bank 2.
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
                // The count before adding is the position of the new, last entry.
                merged = allBank->getNumSubBanks();
                allBank->addSubBank(std::move(fresh), {}, 0);
            }
            auto* target = allBank->getSubBank(merged);
            for (int k = 0; k < subBank->getNumPresets(); ++k)
            {
                // Both lists hold the same preset object, so the origin fields are set on the
                // preset itself. They go out of date with any change of positions, which is why
                // creating, deleting, renaming and sorting each end with a rebuild.
                auto preset = subBank->sharePreset(k);
                preset->originBank = b;
                preset->originSubBank = n;
                preset->originPreset = k;
                target->appendShared(std::move(preset));
            }
        }
    }
}

// The caller owns the returned file, and null means it could not be opened. The positions are not
// checked against the lists and have to be those of a real bank: the merged bank has no folder, so
// a preset found there is opened by its origin fields.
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

// Reads the folders and writes the index in a single walk, so the file and the new lists come from
// the same reading.
int vrtxPresetTree::writeIndex()
{
    auto held = lock();
    // The walk fills the list anew.
    allBank->clearSubBanks();
    banks.clear();
    auto file = vrtxCCPFileIO::create(settings);
    // If the file cannot be opened the walk still runs with a null index: the lists are filled,
    // and the code is returned at the end.
    const int opened = file->openRelative(settings.indexFileName.c_str(), "wb");
    vrtxChunkIO* index = nullptr;
    if (opened == 0)
    {
        chunkIO->attach(file.get());
        index = chunkIO.get();
        index->setTag(settings.chunkTag.c_str());
        // The version is the first chunk, under the tag that loadIndex asks for before it starts
        // its walk.
        index->setValue(version, versionLength);
        index->writeChunk();
    }
    const int walked = walkFolders(index);
    // Detached before the file is closed, so the codec does not keep hold of a closed file. It
    // runs even when nothing was attached.
    chunkIO->detach();
    rebuildAllBank();
    // The result of closing counts, because it is where failed chunk writes show up. A result
    // other than 0 can therefore come with complete lists.
    const int closed = opened == 0 ? file->close() : opened;
    return walked != 0 ? walked : closed;
}

// Appends to the list, so both callers empty it first. The banks are kept even if the walk reports
// a failure.
int vrtxPresetTree::walkFolders(vrtxChunkIO* index)
{
    FolderSource source(settings, index);
    std::vector<std::unique_ptr<vrtxBank>> built;
    const int result = readTree(settings, source, built);
    for (auto& bank : built)
    {
        bank->index = getNumBanksWithoutAll();
        banks.push_back(std::move(bank));
    }
    return result;
}

// Takes over all or nothing: version and banks are read into locals, and a failure anywhere leaves
// the members as they were.
int vrtxPresetTree::loadIndex(vrtxCCPFileIO& file)
{
    auto held = lock();
    chunkIO->attach(&file);
    auto& codec = *chunkIO;
    std::vector<std::unique_ptr<vrtxBank>> loaded;
    // Preset so that a stored version shorter than the array leaves defined characters in the
    // rest.
    char loadedVersion[versionLength] = { '0', '0', '0', '0' };

    // Wrapped in a lambda so that every early return still passes the detach below; the codec must
    // not keep a pointer to the caller's file.
    const int result = [&]() -> int
    {
        if (const int r = codec.readChunk(settings.chunkTag.c_str()); r != 0)
            return r;
        // The smaller of the two lengths is copied, so a longer stored version cannot run past the
        // array.
        std::memcpy(loadedVersion, codec.getValueBytes(),
                    static_cast<std::size_t>(std::min(codec.getLength(), versionLength)));
        IndexSource source(codec, textBuffer, textBufferSize);
        return readTree(settings, source, loaded);
    }();
    chunkIO->detach();
    if (result != 0)
        return result;

    // From here on nothing can fail in the reading, so the version and the banks change together.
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
