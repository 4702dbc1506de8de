#pragma once

#include "sessions/OVSession.h"
#include "sessions/SessionManagerDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform
{
class UserDefaults;
}

namespace orvane
{

using SessionPtr = std::shared_ptr<OVSession>;

/** The user's sessions and the factory ones, and every file-level operation on a session folder: create,
    create from a factory session, duplicate, rename, delete, folder information, screenshots. What a
    folder holds is read and written by the delegate.

    Sessions are folders in the Sessions folder, listed in the user's order kept in "mysessions.plist".
    A session's name is its folder's name, exactly: never trimmed or expanded. Hidden entries of the
    Sessions folder are never sessions: copies are built under a hidden name and renamed into place, and a
    deleted session is first renamed to a hidden name, so a crash leaves no half-made or half-deleted
    session in the list; the leftovers are removed at the next start.

    Recorded loops ("loop*.wav") of the open session are parked in a folder beside it while the session is
    open; a note in that folder says whose they are (and, while the open session is renamed, its old and
    new folder), so loops parked when the program stopped unexpectedly go back to their session at the
    next start.

    Every file call goes through platform::FileOps. Failures come back as results (null, false) and
    getLastError() says why in words for the user; a failing operation changes nothing the user had, and
    after any answer a restart finds the sessions the answer said. Main thread. */
class SessionManager
{
public:
    /** What the player is told was not remembered when the defaults refuse the last session's name. */
    static constexpr const char* lastSelectedSessionWhat = "the song last opened";

    struct Folders
    {
        juce::File sessions;  // the user's sessions
        juce::File demos;     // factory demos, read-only
        juce::File templates; // factory templates, read-only
        juce::File parking;   // loops of the open session
        juce::File resources; // the bundle's pictures for new sessions
    };

    /** The folders of this user: <data>/Sessions, <data>/Loops and the bundle's "Demos" and "Templates". */
    static Folders standardFolders();

    /** The process-wide store on the standard folders and user defaults, made on first use. */
    static SessionManager& sharedSessionManager();

    SessionManager(Folders folders, platform::UserDefaults& defaults);
    ~SessionManager();

    static constexpr const char* orderFileName = "mysessions.plist";
    /** The note in the parking folder naming the session folder its loops belong to. */
    static constexpr const char* parkingOwnerFileName = "parked-for.txt";
    /** The template a new song starts from unless the user picks another. */
    static constexpr const char* defaultTemplateName = "Template - Default";
    /** What a new song from the default template is called, made unique. */
    static constexpr const char* untitledName = "Untitled";

    void refresh();
    const std::vector<SessionPtr>& getMySessions() const { return mMySessionsList; }
    const std::vector<SessionPtr>& getFactorySessions() const { return mFactorySessionsList; }
    const juce::File& getSessionsPath() const { return folders.sessions; }
    const juce::File& getDemosPath() const { return folders.demos; }
    const juce::File& getTemplatesPath() const { return folders.templates; }
    const juce::File& getParkingPath() const { return folders.parking; }

    /** The stored order, or nothing when there is no readable order file. */
    std::optional<juce::StringArray> loadOrder() const;
    [[nodiscard]] juce::Result saveOrder();

    /** Index in the factory list for a factory session, else in the user list; -1 when absent. */
    int indexForSession(const OVSession& session) const;

    SessionPtr currentSession() const { return mCurrentSession; }
    void setCurrentSession(SessionPtr session);
    SessionPtr lastSelectedSession() const;

    SessionPtr createSessionWithName(const juce::String& name, bool screenShot = true);
    /** A new session into which the delegate writes the song, listed first and remembered as the last
        selected only once it holds the song. The session, or null with nothing new listed. */
    SessionPtr saveNewSession(const juce::String& name, bool screenShot = true);
    /** Makes a hidden folder in the Sessions folder, holding a new session's default pictures, for a session
        to be built in (an unpacked archive, say) on any thread. It is no session and never listed; the next
        start removes it unless publishStagedSession put it in place. */
    [[nodiscard]] juce::Result makeStagingFolder(juce::File& staging, bool screenShot = true);
    /** Puts a complete staged folder in place, in one rename, as a new session named `name` (or its next
        free copy name), listed first and remembered as the last selected. On failure the folder is
        removed. */
    SessionPtr publishStagedSession(const juce::File& staging, const juce::String& name);
    SessionPtr createSessionFromFactorySession(const OVSession& factorySession);
    /** A new song from a template: a copy named as the template, or "Untitled..." for the default one. It
        is listed under that name whole, in one step, or not at all. */
    SessionPtr createSessionFromTemplate(const OVSession& source);
    /** The template a first run starts from: the default one, else the first that is not a demo. */
    SessionPtr startingTemplate() const;
    SessionPtr duplicateSession(const OVSession& session);
    [[nodiscard]] bool deleteSession(const OVSession& session);
    [[nodiscard]] bool setSessionName(const juce::String& newName, OVSession& session);
    /** Has the delegate write the song into the session; a factory session is saved as a new user session,
        which is listed only once the song is in it. The session saved, or null when the write failed (the
        session then holds what it held). */
    SessionPtr saveSession(SessionPtr session);
    /** Save as a copy: a copy of the session's folder as last saved (with its parked loops), into which the
        delegate writes the song, listed after the session (first for a factory one) only once it holds the
        song. The copy, or null with nothing new listed. */
    SessionPtr saveSessionAsCopy(const OVSession& session);
    /** Whether anything can be saved: the Sessions folder can be made and written in. Says why not. */
    [[nodiscard]] juce::Result checkCanSave();
    /** Parks the session's loops and has the delegate load it; the delegate is asked even when the loops
        could not be parked (they then stay in the session's folder). False when they could not. */
    [[nodiscard]] bool loadSession(SessionPtr session);
    /** Gives the parked loops back to the session they were parked for. */
    [[nodiscard]] bool closeCurrentSession();
    /** Handed to the delegate; none without one. */
    juce::File zipSessionWithProgressView(platform::ui::View* progressView);
    juce::File unzipSessionWithPath(const juce::String& archivePath);

    SessionInfo getInfoForSessionAtPath(const juce::String& path) const;
    static juce::StringArray sessionNamesFromSessionList(const std::vector<SessionPtr>& list);
    bool isNameUnique(const juce::String& name) const;
    /** The "machineType" of every entry of a session dictionary's "machines" array, each once. */
    static juce::StringArray allDeviceClassesInSession(const juce::var& sessionDictionary);
    juce::String getUniqueName(const juce::String& name) const;

    void setDelegate(SessionManagerDelegate* newDelegate) { mDelegate = newDelegate; }
    SessionManagerDelegate* delegate() const { return mDelegate; }

    /** Told of "Create from Factory" with the factory session's name; nothing when unset. */
    std::function<void(const juce::String& event, const juce::StringPairArray& parameters)> eventSink;

    /** Why the last failing operation failed. */
    const juce::String& getLastError() const { return lastError; }

private:
    /** What the parking note says: the owner, and while the owner is being renamed, its new folder. */
    struct ParkingNote
    {
        juce::File owner;
        juce::File renamingTo;
    };

    std::vector<SessionPtr> listSessionFolders(const juce::File& folder) const;
    SessionPtr sessionForFolder(const juce::File& folder) const;
    /** Fills a hidden copy of a session before it is put in place. */
    using StagingFill = std::function<juce::Result(const juce::File& staging, const juce::String& name)>;
    /** A copy of the session under a unique form of the name, filled and then put in place in one rename. */
    SessionPtr copySession(const OVSession& source, const juce::String& name, const StagingFill& fill = {});
    /** Copies a factory session into the user's sessions and lists it first. */
    SessionPtr copyFactorySession(const OVSession& factorySession, const juce::String& name,
                                  const StagingFill& fill = {});
    /** Moves a complete hidden folder into place as a new session, or removes it. */
    SessionPtr publishSession(const juce::File& staging, const juce::File& target, const juce::String& name);
    juce::File newHiddenEntry(const juce::String& prefix) const;
    /** Has the delegate write the song into a hidden copy under the name it will take. */
    StagingFill songWriter();
    void rememberLastSelected(const juce::String& name);
    bool fail(const juce::String& why);
    SessionPtr failedSession(const juce::String& why);
    void saveOrderOrRemember();
    void removeLeftovers();
    void recoverParkedLoops();
    [[nodiscard]] juce::Result parkLoopsOf(const juce::File& sessionFolder);
    [[nodiscard]] juce::Result returnParkedLoopsTo(const juce::File& sessionFolder);
    std::optional<ParkingNote> readParkingNote() const;
    [[nodiscard]] juce::Result writeParkingNote(const juce::File& owner, const juce::File& renamingTo = {});
    /** Rewrites a note left naming a rename as naming only where the folder is now. */
    [[nodiscard]] juce::Result settleParkingNote();
    juce::File parkingOwner() const;

    Folders folders;
    platform::UserDefaults& defaults;
    std::vector<SessionPtr> mMySessionsList;
    std::vector<SessionPtr> mFactorySessionsList;
    SessionPtr mCurrentSession;
    SessionManagerDelegate* mDelegate = nullptr;
    juce::String lastError;
    bool orderNeedsSaving = false; // a save of the order failed; tried again on the way out

    JUCE_DECLARE_NON_COPYABLE(SessionManager)
};

} // namespace orvane
