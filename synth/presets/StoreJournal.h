#pragma once

#include <string>
#include <vector>

namespace vrtx
{

class vrtxFileSettings;

/** Makes a change of one folder's numbered children safe against a crash or a failing disk.

    A change is a set of folder moves inside one parent (renumbering, a new child coming in from the hidden
    folder it was built in, a child leaving for deletion) and, optionally, one small file written before the
    moves (a renamed child's name file). Before the first rename the whole change is written down in the
    journal file <storeRoot>/.journal (atomically: temporary file, checked writes, sync, rename). The moves
    go in two phases through hidden names of their own, and the journal notes when the second phase begins;
    since every step is checked against what is on disk, a journal found at start-up can be taken up
    whatever call the process died at.

    The change is made when its journal is removed, and only then does it answer success. A journal of a
    change found at start-up therefore belongs to one that answered a failure or none at all, and it is
    rolled back; the journal of an undoing is finished. So the disk after a restart is what the last answer
    said.

    Within one phase a folder name means one thing only: in phase one only sources are left and only hidden
    names taken, in phase two only hidden names are left and only targets taken. That is why the phase is
    written down and why a rollback is a journaled change of its own. */
class StoreJournal
{
public:
    static constexpr const char* fileName = ".journal";

    struct Move
    {
        std::string from;
        std::string temporary;
        std::string to;
    };

    /** What a start-up does with a journal it finds. */
    enum class Recovery
    {
        finish,  ///< an undoing, and every journal of the first format
        rollBack ///< a change that never answered success
    };

    struct Change
    {
        std::string parent;
        std::vector<Move> moves;
        /** Relative to parent, where it lies once the moves are done; empty when there is none. */
        std::string filePath;
        std::string fileBytes;
        /** Where the file lies before the moves, and what it held: a rollback puts that back. */
        std::string fileBefore;
        std::string fileOldBytes;
        int phase = 1;
        Recovery recovery = Recovery::finish;
    };

    /** A move of a child into the numbered place `to` (through a hidden name of its own). */
    static Move move(const std::string& from, const std::string& to);
    /** A move of a child out of the sequence, to a hidden name that is deleted once the change is done. */
    static Move moveOut(const std::string& from);
    /** Whether a name is hidden (never part of the numbered sequence). */
    static bool isHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

    /** Makes the change. When the change carries a file, it is written at fileBefore (relative to parent,
        where it lies before the moves) once the journal is safe and before the first rename; on a failure
        fileOldBytes are put back there. Answers 0 once the journal is gone, or the first failure's code;
        after a failure the folders are as they were, unless undoing failed too, in which case a journal
        stays for recover() to roll the change back. */
    static int apply(const vrtxFileSettings& settings, Change change, const std::string& fileBefore,
                     const std::string& fileOldBytes);

    /** Takes up the journal there is, if any: an interrupted or failed change is rolled back, an undoing
        finished. 0 when there is none or it was taken up; otherwise the journal stays for the next try. An
        unreadable journal is reported on stderr and moved aside. */
    static int recover(const vrtxFileSettings& settings);

    static bool isPending(const vrtxFileSettings& settings);

    /** The journal as text, and back (exposed for the tests of its format). */
    static std::string encode(const Change& change);
    static bool decode(const std::string& text, Change& change);
};

} // namespace vrtx
