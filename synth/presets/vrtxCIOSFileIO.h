#pragma once

#include "synth/presets/vrtxCCPFileIO.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace vrtx
{

/** The file interface on this system: paths lie under <caches folder>/<base folder name>.

    A write goes to a hidden temporary file beside the target; close() flushes it, syncs it to the disk and
    renames it over the target, so the old file stays whole until the new one is complete. Deleting an open
    object closes it as close() would. */
class vrtxCIOSFileIO : public vrtxCCPFileIO
{
public:
    static constexpr std::size_t outputBufferSize = 32768;
    static constexpr std::size_t inputBufferSize = 4096;
    /** Longest number word readFloat converts (longer words are cut). */
    static constexpr int numberTokenLength = 254;

    explicit vrtxCIOSFileIO(const vrtxFileSettings& settings);
    ~vrtxCIOSFileIO() override;

    int openRelative(const char* path, const char* mode) override;
    int openAbsolute(const char* path, const char* mode) override;
    int close() override;
    int discard() override;
    int write(const void* data, int itemSize, int itemCount) override;
    int read(void* buffer, int itemSize, int itemCount) override;
    bool isExhausted() override;
    int deleteFile(const char* path) override;
    int createFolder(const char* parentPath, const char* name) override;
    int deleteFolder(const char* path) override;
    int rename(const char* folder, const char* oldName, const char* newName) override;
    int skipLine(int capacity, char* buffer) override;
    int readInt(int* out) override;
    int readFloat(float* out) override;
    int readIntValue(int* out) override;
    int readToken(char* buffer, int capacity) override;
    int getPosition(int* out) override;
    int setPosition(int position) override;
    int getState() override { return state; }
    void flush() override;
    int countFiles(const char* folder) override;
    int countFolders(const char* folder) override;
    int listFiles(const char* folder, int capacity, NameBuffer* names) override;
    int listFolders(const char* folder, int capacity, NameBuffer* names) override;
    int listEntries(const char* folder, int capacity, NameBuffer* names) override;
    std::string getBaseFolder() override;
    void setSyncOnClose(bool shouldSync) override { syncOnClose = shouldSync; }
    int beginFolderSync(const char* path) override;
    /** One sync of the whole file system: far cheaper than a sync per file when many files were written. */
    int finishFolderSync() override;

    /** The folder of the application's read-only resources (factory banks live below it). */
    std::string getBundlePath() const;

    /** True for the bytes that make up words: '!' to 'z'. */
    static bool isTokenByte(int byte) { return byte >= 0x21 && byte <= 0x7A; }

protected:
    // The three steps of a replacing write that touch the disk, apart so that a test can fail one of them
    // the way a full disk or an I/O error would.
    virtual std::size_t writeToFile(std::FILE* file, const void* data, std::size_t size);
    /** Flushes, syncs (unless told not to) and closes the file; true when all succeeded (the file is closed
        either way). */
    [[nodiscard]] virtual bool finishFile(std::FILE* file);
    [[nodiscard]] virtual bool replaceFile(const std::string& temporaryPath, const std::string& targetPath);
    /** Makes all written data of the file system holding the open folder safe; true when it succeeded. */
    [[nodiscard]] virtual bool syncFileSystem(int folderDescriptor);
    bool syncsOnClose() const { return syncOnClose; }

private:
    enum class EntryKind
    {
        files,
        folders,
        both
    };

    static constexpr int endOfInput = -1;

    std::string resolve(const char* relativePath);
    int nextByte();
    int readLineInteger(int* out);
    int countEntries(const char* folder, EntryKind kind);
    int listEntriesOfKind(const char* folder, int capacity, NameBuffer* names, EntryKind kind);
    int openForWriting(const std::string& path);
    int openForReading(const std::string& path);
    int commitOutput();

    std::FILE* output = nullptr;
    std::FILE* input = nullptr;
    std::unique_ptr<char[]> outputBuffer;
    std::unique_ptr<char[]> inputBuffer;
    std::string outputTarget;
    std::string outputTemporary;
    bool outputFailed = false;
    bool writing = false;
    bool syncOnClose = true;
    /** The folder watched between beginFolderSync and finishFolderSync; -1 when none. */
    int syncDescriptor = -1;
    int state = stateNeverOpened;
};

} // namespace vrtx
