/*
 * Works on files and folders through bare POSIX calls and turns their failures into a juce::Result
 * that usually carries the errno message. Atomic writes and copies both go through
 * writeThroughTemporary(), which fills a new file in the target's folder, syncs and closes it,
 * then renames it. Copying and deleting folders recurse over listFolder(). The helpers ask one
 * process-wide fault hook before the calls it covers, and an injected failure sets errno, so it
 * travels the same path as a real one. Because errno carries the cause between helpers, reason()
 * must run before any further call can overwrite it.
 */
#include "platform/FileOps.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

std::atomic<FileFaultHook> faultHook{ nullptr };

/** True when an installed hook fails this call; errno is then set as the disk would set it. */
bool injectedFailure(FileCall call, juce::int64 bytes = 0)
{
    // One load serves both the test and the call, so another thread removing the hook in between
    // cannot leave a null pointer to call.
    const auto hook = faultHook.load();
    if (hook == nullptr || !hook(call, bytes))
        return false;
    errno = call == FileCall::write ? ENOSPC : EIO;
    return true;
}

juce::String reason()
{
    // GNU strerror_r answers with the message and, unlike strerror, is safe beside other threads.
    char buffer[256] = {};
    return juce::String(strerror_r(errno, buffer, sizeof(buffer)));
}

juce::String pathOf(const juce::File& file)
{
    return file.getFullPathName();
}

// O_CLOEXEC keeps the descriptor out of programs this process starts. The mode counts only when a
// file is created, and the umask narrows it: 0644 under 077 gives 0600.
int openFile(const juce::String& path, int flags, mode_t mode = 0644)
{
    if (injectedFailure(FileCall::open))
        return -1;
    return ::open(path.toRawUTF8(), flags | O_CLOEXEC, mode);
}

// A single write may take only part of the data, so the loop goes on from where it stopped: if
// 65536 of 100000 bytes went out, the next pass offers 34464, and the hook sees that smaller size.
// An interrupted write is tried again, a write of nothing ends the loop as a failure, and a size
// of 0 succeeds without any call.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        if (injectedFailure(FileCall::write, static_cast<juce::int64>(size)))
            return false;
        const auto written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Closes the descriptor on every path, so the caller must not close it again. The sync's errno is
// put back after the close, which may have changed it, so reason() names the first failure.
bool syncAndClose(int fd)
{
    const bool synced = !injectedFailure(FileCall::sync) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced)
        errno = savedErrno;
    return synced && closed;
}

bool renamePath(const juce::String& from, const juce::String& to)
{
    if (injectedFailure(FileCall::rename))
        return false;
    return ::rename(from.toRawUTF8(), to.toRawUTF8()) == 0;
}

/** A fresh hidden name beside the target for the bytes on their way in. */
juce::File temporaryBeside(const juce::File& target)
{
    // "notes.txt" gets ".notes.txt.tmp", or that name with a number added when it is taken.
    // Staying in the same folder keeps the later rename within one file system, where it can
    // replace the target in one step.
    return target.getParentDirectory().getNonexistentChildFile("." + target.getFileName() + ".tmp", "",
                                                               false);
}

/** Fills a new temporary file beside the target through `fill`, checks it to its close, renames it over
    the target; the temporary file is removed on any failure. */
template <typename Fill> juce::Result writeThroughTemporary(const juce::File& target, Fill&& fill)
{
    const auto folder = target.getParentDirectory();
    if (auto r = FileOps::createFolder(folder); r.failed())
        return r;
    const auto temporary = temporaryBeside(target);
    const auto path = pathOf(temporary);
    // O_EXCL makes the open fail if something took the name since it was picked, so bytes never go
    // into a file that belongs to someone else.
    const int fd = openFile(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0)
        return juce::Result::fail("cannot create " + path + " (" + reason() + ")");
    auto filled = fill(fd);
    // The descriptor is closed exactly once: by syncAndClose() after a good fill, even if the sync
    // fails, or by the plain close after a failed fill.
    if (filled.wasOk() && !syncAndClose(fd))
        filled = juce::Result::fail("cannot write " + path + " (" + reason() + ")");
    else if (filled.failed())
        ::close(fd);
    if (filled.failed())
    {
        ::unlink(path.toRawUTF8());
        return filled;
    }
    // The bytes are already synced here, so the target's name moves to a complete file. Renaming
    // first could leave that name on a half-written one after a crash.
    if (!renamePath(path, pathOf(target)))
    {
        // Taken before the unlink, which may set errno anew.
        const auto why = reason();
        ::unlink(path.toRawUTF8());
        return juce::Result::fail("cannot replace " + pathOf(target) + " (" + why + ")");
    }
    return juce::Result::ok();
}

} // namespace

juce::File FileOps::child(const juce::File& folder, const juce::String& name)
{
    return juce::File(folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

// Adds to `entries` without clearing it, and a failure midway leaves those already read. The
// iterator leaves out "." and "..", which the recursive callers depend on to come to an end.
juce::Result FileOps::listFolder(const juce::File& folder, std::vector<Entry>& entries)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(pathOf(folder).toStdString(), error), end; !error && it != end;
         it.increment(error))
    {
        // Reads the entry itself, not what it points at, so a link to a folder is not taken for a
        // folder and recursed into.
        const auto status = it->symlink_status(error);
        if (error)
            break;
        entries.emplace_back(juce::String(it->path().filename().string()), status);
    }
    if (error)
        return juce::Result::fail("cannot read " + pathOf(folder) + " (" + juce::String(error.message()) +
                                  ")");
    return juce::Result::ok();
}

void FileOps::setFaultHook(FileFaultHook hook)
{
    faultHook.store(hook);
}

juce::Result FileOps::writeAtomically(const juce::File& target, const void* data, size_t size)
{
    return writeThroughTemporary(target,
                                 [&](int fd)
                                 {
                                     // The reason is read inside the callback, before
                                     // writeThroughTemporary() closes and unlinks.
                                     if (!writeAll(fd, static_cast<const char*>(data), size))
                                         return juce::Result::fail("cannot write " + pathOf(target) + " (" +
                                                                   reason() + ")");
                                     return juce::Result::ok();
                                 });
}

juce::Result FileOps::writeAtomically(const juce::File& target, const juce::String& text)
{
    // The size passed on counts UTF-8 bytes, not characters: "é" is 2. The string has to outlive
    // the call, which reads straight from its buffer.
    const auto utf8 = text.toStdString();
    return writeAtomically(target, utf8.data(), utf8.size());
}

// A link given as `from` is followed by the open; copyFolder() sorts links out before it calls
// this. The copy gets the mode of a newly created file, not the source's.
juce::Result FileOps::copyFile(const juce::File& from, const juce::File& to)
{
    const auto source = pathOf(from);
    const int in = openFile(source, O_RDONLY);
    if (in < 0)
        return juce::Result::fail("cannot open " + source + " (" + reason() + ")");
    struct stat info
    {
    };
    // Asks the open descriptor, not the path, so the file checked is the one read even if the name
    // is changed meanwhile. Its size is also the figure the copy is held to at the end.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(in);
        return juce::Result::fail(source + " is not a file that can be copied");
    }

    auto result = writeThroughTemporary(
        to,
        [&](int out)
        {
            std::vector<char> buffer(1 << 16);
            juce::int64 copied = 0;
            for (;;)
            {
                // With full reads, a file of 150000 bytes comes as 65536, 65536 and 18928, and
                // then 0 marks the end.
                const auto got = ::read(in, buffer.data(), buffer.size());
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    return juce::Result::fail("cannot read " + source + " (" + reason() + ")");
                if (got == 0)
                    break;
                if (!writeAll(out, buffer.data(), static_cast<size_t>(got)))
                    return juce::Result::fail("cannot write " + pathOf(to) + " (" + reason() + ")");
                copied += got;
            }
            // A source that changed under the copy is no copy.
            if (copied != static_cast<juce::int64>(info.st_size))
                return juce::Result::fail("the copy of " + source + " came out at the wrong size");
            return juce::Result::ok();
        });
    ::close(in);
    return result;
}

juce::Result FileOps::copyFolder(const juce::File& from, const juce::File& to)
{
    namespace fs = std::filesystem;
    if (!from.isDirectory())
        return juce::Result::fail(pathOf(from) + " is missing");
    if (auto r = createFolder(to); r.failed())
        return r;
    std::vector<Entry> entries;
    if (auto r = listFolder(from, entries); r.failed())
        return r;
    // The first failure ends the copy, leaving later entries untouched. Links, pipes and devices
    // match neither test and fall to the last branch.
    for (const auto& [name, status] : entries)
    {
        const auto source = child(from, name);
        const auto target = child(to, name);
        auto r = fs::is_directory(status) ? copyFolder(source, target)
                 : fs::is_regular_file(status)
                     ? copyFile(source, target)
                     : juce::Result::fail(pathOf(source) + " is not a file and cannot be copied");
        if (r.failed())
            return r;
    }
    // Each file's bytes were synced as it was copied; this adds their names in `to`. Subfolders
    // have done the same in their own call, but the entry of `to` in its parent is not covered.
    return syncFolder(to);
}

juce::Result FileOps::move(const juce::File& from, const juce::File& to)
{
    if (!renamePath(pathOf(from), pathOf(to)))
        return juce::Result::fail("cannot move " + pathOf(from) + " to " + pathOf(to) + " (" + reason() +
                                  ")");
    return juce::Result::ok();
}

juce::Result FileOps::createFolder(const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();
    if (folder.exists())
        return juce::Result::fail(pathOf(folder) + " is in the way of a folder");
    const auto parent = folder.getParentDirectory();
    // Climbs until it meets a folder that exists, then makes the missing ones on the way back:
    // with only /a present, /a/b/c makes b, then c. The root is its own parent, which stops the
    // climb.
    if (parent != folder)
        if (auto r = createFolder(parent); r.failed())
            return r;
    // EEXIST passes because another thread or process may have made the folder since the checks
    // above.
    if (injectedFailure(FileCall::createFolder) ||
        (::mkdir(pathOf(folder).toRawUTF8(), 0755) != 0 && errno != EEXIST))
        return juce::Result::fail("cannot make the folder " + pathOf(folder) + " (" + reason() + ")");
    return juce::Result::ok();
}

juce::Result FileOps::deleteFile(const juce::File& file)
{
    if (injectedFailure(FileCall::deleteFile) || (::unlink(pathOf(file).toRawUTF8()) != 0 && errno != ENOENT))
        return juce::Result::fail("cannot remove " + pathOf(file) + " (" + reason() + ")");
    return juce::Result::ok();
}

juce::Result FileOps::deleteFolder(const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto status = fs::symlink_status(pathOf(folder).toStdString(), error);
    if (error || !fs::exists(status))
        return juce::Result::ok();
    // A link to a folder also ends here, so the link goes and its target stays. Plain files take
    // this way when the recursion reaches them.
    if (!fs::is_directory(status))
        return deleteFile(folder);

    std::vector<Entry> entries;
    if (auto r = listFolder(folder, entries); r.failed())
        return r;
    // rmdir takes only an empty folder, so the contents go first. The list was finished
    // beforehand, so no removal disturbs a folder still being read. A failure stops here with the
    // remaining entries in place.
    for (const auto& entry : entries)
        if (auto r = deleteFolder(child(folder, entry.first)); r.failed())
            return r;
    if (injectedFailure(FileCall::deleteFolder) ||
        (::rmdir(pathOf(folder).toRawUTF8()) != 0 && errno != ENOENT))
        return juce::Result::fail("cannot remove the folder " + pathOf(folder) + " (" + reason() + ")");
    return juce::Result::ok();
}

juce::Result FileOps::syncFolder(const juce::File& folder)
{
    // O_DIRECTORY refuses anything but a folder. Reading rights are enough for the sync, which
    // covers the folder's entries and not the contents of the files they name.
    const int fd = openFile(pathOf(folder), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return juce::Result::fail("cannot open the folder " + pathOf(folder) + " (" + reason() + ")");
    if (!syncAndClose(fd))
        return juce::Result::fail("cannot make " + pathOf(folder) + " safe on the disk (" + reason() + ")");
    return juce::Result::ok();
}

juce::Result FileOps::syncDiskOf(const juce::File& folder)
{
    const int fd = openFile(pathOf(folder), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return juce::Result::fail("cannot open the folder " + pathOf(folder) + " (" + reason() + ")");
    const bool synced = !injectedFailure(FileCall::sync) && ::syncfs(fd) == 0;
    // Read before the close, which could replace errno.
    const auto why = synced ? juce::String() : reason();
    ::close(fd);
    if (!synced)
        return juce::Result::fail("cannot make " + pathOf(folder) + " safe on the disk (" + why + ")");
    return juce::Result::ok();
}

FileOps::OutputFile::OutputFile(const juce::File& fileToWrite) : file(fileToWrite)
{
    // O_TRUNC empties an existing file at once, so unlike writeAtomically() the old contents are
    // gone from here on. With O_NOFOLLOW a link at this name makes the open fail. A constructor
    // returns nothing, so the failure is kept for opened(), write() and close() to report.
    fd = openFile(pathOf(file), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
    if (fd < 0)
        openResult = juce::Result::fail("cannot create " + pathOf(file) + " (" + reason() + ")");
}

FileOps::OutputFile::~OutputFile()
{
    // The result of this close is lost; a writer that needs to know calls close() first.
    if (fd >= 0)
        ::close(fd);
}

juce::Result FileOps::OutputFile::write(const void* data, size_t size)
{
    // A negative descriptor has two causes: the file never opened, which repeats the first
    // failure, or close() has already run.
    if (fd < 0)
        return openResult.failed() ? openResult : juce::Result::fail(pathOf(file) + " is closed");
    if (!writeAll(fd, static_cast<const char*>(data), size))
        return juce::Result::fail("cannot write " + pathOf(file) + " (" + reason() + ")");
    return juce::Result::ok();
}

juce::Result FileOps::OutputFile::close()
{
    // A second close() succeeds, but a file that never opened keeps failing, so a caller that
    // checks only here still finds out.
    if (fd < 0)
        return openResult.failed() ? openResult : juce::Result::ok();
    const bool closed = ::close(fd) == 0;
    // Cleared even if the close failed: Linux has released the number by then, and closing it
    // again could hit a file another thread has just opened.
    fd = -1;
    if (!closed)
        return juce::Result::fail("cannot write " + pathOf(file) + " (" + reason() + ")");
    return juce::Result::ok();
}

juce::Result writeFileAtomically(const juce::File& target, const juce::String& text)
{
    return FileOps::writeAtomically(target, text);
}

juce::Result writeFileAtomically(const juce::File& target, const void* data, size_t size)
{
    return FileOps::writeAtomically(target, data, size);
}

juce::Result writeRegularFileAtomically(const juce::File& target, const void* data, size_t size)
{
    const auto path = pathOf(target);
    struct stat info
    {
    };
    // lstat: a link is replaced itself by a rename, not the file it points at, so it counts as "not a file".
    if (::lstat(path.toRawUTF8(), &info) == 0 && !S_ISREG(info.st_mode))
    {
        const auto* what = S_ISDIR(info.st_mode)   ? "a folder"
                           : S_ISLNK(info.st_mode) ? "a link"
                                                   : "something that is not a file";
        return juce::Result::fail(path + " is " + what + "; it was left as it was");
    }
    // A path that lstat could not read comes here too: a missing file is created, and other
    // trouble is left for the write to report.
    return writeFileAtomically(target, data, size);
}

} // namespace platform
