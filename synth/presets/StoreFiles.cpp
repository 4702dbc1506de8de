#include "synth/presets/StoreFiles.h"

#include "synth/presets/StoreJournal.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxCIOSFileIO.h"
#include "synth/presets/vrtxFileSettings.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace vrtx
{

namespace
{
constexpr int maximumOrphanFolders = 1000;

constexpr const char* buildPrefix = ".new-";

std::set<std::string> listed(const vrtxFileSettings& settings, const std::string& folder, bool foldersOnly)
{
    auto io = vrtxCCPFileIO::create(settings);
    auto list = [&](int capacity, vrtxCCPFileIO::NameBuffer* names)
    {
        return foldersOnly ? io->listFolders(folder.c_str(), capacity, names)
                           : io->listEntries(folder.c_str(), capacity, names);
    };
    std::set<std::string> result;
    vrtxCCPFileIO::NameBuffer none;
    const int found = list(0, &none);
    if (found <= 0)
        return result;
    std::vector<vrtxCCPFileIO::NameBuffer> names(static_cast<std::size_t>(found));
    const int count = std::min(found, list(found, names.data()));
    for (int i = 0; i < count; ++i)
        result.insert(names[static_cast<std::size_t>(i)]);
    return result;
}

/** Moves a folder that no list shows out of the way, keeping what it holds. */
int moveToOrphan(vrtxCCPFileIO& io, const std::string& parent, const std::string& name)
{
    int moved = -1;
    for (int k = 0; k < maximumOrphanFolders && moved != 0; ++k)
        moved =
            io.rename(parent.c_str(), name.c_str(), (".orphan-" + name + "-" + std::to_string(k)).c_str());
    return moved == 0 ? 0 : vrtxCCPFileIO::operationFailed;
}

/** Makes parent/<name> a fresh empty folder, clearing whatever an earlier interrupted build left. */
int startBuildFolder(const vrtxFileSettings& settings, const std::string& parent, const std::string& name)
{
    auto io = vrtxCCPFileIO::create(settings);
    const auto path = StoreFiles::join(settings, parent, name);
    if (const int result = io->deleteFolder(path.c_str()); result != 0)
        return result;
    return io->createFolder(parent.c_str(), name.c_str());
}
} // namespace

std::string StoreFiles::join(const vrtxFileSettings& settings, const std::string& folder,
                             const std::string& name)
{
    return folder + settings.separator + name;
}

std::string StoreFiles::numbered(char letter, int number)
{
    return std::string(1, letter) + std::to_string(number);
}

std::string StoreFiles::bankFolder(const vrtxFileSettings& settings, int bank)
{
    return join(settings, settings.storeRoot, numbered('P', bank));
}

int StoreFiles::writeFile(const vrtxFileSettings& settings, const std::string& path, const void* bytes,
                          int size, Sync sync)
{
    auto io = vrtxCCPFileIO::create(settings);
    io->setSyncOnClose(sync == Sync::eachFile);
    int result = io->openRelative(path.c_str(), "wb");
    if (result != 0)
        return result;
    result = io->write(bytes, 1, size);
    const int closed = io->close();
    return result != 0 ? result : closed;
}

int StoreFiles::writeFile(const vrtxFileSettings& settings, const std::string& path, const std::string& bytes,
                          Sync sync)
{
    return writeFile(settings, path, bytes.data(), static_cast<int>(bytes.size()), sync);
}

bool StoreFiles::canOpenForReading(const vrtxFileSettings& settings, const std::string& path)
{
    auto io = vrtxCCPFileIO::create(settings);
    if (io->openRelative(path.c_str(), "rb") != 0)
        return false;
    io->close();
    return true;
}

int StoreFiles::readNameFile(const vrtxFileSettings& settings, const std::string& path, std::string& name)
{
    auto io = vrtxCCPFileIO::create(settings);
    const int opened = io->openRelative(path.c_str(), "rb");
    if (opened != 0)
        return opened;
    name.clear();
    char byte = 0;
    while (static_cast<int>(name.size()) < nameFileCapacity && io->read(&byte, 1, 1) == 1 && byte != '\0')
        name.push_back(byte);
    io->close();
    return 0;
}

int StoreFiles::readBankNameFile(const vrtxFileSettings& settings, const std::string& path, std::string& name,
                                 bool& isFactory)
{
    const int result = readNameFile(settings, path, name);
    if (result != 0)
        return result;
    // Files from earlier versions may end the marker with a line end or blanks; the marker still counts.
    std::size_t end = name.size();
    while (end > 0 && !vrtxCIOSFileIO::isTokenByte(static_cast<unsigned char>(name[end - 1])))
        --end;
    const std::size_t markerLength = std::strlen(factoryMarker);
    isFactory = end > markerLength && name.compare(end - markerLength, markerLength, factoryMarker) == 0;
    if (isFactory)
        name.resize(end - markerLength);
    return 0;
}

int StoreFiles::createNumberedFolder(const vrtxFileSettings& settings, const std::string& parent, char letter,
                                     int number)
{
    auto io = vrtxCCPFileIO::create(settings);
    const auto name = numbered(letter, number);
    const auto path = join(settings, parent, name);
    if (io->countFiles(path.c_str()) > 0 || io->countFolders(path.c_str()) > 0)
        if (moveToOrphan(*io, parent, name) != 0)
            return vrtxCCPFileIO::operationFailed;
    return io->createFolder(parent.c_str(), name.c_str());
}

int StoreFiles::deleteNumberedFolder(const vrtxFileSettings& settings, const std::string& parent, char letter,
                                     int number)
{
    const auto name = numbered(letter, number);
    if (entriesOf(settings, parent).count(name) == 0)
        return 0;
    const auto aside = StoreJournal::moveOut(name).to;
    auto io = vrtxCCPFileIO::create(settings);
    if (const int result = io->deleteFolder(join(settings, parent, aside).c_str()); result != 0)
        return result;
    if (const int result = io->rename(parent.c_str(), name.c_str(), aside.c_str()); result != 0)
        return result;
    // Out of the sequence already: a folder that will not go away now is only hidden clutter.
    io->deleteFolder(join(settings, parent, aside).c_str());
    return 0;
}

std::set<std::string> StoreFiles::entriesOf(const vrtxFileSettings& settings, const std::string& folder)
{
    return listed(settings, folder, false);
}

std::set<std::string> StoreFiles::foldersOf(const vrtxFileSettings& settings, const std::string& folder)
{
    return listed(settings, folder, true);
}

std::string StoreFiles::buildFolderName(char letter)
{
    return buildPrefix + std::string(1, letter);
}

int StoreFiles::buildFolder(const vrtxFileSettings& settings, const std::string& parent,
                            const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& files)
{
    if (const int result = startBuildFolder(settings, parent, name); result != 0)
        return result;
    const auto folder = join(settings, parent, name);
    const auto removeBuild = [&] { vrtxCCPFileIO::create(settings)->deleteFolder(folder.c_str()); };
    auto syncer = vrtxCCPFileIO::create(settings);
    if (const int result = syncer->beginFolderSync(folder.c_str()); result != 0)
    {
        removeBuild();
        return result;
    }
    for (const auto& [path, bytes] : files)
        if (const int result = writeFile(settings, join(settings, folder, path), bytes, Sync::byCaller);
            result != 0)
        {
            removeBuild();
            return result;
        }
    if (const int result = syncer->finishFolderSync(); result != 0)
    {
        removeBuild();
        return result;
    }
    return 0;
}

int StoreFiles::applyRenumbering(const vrtxFileSettings& settings, const Renumbering& renumbering)
{
    StoreJournal::Change change;
    change.parent = renumbering.parent;
    for (std::size_t i = 0; i < renumbering.sources.size(); ++i)
        if (const auto target = numbered(renumbering.letter, static_cast<int>(i));
            renumbering.sources[i] != target)
            change.moves.push_back(StoreJournal::move(renumbering.sources[i], target));
    for (const auto& name : renumbering.leaving)
        change.moves.push_back(StoreJournal::moveOut(name));

    if (change.moves.empty())
    {
        // Nothing moves: a name file alone is replaced in one step anyway.
        if (renumbering.fileAfter.empty())
            return 0;
        return writeFile(settings, join(settings, renumbering.parent, renumbering.fileAfter),
                         renumbering.fileBytes);
    }

    // Clear the way before anything is written down: a hidden name left by an earlier change, or content
    // lying unseen where the sequence grows into.
    auto io = vrtxCCPFileIO::create(settings);
    const auto entries = entriesOf(settings, renumbering.parent);
    const auto folders = foldersOf(settings, renumbering.parent);
    std::set<std::string> inSequence(renumbering.sources.begin(), renumbering.sources.end());
    inSequence.insert(renumbering.leaving.begin(), renumbering.leaving.end());
    for (const auto& m : change.moves)
    {
        if (entries.count(m.temporary) != 0)
        {
            // A deleted child's leftover may go; anything else hidden under our names is not ours to drop.
            if (m.temporary != m.to)
                return vrtxCCPFileIO::operationFailed;
            if (const int result = io->deleteFolder(join(settings, renumbering.parent, m.temporary).c_str());
                result != 0)
                return result;
        }
        if (!StoreJournal::isHidden(m.to) && inSequence.count(m.to) == 0 && entries.count(m.to) != 0)
        {
            if (folders.count(m.to) == 0)
                return vrtxCCPFileIO::operationFailed;
            if (const int result = moveToOrphan(*io, renumbering.parent, m.to); result != 0)
                return result;
        }
    }

    change.filePath = renumbering.fileAfter;
    change.fileBytes = renumbering.fileBytes;
    return StoreJournal::apply(settings, std::move(change), renumbering.fileBefore, renumbering.fileOldBytes);
}

} // namespace vrtx
