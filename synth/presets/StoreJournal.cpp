#include "synth/presets/StoreJournal.h"

#include "synth/presets/StoreFiles.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxFileSettings.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace vrtx
{

namespace
{
constexpr const char* header = "store-journal 2";
// Journals of the first format carry no rollback: they are finished as they always were.
constexpr const char* firstHeader = "store-journal 1";
constexpr const char* finishWord = "finish";
constexpr const char* rollBackWord = "roll-back";
constexpr const char* emptyText = "-";
constexpr const char* movingPrefix = ".moving-";
constexpr const char* removedPrefix = ".removed-";
constexpr const char* unreadableName = ".journal-unreadable";
// A journal holds a few hundred moves at most; anything much longer is not one of ours.
constexpr std::size_t longestJournal = 1 << 20;

std::string journalPath(const vrtxFileSettings& settings)
{
    return StoreFiles::join(settings, settings.storeRoot, StoreJournal::fileName);
}

std::string toHex(const std::string& text)
{
    if (text.empty())
        return emptyText;
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : text)
    {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0F]);
    }
    return hex;
}

bool fromHex(const std::string& hex, std::string& text)
{
    text.clear();
    if (hex == emptyText)
        return true;
    if (hex.empty() || hex.size() % 2 != 0)
        return false;
    auto digit = [](char c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < hex.size(); i += 2)
    {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        text.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

/** One path component: no separator, not "." or "..". */
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

/** Plain names joined by "/". */
bool isPlainPath(const std::string& path)
{
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = path.find('/', start);
        if (!isPlainName(path.substr(start, end == std::string::npos ? std::string::npos : end - start)))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

/** The names in a folder, kept up to date as the moves go. */
class Entries
{
public:
    Entries(const vrtxFileSettings& settings, const std::string& parent)
        : names(StoreFiles::entriesOf(settings, parent))
    {
    }

    bool has(const std::string& name) const { return names.count(name) != 0; }
    void moved(const std::string& from, const std::string& to)
    {
        names.erase(from);
        names.insert(to);
    }

private:
    std::set<std::string> names;
};

int writeJournal(const vrtxFileSettings& settings, const StoreJournal::Change& change)
{
    return StoreFiles::writeFile(settings, journalPath(settings), StoreJournal::encode(change));
}

/** Runs the moves from the change's phase on, checked against the disk. failedPhase tells where a failure
    came: 1 before the second phase was written down, 2 after. */
int runMoves(const vrtxFileSettings& settings, StoreJournal::Change& change, int& failedPhase)
{
    auto io = vrtxCCPFileIO::create(settings);
    Entries entries(settings, change.parent);
    const char* parent = change.parent.c_str();
    if (change.phase == 1)
    {
        for (const auto& m : change.moves)
        {
            if (m.from.empty() || m.temporary == m.from || entries.has(m.temporary) || !entries.has(m.from))
                continue;
            if (const int result = io->rename(parent, m.from.c_str(), m.temporary.c_str()); result != 0)
            {
                failedPhase = 1;
                return result;
            }
            entries.moved(m.from, m.temporary);
        }
        change.phase = 2;
        if (const int result = writeJournal(settings, change); result != 0)
        {
            change.phase = 1;
            failedPhase = 1;
            return result;
        }
    }
    for (const auto& m : change.moves)
    {
        if (m.temporary == m.to || !entries.has(m.temporary))
            continue;
        if (const int result = io->rename(parent, m.temporary.c_str(), m.to.c_str()); result != 0)
        {
            failedPhase = 2;
            return result;
        }
        entries.moved(m.temporary, m.to);
    }
    return 0;
}

/** The children that left, hidden once the change is made: what will not go away now is hidden clutter,
    cleared when the name is used again. */
void dropLeftovers(const vrtxFileSettings& settings, const StoreJournal::Change& change)
{
    auto io = vrtxCCPFileIO::create(settings);
    for (const auto& m : change.moves)
        if (StoreJournal::isHidden(m.to))
            io->deleteFolder(StoreFiles::join(settings, change.parent, m.to).c_str());
}

/** After the moves of an undoing or a first-format journal: the file (when asked), the leftovers, the
    journal. Such a journal that stays behind finds nothing left to do when it is taken up again. */
int finish(const vrtxFileSettings& settings, const StoreJournal::Change& change, bool writeTheFile)
{
    // The file belongs to a child that is there; a write must not make up a folder that is gone.
    const auto folder = change.filePath.substr(0, change.filePath.find('/'));
    if (writeTheFile && !change.filePath.empty() && Entries(settings, change.parent).has(folder))
        if (const int result = StoreFiles::writeFile(
                settings, StoreFiles::join(settings, change.parent, change.filePath), change.fileBytes);
            result != 0)
            return result;
    dropLeftovers(settings, change);
    vrtxCCPFileIO::create(settings)->deleteFile(journalPath(settings).c_str());
    return 0;
}

/** Runs an undoing or a first-format change whose journal is already written. */
int run(const vrtxFileSettings& settings, StoreJournal::Change& change, bool writeTheFile, int& failedPhase)
{
    if (const int result = runMoves(settings, change, failedPhase); result != 0)
        return result;
    if (const int result = finish(settings, change, writeTheFile); result != 0)
    {
        failedPhase = 3;
        return result;
    }
    return 0;
}

/** Back the way a change came, from the phase it failed in (or that its journal notes), written down first
    like any change, in place of the change's own journal. When the undoing cannot be written down, nothing
    moves and the change's journal stays, for the next start to roll it back from there. */
int rollBack(const vrtxFileSettings& settings, const StoreJournal::Change& change, int failedPhase)
{
    StoreJournal::Change undo;
    undo.parent = change.parent;
    undo.recovery = StoreJournal::Recovery::finish;
    if (!change.filePath.empty())
    {
        undo.filePath = change.fileBefore;
        undo.fileBytes = change.fileOldBytes;
    }
    for (const auto& m : change.moves)
    {
        if (failedPhase == 1)
            undo.moves.push_back({ std::string(), m.temporary, m.from });
        else
            undo.moves.push_back({ m.to, m.temporary, m.from });
    }
    undo.phase = failedPhase == 1 ? 2 : 1;
    if (const int result = writeJournal(settings, undo); result != 0)
        return result;
    int undoFailedPhase = 0;
    return run(settings, undo, true, undoFailedPhase);
}
} // namespace

StoreJournal::Move StoreJournal::move(const std::string& from, const std::string& to)
{
    return { from, movingPrefix + to, to };
}

StoreJournal::Move StoreJournal::moveOut(const std::string& from)
{
    const std::string aside = removedPrefix + from;
    return { from, aside, aside };
}

std::string StoreJournal::encode(const Change& change)
{
    std::ostringstream text;
    text << header << '\n';
    text << "phase " << change.phase << '\n';
    text << "recovery " << (change.recovery == Recovery::rollBack ? rollBackWord : finishWord) << '\n';
    text << "parent " << toHex(change.parent) << '\n';
    text << "file " << toHex(change.filePath) << ' ' << toHex(change.fileBytes) << '\n';
    text << "before " << toHex(change.fileBefore) << ' ' << toHex(change.fileOldBytes) << '\n';
    for (const auto& m : change.moves)
        text << "move " << toHex(m.from) << ' ' << toHex(m.temporary) << ' ' << toHex(m.to) << '\n';
    text << "end\n";
    return text.str();
}

bool StoreJournal::decode(const std::string& text, Change& change)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || (line != header && line != firstHeader))
        return false;
    const bool firstFormat = line == firstHeader;
    Change read;
    std::string word;
    std::string a, b, c;
    if (!(in >> word >> read.phase) || word != "phase" || (read.phase != 1 && read.phase != 2))
        return false;
    if (!firstFormat)
    {
        if (!(in >> word >> a) || word != "recovery" || (a != finishWord && a != rollBackWord))
            return false;
        read.recovery = a == rollBackWord ? Recovery::rollBack : Recovery::finish;
    }
    if (!(in >> word >> a) || word != "parent" || !fromHex(a, read.parent) || !isPlainPath(read.parent))
        return false;
    if (!(in >> word >> a >> b) || word != "file" || !fromHex(a, read.filePath) ||
        !fromHex(b, read.fileBytes) || (!read.filePath.empty() && !isPlainPath(read.filePath)))
        return false;
    if (!firstFormat &&
        (!(in >> word >> a >> b) || word != "before" || !fromHex(a, read.fileBefore) ||
         !fromHex(b, read.fileOldBytes) || (!read.fileBefore.empty() && !isPlainPath(read.fileBefore))))
        return false;
    while (in >> word)
    {
        if (word == "end")
        {
            change = std::move(read);
            return true;
        }
        Move m;
        // A journal moves children of one folder only: every name is one plain path component.
        if (word != "move" || !(in >> a >> b >> c) || !fromHex(a, m.from) || !fromHex(b, m.temporary) ||
            !fromHex(c, m.to) || (!m.from.empty() && !isPlainName(m.from)) || !isPlainName(m.temporary) ||
            !isPlainName(m.to))
            return false;
        read.moves.push_back(std::move(m));
    }
    return false;
}

int StoreJournal::apply(const vrtxFileSettings& settings, Change change, const std::string& fileBefore,
                        const std::string& fileOldBytes)
{
    change.phase = 1;
    change.recovery = Recovery::rollBack;
    if (!change.filePath.empty())
    {
        change.fileBefore = fileBefore;
        change.fileOldBytes = fileOldBytes;
    }
    if (const int result = writeJournal(settings, change); result != 0)
        return result;
    auto io = vrtxCCPFileIO::create(settings);
    if (!change.filePath.empty())
        if (const int result = StoreFiles::writeFile(
                settings, StoreFiles::join(settings, change.parent, fileBefore), change.fileBytes);
            result != 0)
        {
            // Nothing moved yet; a journal that will not go rolls back nothing but the file's old bytes.
            io->deleteFile(journalPath(settings).c_str());
            return result;
        }

    int failedPhase = 0;
    int result = runMoves(settings, change, failedPhase);
    // The change is made when its journal is gone: one that stays would be rolled back at the next start,
    // so the answer has to be a failure, and the moves are undone now.
    if (result == 0)
    {
        result = io->deleteFile(journalPath(settings).c_str());
        failedPhase = 2;
    }
    if (result == 0)
    {
        dropLeftovers(settings, change);
        return 0;
    }
    // When this fails as well, the journal on disk still tells where every folder is.
    (void)rollBack(settings, change, failedPhase);
    return result;
}

bool StoreJournal::isPending(const vrtxFileSettings& settings)
{
    return StoreFiles::canOpenForReading(settings, journalPath(settings));
}

int StoreJournal::recover(const vrtxFileSettings& settings)
{
    auto io = vrtxCCPFileIO::create(settings);
    const auto path = journalPath(settings);
    // A journal whose write was cut short never took the journal's place: its temporary file is dropped.
    const std::string unfinishedWrite = std::string(".") + fileName + ".";
    for (const auto& name : StoreFiles::entriesOf(settings, settings.storeRoot))
        if (name.compare(0, unfinishedWrite.size(), unfinishedWrite) == 0)
            io->deleteFile(StoreFiles::join(settings, settings.storeRoot, name).c_str());

    if (io->openRelative(path.c_str(), "rb") != 0)
        return 0;
    std::string text;
    char byte = 0;
    while (text.size() < longestJournal && io->read(&byte, 1, 1) == 1)
        text.push_back(byte);
    io->close();

    Change change;
    const auto& root = settings.storeRoot;
    const bool decoded = decode(text, change);
    // Only the store's own folders are ever moved.
    const bool insideStore =
        change.parent.compare(0, root.size(), root) == 0 &&
        (change.parent.size() == root.size() ||
         change.parent.compare(root.size(), settings.separator.size(), settings.separator) == 0);
    if (!decoded || !insideStore)
    {
        std::fprintf(stderr, "Preset store: the journal %s cannot be read; it is kept as %s\n", path.c_str(),
                     unreadableName);
        vrtxCCPFileIO::create(settings)->rename(settings.storeRoot.c_str(), fileName, unreadableName);
        return 0;
    }
    if (change.recovery == Recovery::rollBack)
    {
        std::fprintf(stderr, "Preset store: undoing a change that did not complete in %s\n",
                     change.parent.c_str());
        return rollBack(settings, change, change.phase);
    }
    std::fprintf(stderr, "Preset store: finishing a change that was interrupted in %s\n",
                 change.parent.c_str());
    int failedPhase = 0;
    return run(settings, change, true, failedPhase);
}

} // namespace vrtx
