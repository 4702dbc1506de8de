#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <filesystem>
#include <utility>
#include <vector>

namespace platform
{

/** The calls the checked file operations make on the disk. */
enum class FileCall
{
    open,
    write,
    sync,
    rename,
    createFolder,
    deleteFile,
    deleteFolder
};

/** Asked before each file call; true makes that call fail as the disk would. A write's size comes with it
    (0 for the other calls), so a full disk can be played. Tests install one to fail or end the process at
    any call; the program never does. */
using FileFaultHook = bool (*)(FileCall call, juce::int64 bytes);

/** The file operations of the stores built on folders (sessions, content, backups): each checks every
    call, its close and its size, and answers why it failed in words a user can act on. They go to the
    system directly (no copy fallback for a move, no silent partial copy), so each store can reason about
    what a failure or a crash leaves behind. */
class FileOps
{
public:
    /** The entry of a folder with exactly this name. Unlike juce::File::getChildFile, a name beginning with
        "~" stays a name (never a home folder) and nothing in it is interpreted. */
    static juce::File child(const juce::File& folder, const juce::String& name);

    /** A folder's entry: its name as the system spells it, and what it is (a link is a link). */
    using Entry = std::pair<juce::String, std::filesystem::file_status>;
    /** The entries directly inside a folder, or a failure when it cannot be read. */
    [[nodiscard]] static juce::Result listFolder(const juce::File& folder, std::vector<Entry>& entries);

    /** Only for tests; pass nullptr to remove. */
    static void setFaultHook(FileFaultHook hook);

    /** Writes the bytes to a temporary file in the target's folder, checked to the close and synced, then
        renamed over the target: the old file stays whole until the new one is complete. */
    [[nodiscard]] static juce::Result writeAtomically(const juce::File& target, const void* data,
                                                      size_t size);
    [[nodiscard]] static juce::Result writeAtomically(const juce::File& target, const juce::String& text);

    /** Copies a file through a temporary file beside the target, checked to its close and against the
        source's size, then renamed into place. */
    [[nodiscard]] static juce::Result copyFile(const juce::File& from, const juce::File& to);
    /** Copies everything inside a folder into a folder that is made (or may exist empty), each folder made
        safe on the disk once filled. A link or anything else that is neither file nor folder cannot be
        carried over as it is, so it fails the copy rather than going missing from it. On a failure what
        was copied so far stays: the caller removes it. */
    [[nodiscard]] static juce::Result copyFolder(const juce::File& from, const juce::File& to);

    /** One rename: it happens whole or not at all. A file replaces a file; a folder replaces only an empty
        folder. */
    [[nodiscard]] static juce::Result move(const juce::File& from, const juce::File& to);

    /** Makes the folder and any missing parents; an existing folder is fine. */
    [[nodiscard]] static juce::Result createFolder(const juce::File& folder);
    /** A missing file counts as deleted. */
    [[nodiscard]] static juce::Result deleteFile(const juce::File& file);
    /** Removes a folder with everything inside; a missing folder counts as deleted. Links inside are
        removed, never followed. */
    [[nodiscard]] static juce::Result deleteFolder(const juce::File& folder);
    /** Makes the folder's entries (creations, renames, removals) safe on the disk. */
    [[nodiscard]] static juce::Result syncFolder(const juce::File& folder);
    /** Makes everything written to the disk that holds the folder safe on it, in one call: for a set of
        many files written with OutputFile, far cheaper than a sync for each. */
    [[nodiscard]] static juce::Result syncDiskOf(const juce::File& folder);

    /** A file written in pieces, each write checked and the close too, and never synced on its own (the
        writer of a set syncs once with syncDiskOf). It replaces a plain file of its name but never follows
        a link. Closed on destruction if not closed before. */
    class OutputFile
    {
    public:
        explicit OutputFile(const juce::File& file);
        ~OutputFile();
        /** Why the file could not be made, if it could not. */
        const juce::Result& opened() const { return openResult; }
        [[nodiscard]] juce::Result write(const void* data, size_t size);
        [[nodiscard]] juce::Result close();

        OutputFile(const OutputFile&) = delete;
        OutputFile& operator=(const OutputFile&) = delete;

    private:
        juce::File file;
        int fd = -1;
        juce::Result openResult = juce::Result::ok();
    };

    FileOps() = delete;
};

/** Writes text to a file so the old file stays whole until the new one is complete
 * (FileOps::writeAtomically). */
[[nodiscard]] juce::Result writeFileAtomically(const juce::File& target, const juce::String& text);
/** The same for bytes. */
[[nodiscard]] juce::Result writeFileAtomically(const juce::File& target, const void* data, size_t size);

/** The same for a file the user named (a screenshot, say): only a regular file is replaced. Anything else
    there (a folder, a link, a device, a pipe) is refused with a reason and left as it was. */
[[nodiscard]] juce::Result writeRegularFileAtomically(const juce::File& target, const void* data,
                                                      size_t size);

} // namespace platform
