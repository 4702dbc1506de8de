/*
 * Carries out the file operations with stdio streams, POSIX calls and std::filesystem. A write
 * goes to a hidden temporary file beside its target; close() flushes it, syncs it if asked, and
 * renames it over the target, while discard() or any failure on the way removes it. A read uses a
 * buffered stream, on which the word, number and line functions advance byte by byte. An object
 * has either an output or an input open, not both. Folder work and the disk sync do not need an
 * open file, and errors come back as codes.
 */
#include "synth/presets/vrtxCIOSFileIO.h"

#include "platform/StoragePaths.h"
#include "synth/presets/TextNumbers.h"
#include "synth/presets/vrtxFileSettings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vrtx
{

namespace
{
constexpr int lineFeed = '\n';
constexpr int carriageReturn = '\r';
// Longest rest of line that readInt looks at; a number never needs more.
constexpr std::size_t longestNumberLine = 1024;
constexpr mode_t storedFileMode = 0644;

// "wb" writes; "rb", "a" and a null mode all read.
bool modeWrites(const char* mode)
{
    return mode != nullptr && std::strchr(mode, 'w') != nullptr;
}

// Looks at the entry itself without following a link, so a link whose target is gone still counts
// as existing and can be removed.
bool pathExists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool isFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// Removes a file, or a folder only when it is empty; a missing entry counts as done.
int removeEntry(const fs::path& path)
{
    if (!pathExists(path))
        return 0;
    std::error_code error;
    // is_empty answers false when the folder cannot be looked into, so such a folder is refused
    // like a full one.
    if (isFolder(path) && !fs::is_empty(path, error))
        return vrtxCCPFileIO::operationFailed;
    fs::remove(path, error);
    return error ? vrtxCCPFileIO::operationFailed : 0;
}

// Keeps at most 255 bytes and always ends the name, so a longer one arrives cut.
void copyName(const std::string& name, vrtxCCPFileIO::NameBuffer& destination)
{
    const auto length = std::min(name.size(), static_cast<std::size_t>(vrtxCCPFileIO::listNameLength - 1));
    std::memcpy(destination, name.data(), length);
    destination[length] = '\0';
}
} // namespace

vrtxCIOSFileIO::vrtxCIOSFileIO(const vrtxFileSettings& settingsToUse) : vrtxCCPFileIO(settingsToUse)
{
}

// A write still open here is committed, not thrown away, and its result is lost: whoever wants to
// abandon a write must call discard() first. The call reaches this class's close() even when the
// object is of a derived class, as is the rule for virtual calls in a destructor.
vrtxCIOSFileIO::~vrtxCIOSFileIO()
{
    if (output != nullptr || input != nullptr)
        close();
    if (syncDescriptor >= 0)
        ::close(syncDescriptor);
}

std::string vrtxCIOSFileIO::getBaseFolder()
{
    return platform::StoragePaths::cachesFolder() + "/" + settings->baseFolderName;
}

std::string vrtxCIOSFileIO::getBundlePath() const
{
    return platform::StoragePaths::bundleFolder();
}

// Appending an absolute path replaces the base folder: with base "/c/x", "banks/a" becomes
// "/c/x/banks/a", but "/t/a" stays "/t/a". Normalising works on the text alone and does not ask
// the disk. A null path gives the base folder.
std::string vrtxCIOSFileIO::resolve(const char* relativePath)
{
    fs::path path(getBaseFolder());
    if (relativePath != nullptr)
        path /= relativePath;
    return path.lexically_normal().string();
}

int vrtxCIOSFileIO::openRelative(const char* path, const char* mode)
{
    if (path == nullptr)
        return modeWrites(mode) ? operationFailed : fileNotFound;
    const auto resolved = resolve(path);
    return openAbsolute(resolved.c_str(), mode);
}

int vrtxCIOSFileIO::openAbsolute(const char* path, const char* mode)
{
    if (path == nullptr)
        return modeWrites(mode) ? operationFailed : fileNotFound;
    // One object serves one open-close cycle.
    if (output != nullptr || input != nullptr)
        return operationFailed;
    if (modeWrites(mode))
        return openForWriting(path);
    return openForReading(path);
}

int vrtxCIOSFileIO::openForWriting(const std::string& path)
{
    writing = true;
    const fs::path target(path);
    // Refused at once, because otherwise the rename in close() would fail only after all the data
    // had been written. A path ending in a slash has no file name.
    if (isFolder(target) || !target.has_filename())
        return operationFailed;

    // The temporary lies in the target's own folder so that the rename stays on one file system.
    // For "b/NomPreset" the pattern is "b/.NomPreset.XXXXXX". mkstemp writes into the pattern, so
    // each try builds it afresh.
    auto makeTemporary = [&](std::string& temporary) -> int
    {
        temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        return ::mkstemp(temporary.data());
    };

    std::string temporary;
    int descriptor = makeTemporary(temporary);
    // The folders are made only when the first try finds them missing, which spares a check on
    // each write. An error from create_directories needs no test of its own, since the second try
    // then fails.
    if (descriptor < 0 && errno == ENOENT)
    {
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        descriptor = makeTemporary(temporary);
    }
    if (descriptor < 0)
        return operationFailed;

    // mkstemp makes the file private; a stored file is readable like any other the user writes. (Asking
    // for the umask would change it for every thread for a moment.)
    ::fchmod(descriptor, storedFileMode);

    // From here on the stream owns the descriptor and fclose closes it; only when fdopen fails
    // must it be closed by hand, and the temporary removed.
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr)
    {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return operationFailed;
    }
    // The stream uses this memory until fclose, so commitOutput and discard release it only after
    // the stream is closed. setvbuf has to come before the first write.
    outputBuffer = std::make_unique<char[]>(outputBufferSize);
    std::setvbuf(file, outputBuffer.get(), _IOFBF, outputBufferSize);
    output = file;
    outputTarget = path;
    outputTemporary = temporary;
    outputFailed = false;
    state = stateOpen;
    return 0;
}

int vrtxCIOSFileIO::openForReading(const std::string& path)
{
    writing = false;
    std::error_code error;
    // Tested before fopen, which on Linux opens a folder for reading without complaint and lets
    // only the later reads fail.
    if (!fs::is_regular_file(path, error))
        return fileNotFound;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return fileNotFound;
    inputBuffer = std::make_unique<char[]>(inputBufferSize);
    std::setvbuf(file, inputBuffer.get(), _IOFBF, inputBufferSize);
    input = file;
    state = stateOpen;
    return 0;
}

int vrtxCIOSFileIO::commitOutput()
{
    std::FILE* file = output;
    output = nullptr;
    bool good = !outputFailed;
    // finishFile stands first so that it runs even after a failed write; with the operands
    // swapped, the stream would stay open in that case.
    good = finishFile(file) && good;
    if (good)
        good = replaceFile(outputTemporary, outputTarget);
    // The target is untouched in this case, since the rename is the last step and either did not
    // run or failed.
    if (!good)
        ::unlink(outputTemporary.c_str());
    outputBuffer.reset();
    outputTemporary.clear();
    outputTarget.clear();
    return good ? 0 : writeFailed;
}

// The state becomes closed even when the commit fails: the temporary is gone by then and the write
// cannot be tried again.
int vrtxCIOSFileIO::close()
{
    int result = 0;
    if (output != nullptr)
        result = commitOutput();
    else if (input != nullptr)
    {
        std::fclose(input);
        input = nullptr;
        inputBuffer.reset();
    }
    else
        return nothingOpen;
    state = stateClosed;
    return result;
}

int vrtxCIOSFileIO::discard()
{
    // With no write open this is a plain close(), which ends a read or answers nothingOpen.
    if (output == nullptr)
        return close();
    // fclose may still push buffered bytes out, but only into the temporary, which is removed
    // next; its result does not matter.
    std::fclose(output);
    output = nullptr;
    ::unlink(outputTemporary.c_str());
    outputBuffer.reset();
    outputTemporary.clear();
    outputTarget.clear();
    state = stateClosed;
    return 0;
}

std::size_t vrtxCIOSFileIO::writeToFile(std::FILE* file, const void* data, std::size_t size)
{
    return std::fwrite(data, 1, size, file);
}

// The order matters: fsync covers only what fflush has handed to the system, and it needs the
// descriptor that fclose gives up. Each call stands left of "&& good", so all of them run after an
// earlier failure and the stream is closed in any case.
bool vrtxCIOSFileIO::finishFile(std::FILE* file)
{
    bool good = std::fflush(file) == 0;
    if (syncOnClose)
        good = ::fsync(::fileno(file)) == 0 && good;
    good = std::fclose(file) == 0 && good;
    return good;
}

int vrtxCIOSFileIO::beginFolderSync(const char* path)
{
    // A second begin is refused while one is running; it would overwrite the descriptor, which
    // would then stay open.
    if (path == nullptr || syncDescriptor >= 0)
        return operationFailed;
    const auto folder = resolve(path);
    syncDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return syncDescriptor >= 0 ? 0 : operationFailed;
}

int vrtxCIOSFileIO::finishFolderSync()
{
    if (syncDescriptor < 0)
        return writeFailed;
    // Also fails when a write-back of the file system failed since the folder was opened, so a failure of
    // one of the files written meanwhile is never missed.
    const bool synced = syncFileSystem(syncDescriptor);
    ::close(syncDescriptor);
    // Reset after a failure too, so that a new beginFolderSync is possible.
    syncDescriptor = -1;
    return synced ? 0 : writeFailed;
}

bool vrtxCIOSFileIO::syncFileSystem(int folderDescriptor)
{
    // syncfs writes back the whole file system that holds the folder, not just the folder's own
    // files.
    return ::syncfs(folderDescriptor) == 0;
}

bool vrtxCIOSFileIO::replaceFile(const std::string& temporaryPath, const std::string& targetPath)
{
    // rename replaces an existing target in one step: another reader finds either the old file or
    // the complete new one.
    return std::rename(temporaryPath.c_str(), targetPath.c_str()) == 0;
}

int vrtxCIOSFileIO::write(const void* data, int itemSize, int itemCount)
{
    if (output == nullptr || data == nullptr || itemSize < 0 || itemCount < 0)
        return operationFailed;
    // A write after a failed one would leave a hole in the file; the whole file is refused at close.
    if (outputFailed)
        return writeFailed;
    // Both factors are widened before they are multiplied: 100000 items of 100000 bytes would
    // overflow an int, but fit a 64-bit size_t.
    const auto size = static_cast<std::size_t>(itemSize) * static_cast<std::size_t>(itemCount);
    if (size > 0 && writeToFile(output, data, size) != size)
    {
        // Stays set until the next opening for writing, so one short write makes close() refuse
        // the file even if nothing more is written.
        outputFailed = true;
        return writeFailed;
    }
    return 0;
}

int vrtxCIOSFileIO::read(void* buffer, int itemSize, int itemCount)
{
    if (input == nullptr || buffer == nullptr)
        return noInput;
    if (itemSize < 0 || itemCount < 0)
        return operationFailed;
    const auto size = static_cast<std::size_t>(itemSize) * static_cast<std::size_t>(itemCount);
    // Counted in bytes, not items: asking for 10 items of 4 bytes with 30 bytes left puts 30 bytes
    // into the buffer and answers endOfData.
    if (size > 0 && std::fread(buffer, 1, size, input) != size)
        return endOfData;
    return itemCount;
}

bool vrtxCIOSFileIO::isExhausted()
{
    if (input == nullptr)
        return true;
    // Reads a byte and puts it back, because stdio reports the end only after a read has run into
    // it.
    const int byte = std::getc(input);
    if (byte == EOF)
        return true;
    std::ungetc(byte, input);
    return false;
}

// Uses the stream without a test, so each caller checks input first.
int vrtxCIOSFileIO::nextByte()
{
    const int byte = std::getc(input);
    return byte == EOF ? endOfInput : byte;
}

// From "Cutoff 0.5" and a line feed, three calls give "Cutoff", "0.5" and then endOfData. Line
// ends count as any other gap between words.
int vrtxCIOSFileIO::readToken(char* buffer, int capacity)
{
    if (buffer == nullptr || capacity < 1 || state != stateOpen || input == nullptr)
        return operationFailed;
    buffer[0] = '\0';

    int byte = nextByte();
    while (byte > 0 && !isTokenByte(byte))
        byte = nextByte();

    // kept counts the stored bytes, length all of them. With capacity 256, a word of 300 bytes
    // leaves 255 and is read to its end; with capacity 1 nothing is stored, yet the word is still
    // reported as found.
    int kept = 0;
    int length = 0;
    while (isTokenByte(byte))
    {
        if (kept < capacity - 1)
            buffer[kept++] = static_cast<char>(byte);
        ++length;
        byte = nextByte();
    }
    buffer[kept] = '\0';

    if (length > 0)
        return 0;
    // No word was found. If data is left, the search stopped early at a zero byte, and the caller
    // gets 0 with an empty buffer; readParameterPairs passes over such words.
    return isExhausted() ? endOfData : 0;
}

int vrtxCIOSFileIO::readFloat(float* out)
{
    if (out == nullptr || state != stateOpen || input == nullptr)
        return operationFailed;

    int byte = nextByte();
    while (byte > 0 && !isTokenByte(byte))
        byte = nextByte();
    if (byte == endOfInput)
        return endOfData;

    char text[numberTokenLength + 1];
    int kept = 0;
    while (isTokenByte(byte))
    {
        // Bytes beyond the limit are dropped but still read, so that the next call does not start
        // in the middle of this number.
        if (kept < numberTokenLength)
            text[kept++] = static_cast<char>(byte);
        byte = nextByte();
    }
    text[kept] = '\0';
    // A number that runs into the end of the data is not taken: its last digits may be missing.
    if (byte == endOfInput)
        return endOfData;

    *out = TextNumbers::parseFloat(text);
    return 0;
}

// Serves readInt and readIntValue alike. It takes the whole line including its end, so for "12 dB"
// the answer is 12 and the next read starts on the following line.
int vrtxCIOSFileIO::readLineInteger(int* out)
{
    if (out == nullptr || state != stateOpen || input == nullptr)
        return operationFailed;

    std::string line;
    for (int byte = nextByte(); byte != endOfInput; byte = nextByte())
    {
        if (byte == lineFeed)
            break;
        if (byte == carriageReturn)
        {
            // A line feed after the carriage return belongs to the same line end. Any other byte
            // is the start of the next line and is put back.
            const int following = nextByte();
            if (following != lineFeed && following != endOfInput)
                std::ungetc(following, input);
            break;
        }
        // A longer line is still read to its end; only the bytes past the limit are left out of
        // the text.
        if (line.size() < longestNumberLine)
            line.push_back(static_cast<char>(byte));
    }
    if (line.empty())
        return endOfData;

    // Parsed into a local first, so a number that does not fit leaves the caller's value
    // unchanged.
    int value = 0;
    if (!TextNumbers::parseLeadingInt(line.c_str(), value))
        return operationFailed;
    *out = value;
    return 0;
}

int vrtxCIOSFileIO::readInt(int* out)
{
    return readLineInteger(out);
}

int vrtxCIOSFileIO::readIntValue(int* out)
{
    return readLineInteger(out);
}

// Nothing is stored in buffer, but a null one is refused. Reaching the end of the data instead of
// a line end also answers 0.
int vrtxCIOSFileIO::skipLine(int /*capacity*/, char* buffer)
{
    if (buffer == nullptr || input == nullptr)
        return noInput;
    for (int byte = nextByte(); byte != endOfInput; byte = nextByte())
    {
        if (byte == lineFeed)
            break;
        if (byte == carriageReturn)
        {
            const int following = nextByte();
            if (following != lineFeed && following != endOfInput)
                std::ungetc(following, input);
            break;
        }
    }
    return 0;
}

int vrtxCIOSFileIO::getPosition(int* out)
{
    if (out == nullptr || input == nullptr)
        return operationFailed;
    const long position = std::ftell(input);
    if (position < 0)
        return operationFailed;
    *out = static_cast<int>(position);
    return 0;
}

int vrtxCIOSFileIO::setPosition(int position)
{
    if (input == nullptr || position < 0)
        return operationFailed;
    // fseek also clears the end-of-file mark and drops a byte that was put back, so reading can go
    // on after endOfData.
    return std::fseek(input, position, SEEK_SET) == 0 ? 0 : operationFailed;
}

void vrtxCIOSFileIO::flush()
{
    // flush has no answer to give, so a failure is remembered here and comes out when close()
    // refuses the file. For a read it does nothing.
    if (output != nullptr && std::fflush(output) != 0)
        outputFailed = true;
}

int vrtxCIOSFileIO::deleteFile(const char* path)
{
    if (path == nullptr)
        return operationFailed;
    // A file that does not exist answers 0, and an empty folder is removed like a file.
    return removeEntry(resolve(path));
}

int vrtxCIOSFileIO::createFolder(const char* parentPath, const char* name)
{
    if (parentPath == nullptr || name == nullptr)
        return operationFailed;
    const fs::path folder = fs::path(resolve(parentPath)) / name;
    std::error_code error;
    fs::create_directories(folder, error);
    // Judged by what is there afterwards: a folder that existed before is a success, a plain file
    // of that name is not. Missing parents are made along the way.
    return isFolder(folder) ? 0 : operationFailed;
}

int vrtxCIOSFileIO::deleteFolder(const char* path)
{
    if (path == nullptr)
        return operationFailed;
    const fs::path folder(resolve(path));
    if (!pathExists(folder))
        return 0;
    std::error_code error;
    // Works through the contents one by one, so after a failure part of the folder may already be
    // gone.
    fs::remove_all(folder, error);
    return error ? operationFailed : 0;
}

int vrtxCIOSFileIO::rename(const char* folder, const char* oldName, const char* newName)
{
    if (folder == nullptr || oldName == nullptr || newName == nullptr)
        return operationFailed;
    const fs::path parent(resolve(folder));
    const fs::path from = (parent / oldName).lexically_normal();
    const fs::path to = (parent / newName).lexically_normal();
    // Both paths are normalised, so "a" and "./a" count as the same. This comes before the test
    // for the source, so equal names answer 0 even if nothing is there.
    if (from == to)
        return 0;
    if (!pathExists(from))
        return operationFailed;
    // On a case-insensitive disk the target "exists" as the source itself; never delete it.
    const bool caseOnly = ::strcasecmp(from.c_str(), to.c_str()) == 0;
    // An existing file or empty folder makes way for the source, while a folder with contents
    // refuses the rename. Going from "Bass" to "bass" skips the removal.
    if (!caseOnly && removeEntry(to) != 0)
        return operationFailed;
    std::error_code error;
    fs::rename(from, to, error);
    return error ? operationFailed : 0;
}

int vrtxCIOSFileIO::countEntries(const char* folder, EntryKind kind)
{
    if (folder == nullptr)
        return 0;
    std::error_code error;
    int count = 0;
    // The error_code forms keep the walk from throwing. A folder that does not exist sets the
    // error at once and gives 0; an error midway ends the walk with the count reached so far.
    for (fs::directory_iterator it(resolve(folder), error), end; !error && it != end; it.increment(error))
    {
        std::error_code kindError;
        const bool entryIsFolder = it->is_directory(kindError);
        // For files the left comparison is false and matches an entry that is no folder; for
        // folders it is true and matches one that is. An entry whose kind cannot be read counts as
        // a file.
        if (kind == EntryKind::both || (kind == EntryKind::folders) == entryIsFolder)
            ++count;
    }
    return count;
}

int vrtxCIOSFileIO::countFiles(const char* folder)
{
    return countEntries(folder, EntryKind::files);
}

int vrtxCIOSFileIO::countFolders(const char* folder)
{
    return countEntries(folder, EntryKind::folders);
}

// The answer may exceed capacity: with five matching entries and room for three, three names are
// copied and 5 is answered. Callers must therefore read no more than the smaller of the two.
int vrtxCIOSFileIO::listEntriesOfKind(const char* folder, int capacity, NameBuffer* names, EntryKind kind)
{
    if (names == nullptr)
        return noInput;
    if (folder == nullptr)
        return 0;
    std::error_code error;
    int found = 0;
    for (fs::directory_iterator it(resolve(folder), error), end; !error && it != end; it.increment(error))
    {
        std::error_code kindError;
        const bool entryIsFolder = it->is_directory(kindError);
        if (kind != EntryKind::both && (kind == EntryKind::folders) != entryIsFolder)
            continue;
        if (found < capacity)
            copyName(it->path().filename().string(), names[found]);
        ++found;
    }
    return found;
}

int vrtxCIOSFileIO::listFiles(const char* folder, int capacity, NameBuffer* names)
{
    return listEntriesOfKind(folder, capacity, names, EntryKind::files);
}

int vrtxCIOSFileIO::listFolders(const char* folder, int capacity, NameBuffer* names)
{
    return listEntriesOfKind(folder, capacity, names, EntryKind::folders);
}

int vrtxCIOSFileIO::listEntries(const char* folder, int capacity, NameBuffer* names)
{
    return listEntriesOfKind(folder, capacity, names, EntryKind::both);
}

} // namespace vrtx
