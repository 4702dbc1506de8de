#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace orvane
{

/** One machine as a session folder stores it: its panel class, its place on the surface and its settings. */
struct SessionMachineEntry
{
    juce::String machineType;
    /** 0 to 35 on the surface; anything else means "no place yet". */
    int surfacePosition = -1;
    /** Always a dictionary when read. */
    juce::var machineSettings;
};

/** One cable: from an output port of the machine at one position to an input port of the machine at another.
 */
struct SessionRouteEntry
{
    int sourcePosition = 0;
    int destPosition = 0;
    int sourcePort = 0;
    int destPort = 0;
};

/** What "session.plist" holds. */
struct SessionContent
{
    std::vector<SessionMachineEntry> machines;
    std::vector<SessionRouteEntry> routes;
    /** Whether the file had a "machines" array at all. */
    bool hasMachineArray = false;
};

/** A machine's two MIDI files: "<name>.mid" with its notes and "<name>_initial.mid" with its control lists.
 */
struct MachineMidiFiles
{
    juce::String name;
    juce::MemoryBlock notes;
    juce::MemoryBlock controls;
};

/** The session file "session.plist" and the machines' MIDI files of one session folder.

    A save replaces the whole set or nothing: every new file is first written and made safe under a hidden
    staging name, then a note listing the set is written (the moment the save is done), then the staged
    files replace the old ones and MIDI files of machines that are gone are removed. recover() finishes a
    save whose note is there and removes the staging files of one whose note is not, so a crash or a kill at
    any point leaves the old session or the new one, never a mix. Every file call goes through
    platform::FileOps. Main thread. */
class SessionFile
{
public:
    static constexpr const char* fileName = "session.plist";
    static constexpr const char* midiExtension = ".mid";
    static constexpr const char* initialSuffix = "_initial";
    /** The note that makes a staged save the session's content. */
    static constexpr const char* journalName = ".session-save";
    /** Where each new file waits until the note is written. */
    static constexpr const char* stagingPrefix = ".saving-";
    /** No note of ours is longer: it lists a session file and two MIDI files a machine. */
    static constexpr std::size_t longestNote = 64 * 1024;

    /** No session has more machines or cables than this; the rest of a longer list is left out. */
    static constexpr int maxMachines = 128;
    static constexpr int maxRoutes = 512;
    static constexpr int maxPortNumber = 63;
    static constexpr int lastSurfacePosition = 35;

    /** "<class>_NN" for a machine at a surface position, the class alone for one off the surface. */
    static juce::String machineName(const juce::String& className, int surfacePosition);
    /** The name older sessions used: "machineNN" by the panel's place in the machine list. */
    static juce::String oldMachineName(int index);
    /** A class name can be this long: the prefix of another program's machine and that program's name. */
    static constexpr int maxClassNameLength = 128;
    /** A class name that can name files in the session's folder: not empty, at most maxClassNameLength
        characters, no separator or control character, not hidden. */
    static bool isUsableClassName(const juce::String& className);

    /** The property-list dictionary of the content. */
    static juce::var toDictionary(const SessionContent& content);
    /** The content of a session dictionary: entries of the wrong shape, type or range are left out, each
        with a line in `problems`. */
    static SessionContent fromDictionary(const juce::var& dictionary, juce::StringArray& problems);

    /** Reads the folder's session file; a missing or unreadable one gives no content and says why. */
    static SessionContent read(const juce::File& folder, juce::StringArray& problems);

    /** Replaces the folder's session file and MIDI files with these. A failure before the save is done
        leaves the folder's session as it was and says why. */
    [[nodiscard]] static juce::Result write(const juce::File& folder, const SessionContent& content,
                                            const std::vector<MachineMidiFiles>& midiFiles);

    /** Finishes or undoes a save that was cut short. A note that cannot be trusted whole (cut, garbled,
        too long, naming what is not there) changes nothing and says why. */
    [[nodiscard]] static juce::Result recover(const juce::File& folder);

    SessionFile() = delete;

private:
    /** The names the folder's save note lists, or a failure when the note cannot be trusted whole. */
    [[nodiscard]] static juce::Result readNote(const juce::File& folder, juce::StringArray& names);
    [[nodiscard]] static juce::Result finish(const juce::File& folder, const juce::StringArray& names);
    static void removeStaging(const juce::File& folder);
};

} // namespace orvane
