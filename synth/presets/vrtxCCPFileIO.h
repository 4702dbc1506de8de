#pragma once

#include <memory>
#include <string>

namespace vrtx
{

class vrtxFileSettings;

/** The engine's only road to files: a small stdio-like set of operations on one file at a time, plus folder
    work, all under the base folder named by the file settings.

    A file object is cheap and short-lived: make one with create(), open one file, read or write, close, drop
    it. Objects are not shared between threads. Every operation answers 0 or a negative code (never throws,
    never logs). Writing replaces a file only when close() succeeds: until then the old file stays as it was,
    so a failed write can never leave a half-written or empty file behind. */
class vrtxCCPFileIO
{
public:
    // Failure codes.
    static constexpr int fileNotFound = -1;
    static constexpr int noInput = -14;
    static constexpr int nothingOpen = -20;
    static constexpr int operationFailed = -21;
    static constexpr int endOfData = -27;
    static constexpr int writeFailed = -29;

    // getState answers.
    static constexpr int stateOpen = 0;
    static constexpr int stateNeverOpened = 1;
    static constexpr int stateClosed = 2;

    /** Bytes per name in the listing operations, terminator included. */
    static constexpr int listNameLength = 256;
    using NameBuffer = char[listNameLength];

    using Factory = std::unique_ptr<vrtxCCPFileIO> (*)(const vrtxFileSettings&);

    explicit vrtxCCPFileIO(const vrtxFileSettings& settingsToUse) : settings(&settingsToUse) {}
    virtual ~vrtxCCPFileIO() = default;
    vrtxCCPFileIO(const vrtxCCPFileIO&) = delete;
    vrtxCCPFileIO& operator=(const vrtxCCPFileIO&) = delete;

    /** A new file object bound to the settings: the platform's, unless a test installed another factory. */
    static std::unique_ptr<vrtxCCPFileIO> create(const vrtxFileSettings& settings);

    /** Installs a factory for create() (tests: a file layer that fails on purpose); nullptr restores the
        platform's. Install only while no other thread makes file objects. */
    static void installFactory(Factory factory);

    /** A mode containing 'w' opens for writing (replacing the file on close), any other for reading. A
        relative path lies under the base folder; an absolute path is taken as it stands. */
    virtual int openRelative(const char* path, const char* mode) = 0;
    virtual int openAbsolute(const char* path, const char* mode) = 0;

    /** Ends a read, or commits a write: 0 only when every byte reached the file and it replaced the old one;
        writeFailed otherwise (the old file is then untouched); nothingOpen when nothing is open. */
    virtual int close() = 0;
    /** Ends a write without replacing anything: what was written is thrown away and the old file stays as
        it was. Ends a read as close() does. 0, or nothingOpen when nothing is open. */
    virtual int discard() = 0;

    virtual int write(const void* data, int itemSize, int itemCount) = 0;
    /** Answers itemCount; endOfData when fewer bytes were there (those that came stay in the buffer). */
    virtual int read(void* buffer, int itemSize, int itemCount) = 0;
    virtual bool isExhausted() = 0;

    virtual int deleteFile(const char* path) = 0;
    virtual int createFolder(const char* parentPath, const char* name) = 0;
    virtual int deleteFolder(const char* path) = 0;
    virtual int rename(const char* folder, const char* oldName, const char* newName) = 0;

    virtual int reservedOperation1() { return 0; }
    virtual int reservedOperation2() { return 0; }

    /** Passes over the rest of the current line and its line end (LF, CR or CR LF). */
    virtual int skipLine(int capacity, char* buffer) = 0;
    /** The rest of the current line as a decimal integer (leading blanks, sign, digits up to the first other
        byte; no digits gives 0). A number that does not fit an int fails with operationFailed. */
    virtual int readInt(int* out) = 0;
    virtual int readFloat(float* out) = 0;
    virtual int readIntValue(int* out) = 0;
    /** The next word of bytes '!' to 'z'. At most capacity - 1 bytes are kept; the rest of a longer word is
        passed over, so the next call starts at the next word. */
    virtual int readToken(char* buffer, int capacity) = 0;

    virtual int getPosition(int* out) = 0;
    virtual int setPosition(int position) = 0;
    virtual int getState() = 0;
    virtual void flush() = 0;

    virtual int countFiles(const char* folder) = 0;
    virtual int countFolders(const char* folder) = 0;
    /** Copy the bare names of at most capacity entries (unsorted) and answer how many there are. */
    virtual int listFiles(const char* folder, int capacity, NameBuffer* names) = 0;
    virtual int listFolders(const char* folder, int capacity, NameBuffer* names) = 0;
    virtual int listEntries(const char* folder, int capacity, NameBuffer* names) = 0;

    virtual std::string getBaseFolder() = 0;

    /** Whether close() also makes the written file safe on the disk before it replaces the old one (the
        default). Off only for files that a later syncFolder makes safe together, all at once. */
    virtual void setSyncOnClose(bool shouldSync) = 0;
    /** Starts watching the disk that holds the folder, before files are written there without their own
        sync: 0, or operationFailed. */
    virtual int beginFolderSync(const char* path) = 0;
    /** Makes everything written on that disk since beginFolderSync safe there: 0, or writeFailed (also when
        nothing was begun, or a write-back failed meanwhile). */
    virtual int finishFolderSync() = 0;

protected:
    const vrtxFileSettings* settings;
};

/** Installs a file-object factory for a scope (tests), then restores the platform's. */
class ScopedFileIOFactory
{
public:
    explicit ScopedFileIOFactory(vrtxCCPFileIO::Factory factory) { vrtxCCPFileIO::installFactory(factory); }
    ~ScopedFileIOFactory() { vrtxCCPFileIO::installFactory(nullptr); }
    ScopedFileIOFactory(const ScopedFileIOFactory&) = delete;
    ScopedFileIOFactory& operator=(const ScopedFileIOFactory&) = delete;
};

} // namespace vrtx
