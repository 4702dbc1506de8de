#pragma once

#include <set>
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

    /** Whether a written file is safe on the disk when writeFile returns, or only once the caller syncs. */
    enum class Sync
    {
        eachFile,
        byCaller
    };

    /** Replaces the file with exactly these bytes; the old file stays when anything fails. */
    static int writeFile(const vrtxFileSettings& settings, const std::string& path, const void* bytes,
                         int size, Sync sync = Sync::eachFile);
    static int writeFile(const vrtxFileSettings& settings, const std::string& path, const std::string& bytes,
                         Sync sync = Sync::eachFile);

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
        sequence in one rename, so a failure never leaves a half-deleted child behind. A missing folder
        counts as deleted. */
    static int deleteNumberedFolder(const vrtxFileSettings& settings, const std::string& parent, char letter,
                                    int number);

    /** The names of the entries directly inside a folder (none when it is missing). */
    static std::set<std::string> entriesOf(const vrtxFileSettings& settings, const std::string& folder);
    /** The names of the sub-folders directly inside a folder. */
    static std::set<std::string> foldersOf(const vrtxFileSettings& settings, const std::string& folder);

    /** A hidden folder name under which a new child of that letter is built before it joins the sequence. */
    static std::string buildFolderName(char letter);
    /** Builds parent/<name> afresh holding these files (paths relative to it, folders made as needed),
        clearing first whatever an earlier interrupted build left there; on a failure it is removed again.
        The files are made safe on the disk all together at the end, before it answers 0: nothing sees
        them until the hidden folder joins the sequence, and a factory bank's hundreds of files then cost
        one sync instead of one each. */
    static int buildFolder(const vrtxFileSettings& settings, const std::string& parent,
                           const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& files);

    /** A new order of one parent's numbered children, made in one journaled step (see StoreJournal). */
    struct Renumbering
    {
        std::string parent;
        char letter = 'I';
        /** For each position of the new order, the folder now holding that child: numbered, or the hidden
            folder a new child was built in. */
        std::vector<std::string> sources;
        /** Numbered folders that leave the sequence and are deleted. */
        std::vector<std::string> leaving;
        /** A renamed child's name file, relative to parent before and after the moves; none when empty. */
        std::string fileBefore;
        std::string fileAfter;
        std::string fileBytes;
        std::string fileOldBytes;
    };

    /** Makes the new order: 0, or the failure's code with the folders as they were (unless undoing failed
        too: the journal then stays for the next start, StoreJournal::isPending). A place in the sequence that
        holds something no list shows (content after a gap) is moved aside first; a file there fails the
        change. */
    static int applyRenumbering(const vrtxFileSettings& settings, const Renumbering& renumbering);
};

} // namespace vrtx
