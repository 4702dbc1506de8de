#include "synth/presets/StoreFiles.h"

#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxCIOSFileIO.h"
#include "synth/presets/vrtxFileSettings.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vrtx
{

namespace
{
constexpr int maximumOrphanFolders = 1000;

// Whether parent holds an entry of that name (listing is only needed on the rare failure paths).
bool hasEntry(const vrtxFileSettings& settings, const std::string& parent, const std::string& name)
{
    auto io = vrtxCCPFileIO::create(settings);
    vrtxCCPFileIO::NameBuffer none;
    const int found = io->listEntries(parent.c_str(), 0, &none);
    if (found <= 0)
        return false;
    std::vector<vrtxCCPFileIO::NameBuffer> names(static_cast<std::size_t>(found));
    const int listed = std::min(found, io->listEntries(parent.c_str(), found, names.data()));
    for (int i = 0; i < listed; ++i)
        if (name == names[static_cast<std::size_t>(i)])
            return true;
    return false;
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
                          int size)
{
    auto io = vrtxCCPFileIO::create(settings);
    int result = io->openRelative(path.c_str(), "wb");
    if (result != 0)
        return result;
    result = io->write(bytes, 1, size);
    const int closed = io->close();
    return result != 0 ? result : closed;
}

int StoreFiles::writeFile(const vrtxFileSettings& settings, const std::string& path, const std::string& bytes)
{
    return writeFile(settings, path, bytes.data(), static_cast<int>(bytes.size()));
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
    {
        int moved = -1;
        for (int k = 0; k < maximumOrphanFolders && moved != 0; ++k)
            moved = io->rename(parent.c_str(), name.c_str(),
                               (".orphan-" + name + "-" + std::to_string(k)).c_str());
        if (moved != 0)
            return vrtxCCPFileIO::operationFailed;
    }
    return io->createFolder(parent.c_str(), name.c_str());
}

int StoreFiles::moveNumberedFolderAside(const vrtxFileSettings& settings, const std::string& parent,
                                        char letter, int number, std::string& asideName)
{
    auto io = vrtxCCPFileIO::create(settings);
    const auto name = numbered(letter, number);
    asideName = ".removed-" + name;
    io->deleteFolder(join(settings, parent, asideName).c_str());
    const int moved = io->rename(parent.c_str(), name.c_str(), asideName.c_str());
    if (moved == 0)
        return 0;
    asideName.clear();
    return hasEntry(settings, parent, name) ? moved : 0;
}

int StoreFiles::restoreNumberedFolder(const vrtxFileSettings& settings, const std::string& parent,
                                      const std::string& asideName, char letter, int number)
{
    if (asideName.empty())
        return 0;
    return vrtxCCPFileIO::create(settings)->rename(parent.c_str(), asideName.c_str(),
                                                   numbered(letter, number).c_str());
}

void StoreFiles::purgeFolder(const vrtxFileSettings& settings, const std::string& parent,
                             const std::string& asideName)
{
    // The child is out of the sequence already; a folder that will not go away is only clutter.
    if (!asideName.empty())
        vrtxCCPFileIO::create(settings)->deleteFolder(join(settings, parent, asideName).c_str());
}

int StoreFiles::deleteNumberedFolder(const vrtxFileSettings& settings, const std::string& parent, char letter,
                                     int number)
{
    std::string asideName;
    if (const int result = moveNumberedFolderAside(settings, parent, letter, number, asideName); result != 0)
        return result;
    purgeFolder(settings, parent, asideName);
    return 0;
}

int StoreFiles::renumberFolders(const vrtxFileSettings& settings, const std::string& parent, char letter,
                                const std::vector<int>& oldNumbers)
{
    auto io = vrtxCCPFileIO::create(settings);
    std::vector<std::pair<std::string, std::string>> done;
    auto undo = [&]
    {
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            io->rename(parent.c_str(), it->second.c_str(), it->first.c_str());
    };
    auto renameStep = [&](const std::string& from, const std::string& to)
    {
        const int result = io->rename(parent.c_str(), from.c_str(), to.c_str());
        if (result == 0)
            done.emplace_back(from, to);
        return result;
    };

    std::vector<int> moved;
    for (int i = 0; i < static_cast<int>(oldNumbers.size()); ++i)
    {
        if (oldNumbers[static_cast<std::size_t>(i)] == i)
            continue;
        if (const int result =
                renameStep(numbered(letter, oldNumbers[static_cast<std::size_t>(i)]), std::to_string(i));
            result != 0)
        {
            undo();
            return result;
        }
        moved.push_back(i);
    }
    for (const int i : moved)
        if (const int result = renameStep(std::to_string(i), numbered(letter, i)); result != 0)
        {
            undo();
            return result;
        }
    return 0;
}

} // namespace vrtx
