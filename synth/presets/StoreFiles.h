#pragma once

#include <string>
#include <vector>

namespace vrtx
{

class vrtxFileSettings;

/** File work shared by the store's records: numbered folder names, whole-file writes, name files and the
    renumbering of a parent's folders. Every operation makes its own file object and drops it before it
    returns, and answers 0 or the file interface's code. */
class StoreFiles
{
public:
    /** A name file is read up to its first zero byte, its end, or this many bytes. */
    static constexpr int nameFileCapacity = 511;
    /** Marker after a factory bank's name in its name file. */
    static constexpr const char* factoryMarker = " FACTORY";

    static std::string join(const vrtxFileSettings& settings, const std::string& folder,
                            const std::string& name);
    /** "I3", "B0", "P12". */
    static std::string numbered(char letter, int number);
    /** <storeRoot>/P<b>. */
    static std::string bankFolder(const vrtxFileSettings& settings, int bank);

    /** Replaces the file with exactly these bytes; the old file stays when anything fails. */
    static int writeFile(const vrtxFileSettings& settings, const std::string& path, const void* bytes,
                         int size);
    static int writeFile(const vrtxFileSettings& settings, const std::string& path, const std::string& bytes);

    static bool canOpenForReading(const vrtxFileSettings& settings, const std::string& path);

    /** Every byte up to the first zero byte or the end of the file: names keep their blanks. */
    static int readNameFile(const vrtxFileSettings& settings, const std::string& path, std::string& name);
    /** A bank's name file: its name, and whether it ends with the factory marker (which is removed). */
    static int readBankNameFile(const vrtxFileSettings& settings, const std::string& path, std::string& name,
                                bool& isFactory);

    /** Creates parent/<letter><number> for a new child. Content left there by an earlier run (after a
        gap, so no list shows it) is moved aside to a hidden folder first, never overwritten. */
    static int createNumberedFolder(const vrtxFileSettings& settings, const std::string& parent, char letter,
                                    int number);

    /** Deletes parent/<letter><number> with everything inside. The folder first leaves the numbered
        sequence in one rename, so a failure never leaves a half-deleted child that would cut the start-up
        walk short. A missing folder counts as deleted. */
    static int deleteNumberedFolder(const vrtxFileSettings& settings, const std::string& parent, char letter,
                                    int number);

    /** Takes parent/<letter><number> out of the numbered sequence in one rename, to a hidden name that is
        answered in asideName; it can be put back with restoreNumberedFolder or dropped with purgeFolder. A
        missing folder is answered with 0 and an empty asideName. */
    static int moveNumberedFolderAside(const vrtxFileSettings& settings, const std::string& parent,
                                       char letter, int number, std::string& asideName);
    static int restoreNumberedFolder(const vrtxFileSettings& settings, const std::string& parent,
                                     const std::string& asideName, char letter, int number);
    static void purgeFolder(const vrtxFileSettings& settings, const std::string& parent,
                            const std::string& asideName);

    /** Gives child i the folder <letter><i>, where oldNumbers[i] is the number its folder has now: first
        every moved folder to its bare new number, then each bare number to <letter><number>. When a rename
        fails, the renames already made are undone in reverse and the failure is answered, so the folders
        keep their old numbers. */
    static int renumberFolders(const vrtxFileSettings& settings, const std::string& parent, char letter,
                               const std::vector<int>& oldNumbers);
};

} // namespace vrtx
