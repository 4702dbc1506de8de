#include "sessions/SessionManager.h"

#include "platform/FileOps.h"
#include "platform/PropertyList.h"
#include "platform/RegularFile.h"
#include "platform/SafeXml.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "sessions/FileNaming.h"
#include "sessions/SessionNames.h"

#include <algorithm>
#include <iostream>
#include <mutex>

#include <sys/stat.h>

namespace orvane
{

namespace
{

constexpr const char* loopPattern = "loop*.wav";
/** Hidden names in the Sessions folder: a session being built, and one being deleted. */
constexpr const char* stagingPrefix = ".new session";
constexpr const char* deletingPrefix = ".deleted session";
/** Keys of the parking note. */
constexpr const char* noteOwnerKey = "session";
/** A note names two folders; anything longer is not one of ours. */
constexpr std::size_t longestParkingNote = 64 * 1024;
constexpr const char* noteRenamingToKey = "renamingTo";

bool isHidden(const juce::File& file)
{
    return file.getFileName().startsWithChar('.');
}

/** Folders directly inside a folder, by name, so that the listing does not depend on the file system;
    hidden ones are never sessions. */
juce::Array<juce::File> subfoldersOf(const juce::File& folder)
{
    auto found = folder.findChildFiles(juce::File::findDirectories, false, "*");
    found.removeIf([](const juce::File& f) { return isHidden(f); });
    std::sort(found.begin(), found.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return found;
}

juce::Array<juce::File> loopsIn(const juce::File& folder)
{
    if (!folder.isDirectory())
        return {};
    return folder.findChildFiles(juce::File::findFiles, false, loopPattern);
}

/** Moves every loop file of one folder into another, replacing files of the same name; each move is one
    rename, so a crash leaves every loop whole on one side or the other. */
[[nodiscard]] juce::Result moveLoops(const juce::File& from, const juce::File& to)
{
    for (const auto& loop : loopsIn(from))
        if (auto r = platform::FileOps::move(loop, FileNaming::childFile(to, loop.getFileName())); r.failed())
            return juce::Result::fail("The recorded loop \"" + loop.getFileName() +
                                      "\" could not be moved to " + to.getFullPathName() + ": " +
                                      r.getErrorMessage());
    return juce::Result::ok();
}

[[nodiscard]] juce::Result copyLoops(const juce::File& from, const juce::File& to)
{
    for (const auto& loop : loopsIn(from))
        if (auto r = platform::FileOps::copyFile(loop, FileNaming::childFile(to, loop.getFileName()));
            r.failed())
            return juce::Result::fail("The recorded loop \"" + loop.getFileName() +
                                      "\" could not be copied: " + r.getErrorMessage());
    return juce::Result::ok();
}

/** A session name is a folder name that must come back exactly as typed from the folder, the order file
    and the parking note; a hidden name would never be listed. */
[[nodiscard]] juce::Result checkSessionName(const juce::String& name)
{
    if (auto r = FileNaming::checkName(name); r.failed())
        return r;
    if (name.startsWithChar('.'))
        return juce::Result::fail("A session name cannot begin with \".\".");
    return juce::Result::ok();
}

/** True when both name the same folder on the disk (a rename that changes only the case, where the disk
    ignores case). */
bool sameEntry(const juce::File& a, const juce::File& b)
{
    struct stat infoA
    {
    };
    struct stat infoB
    {
    };
    return ::stat(a.getFullPathName().toRawUTF8(), &infoA) == 0 &&
           ::stat(b.getFullPathName().toRawUTF8(), &infoB) == 0 && infoA.st_dev == infoB.st_dev &&
           infoA.st_ino == infoB.st_ino;
}

/** A path read back from the note: only an absolute one, taken exactly (never "~"-expanded). */
juce::File notedFolder(const juce::String& path)
{
    return path.startsWithChar('/') ? juce::File(path) : juce::File();
}

} // namespace

SessionManager::Folders SessionManager::standardFolders()
{
    const auto data = FileNaming::appSupportPath();
    const juce::File bundle(platform::StoragePaths::bundleFolder());
    return { data.getChildFile("Sessions"), bundle.getChildFile("Demos"), bundle.getChildFile("Templates"),
             data.getChildFile("Loops"), bundle };
}

SessionManager& SessionManager::sharedSessionManager()
{
    static std::mutex creation;
    static std::unique_ptr<SessionManager> instance;
    const std::lock_guard<std::mutex> lock(creation);
    if (instance == nullptr)
        instance = std::make_unique<SessionManager>(standardFolders(), platform::UserDefaults::standard());
    return *instance;
}

SessionManager::SessionManager(Folders f, platform::UserDefaults& d) : folders(std::move(f)), defaults(d)
{
    mMySessionsList.reserve(10);
    mFactorySessionsList.reserve(10);
    removeLeftovers();
    recoverParkedLoops();
    refresh();
}

SessionManager::~SessionManager()
{
    // Only a save that failed is tried again: a store that changed nothing leaves the file as it is.
    // At shutdown nobody is left to tell: the log keeps why the order was lost.
    if (orderNeedsSaving && folders.sessions.isDirectory())
        if (auto saved = saveOrder(); saved.failed())
            std::cerr << "Sessions: the order of the songs could not be kept at shutdown: "
                      << saved.getErrorMessage() << std::endl;
}

void SessionManager::saveOrderOrRemember()
{
    // The order is only the sorting of the list: a session missing from it is still listed, last.
    orderNeedsSaving = saveOrder().failed();
}

bool SessionManager::fail(const juce::String& why)
{
    lastError = why;
    return false;
}

SessionPtr SessionManager::failedSession(const juce::String& why)
{
    lastError = why;
    return nullptr;
}

//==================================================================================================
// Lists

SessionInfo SessionManager::getInfoForSessionAtPath(const juce::String& path) const
{
    const juce::File folder(path);
    SessionInfo info;
    info.name = folder.getFileName();
    info.path = path;
    if (folder.exists())
    {
        const auto modified = folder.getLastModificationTime();
        info.modifiedDateValue = modified;
        info.modifiedDate = modified.formatted("%m/%d/%Y %H:%M %p");
        info.creationDate = folder.getCreationTime().formatted("%m/%d/%Y %H:%M:%S:");
    }
    info.screenshotPath = path + "/screenshot.png";
    const auto demos = folders.demos.getFullPathName();
    const auto templates = folders.templates.getFullPathName();
    info.isDemo = path.contains(demos);
    info.isFactory = info.isDemo || path.contains(templates);
    return info;
}

SessionPtr SessionManager::sessionForFolder(const juce::File& folder) const
{
    return std::make_shared<OVSession>(getInfoForSessionAtPath(folder.getFullPathName()));
}

std::vector<SessionPtr> SessionManager::listSessionFolders(const juce::File& folder) const
{
    std::vector<SessionPtr> sessions;
    for (const auto& child : subfoldersOf(folder))
        sessions.push_back(sessionForFolder(child));
    return sessions;
}

void SessionManager::refresh()
{
    mMySessionsList.clear();
    mFactorySessionsList.clear();

    auto scratch = listSessionFolders(folders.sessions);
    const auto order = loadOrder();
    if (order.has_value() && !order->isEmpty())
    {
        for (const auto& name : *order)
        {
            auto found = std::find_if(scratch.begin(), scratch.end(),
                                      [&](const SessionPtr& s) { return s->name() == name; });
            if (found == scratch.end())
                continue;
            mMySessionsList.push_back(*found);
            scratch.erase(found);
        }
        // Sessions the order does not know yet go last; names of vanished folders stay in the file until
        // the next save.
        for (auto& session : scratch)
            mMySessionsList.push_back(session);
        if (!scratch.empty())
            saveOrderOrRemember();
    }
    else
    {
        mMySessionsList = scratch;
        if (folders.sessions.isDirectory())
            saveOrderOrRemember();
    }

    for (const auto* factoryFolder : { &folders.demos, &folders.templates })
        for (auto& session : listSessionFolders(*factoryFolder))
            mFactorySessionsList.push_back(session);
}

std::optional<juce::StringArray> SessionManager::loadOrder() const
{
    const auto file = folders.sessions.getChildFile(orderFileName);
    if (!file.existsAsFile())
        return std::nullopt;
    if (file.getSize() == 0)
        return juce::StringArray();
    juce::String text;
    platform::XmlLimits limits;
    limits.maxBytes = platform::PropertyList::maxBytes;
    if (platform::SafeXml::readText(file, text, limits).failed())
        return std::nullopt;
    // One damaged entry costs only itself: the others keep their places.
    juce::var value;
    juce::StringArray dropped;
    if (platform::PropertyList::parseKeepingWhatIsReadable(text, value, dropped).failed() || !value.isArray())
        return std::nullopt;
    juce::StringArray names;
    for (const auto& item : *value.getArray())
        if (item.isString())
            names.add(item.toString());
    return names;
}

juce::Result SessionManager::saveOrder()
{
    juce::Array<juce::var> names;
    for (const auto& session : mMySessionsList)
        names.add(session->name());
    juce::String text;
    if (auto r = platform::PropertyList::toXmlText(juce::var(names), text); r.failed())
        return r;
    return platform::writeFileAtomically(folders.sessions.getChildFile(orderFileName), text);
}

juce::StringArray SessionManager::sessionNamesFromSessionList(const std::vector<SessionPtr>& list)
{
    juce::StringArray names;
    for (const auto& session : list)
        names.add(session->name());
    return names;
}

juce::StringArray SessionManager::allDeviceClassesInSession(const juce::var& sessionDictionary)
{
    juce::StringArray classes;
    if (const auto* machines = sessionDictionary["machines"].getArray())
        for (const auto& machine : *machines)
            if (const auto type = machine["machineType"]; type.isString())
                classes.addIfNotAlreadyThere(type.toString());
    return classes;
}

bool SessionManager::isNameUnique(const juce::String& name) const
{
    return FileNaming::isUniqueName(name, sessionNamesFromSessionList(mMySessionsList));
}

juce::String SessionManager::getUniqueName(const juce::String& name) const
{
    const auto names = sessionNamesFromSessionList(mMySessionsList);
    return FileNaming::isUniqueName(name, names) ? name : FileNaming::getUniqueName(name, names);
}

int SessionManager::indexForSession(const OVSession& session) const
{
    const auto& list = session.isFactory() ? mFactorySessionsList : mMySessionsList;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &session)
            return static_cast<int>(i);
    return -1;
}

void SessionManager::rememberLastSelected(const juce::String& name)
{
    defaults.tellIfRefused(defaults.setString(kLastSelectedSessionName, name), lastSelectedSessionWhat);
}

void SessionManager::setCurrentSession(SessionPtr session)
{
    mCurrentSession = std::move(session);
    if (mCurrentSession != nullptr)
        rememberLastSelected(mCurrentSession->name());
}

SessionPtr SessionManager::lastSelectedSession() const
{
    const auto name = defaults.stringForKey(kLastSelectedSessionName);
    for (const auto& session : mMySessionsList)
        if (session->name() == name)
            return session;
    return nullptr;
}

//==================================================================================================
// Folder operations

juce::File SessionManager::newHiddenEntry(const juce::String& prefix) const
{
    return folders.sessions.getNonexistentChildFile(prefix, "", false);
}

SessionPtr SessionManager::publishSession(const juce::File& staging, const juce::File& target,
                                          const juce::String& name)
{
    // One rename makes the complete copy a session; until then it is hidden and removed at the next start.
    if (auto r = platform::FileOps::move(staging, target); r.failed())
    {
        // Hidden, a staging folder that stays is removed at the next start.
        (void)platform::FileOps::deleteFolder(staging);
        return failedSession("The session \"" + name +
                             "\" could not be put in place: " + r.getErrorMessage());
    }
    return sessionForFolder(target);
}

SessionPtr SessionManager::createSessionWithName(const juce::String& name, bool screenShot)
{
    if (auto check = checkSessionName(name); check.failed())
        return failedSession(check.getErrorMessage());
    juce::File staging;
    if (auto r = makeStagingFolder(staging, screenShot); r.failed())
        return failedSession(r.getErrorMessage());
    return publishStagedSession(staging, name);
}

SessionPtr SessionManager::saveNewSession(const juce::String& name, bool screenShot)
{
    if (mDelegate == nullptr)
        return failedSession("Nothing here can write the song of \"" + name + "\".");
    if (auto check = checkSessionName(name); check.failed())
        return failedSession(check.getErrorMessage());
    juce::File staging;
    if (auto r = makeStagingFolder(staging, screenShot); r.failed())
        return failedSession(r.getErrorMessage());
    // Filled while hidden: a kill or a failing disk leaves no empty song listed, only a leftover the next
    // start removes.
    if (auto written = songWriter()(staging, name); written.failed())
    {
        (void)platform::FileOps::deleteFolder(staging);
        return failedSession(written.getErrorMessage());
    }
    return publishStagedSession(staging, name);
}

juce::Result SessionManager::makeStagingFolder(juce::File& staging, bool screenShot)
{
    if (auto r = platform::FileOps::createFolder(folders.sessions); r.failed())
        return juce::Result::fail("The Sessions folder could not be made: " + r.getErrorMessage());
    const auto made = newHiddenEntry(stagingPrefix);
    if (auto r = platform::FileOps::createFolder(made); r.failed())
        return juce::Result::fail("The session folder could not be made: " + r.getErrorMessage());
    const juce::String picture = screenShot ? "screenshot" : "autosave";
    for (const auto& [resource, target] :
         { std::pair{ picture + ".png", juce::String("screenshot.png") },
           std::pair{ picture + "@2x.png", juce::String("screenshot@2x.png") } })
    {
        const auto source = folders.resources.getChildFile(resource);
        if (!source.existsAsFile())
            continue;
        if (auto r = platform::FileOps::copyFile(source, made.getChildFile(target)); r.failed())
        {
            // Hidden, a staging folder that stays is removed at the next start.
            (void)platform::FileOps::deleteFolder(made);
            return juce::Result::fail("The session could not be made: " + r.getErrorMessage());
        }
    }
    staging = made;
    return juce::Result::ok();
}

SessionPtr SessionManager::publishStagedSession(const juce::File& staging, const juce::String& name)
{
    auto refuse = [&](const juce::String& why)
    {
        // Hidden, a staging folder that stays is removed at the next start.
        (void)platform::FileOps::deleteFolder(staging);
        return failedSession(why);
    };
    if (auto check = checkSessionName(name); check.failed())
        return refuse(check.getErrorMessage());
    const auto unique = getUniqueName(name);
    if (auto check = checkSessionName(unique); check.failed())
        return refuse(check.getErrorMessage());
    const auto folder = FileNaming::childFile(folders.sessions, unique);
    if (folder.exists())
        return refuse("A file named \"" + unique + "\" is in the way in " +
                      folders.sessions.getFullPathName() + ".");
    if (auto r = settleParkingNote(); r.failed())
        return refuse("The note of the recorded loops could not be written: " + r.getErrorMessage());

    auto session = publishSession(staging, folder, unique);
    if (session == nullptr)
        return nullptr;
    mMySessionsList.insert(mMySessionsList.begin(), session);
    saveOrderOrRemember();
    rememberLastSelected(session->name());
    return session;
}

SessionPtr SessionManager::copySession(const OVSession& source, const juce::String& name,
                                       const StagingFill& fill)
{
    const auto unique = getUniqueName(name);
    if (auto check = checkSessionName(unique); check.failed())
        return failedSession(check.getErrorMessage());
    const auto target = FileNaming::childFile(folders.sessions, unique);
    if (target.exists())
        return failedSession("A file named \"" + unique + "\" is in the way in " +
                             folders.sessions.getFullPathName() + ".");
    if (auto r = settleParkingNote(); r.failed())
        return failedSession("The note of the recorded loops could not be written: " + r.getErrorMessage());
    if (auto r = platform::FileOps::createFolder(folders.sessions); r.failed())
        return failedSession("The Sessions folder could not be made: " + r.getErrorMessage());

    const auto staging = newHiddenEntry(stagingPrefix);
    auto copied = platform::FileOps::copyFolder(source.folder(), staging);
    // The open session's loops are parked: they are part of it, and only its own go into the copy.
    if (copied.wasOk() && parkingOwner() == source.folder())
        copied = copyLoops(folders.parking, staging);
    if (copied.failed())
    {
        // Hidden, a staging folder that stays is removed at the next start.
        (void)platform::FileOps::deleteFolder(staging);
        return failedSession("The session \"" + source.name() +
                             "\" could not be copied: " + copied.getErrorMessage());
    }
    if (fill)
        if (auto filled = fill(staging, unique); filled.failed())
        {
            // Hidden, a staging folder that stays is removed at the next start.
            (void)platform::FileOps::deleteFolder(staging);
            return failedSession(filled.getErrorMessage());
        }
    return publishSession(staging, target, unique);
}

SessionPtr SessionManager::createSessionFromFactorySession(const OVSession& factorySession)
{
    return copyFactorySession(factorySession, factorySession.name());
}

SessionPtr SessionManager::copyFactorySession(const OVSession& factorySession, const juce::String& name,
                                              const StagingFill& fill)
{
    auto session = copySession(factorySession, name, fill);
    if (session == nullptr)
        return nullptr;
    mMySessionsList.insert(mMySessionsList.begin(), session);
    saveOrderOrRemember();
    if (eventSink)
    {
        juce::StringPairArray parameters;
        parameters.set("name", factorySession.name());
        eventSink("Create from Factory", parameters);
    }
    return session;
}

SessionPtr SessionManager::createSessionFromTemplate(const OVSession& source)
{
    // Copied straight under its new name: a copy named after the template is never listed, even for a
    // moment.
    return copyFactorySession(source, source.name() == defaultTemplateName ? juce::String(untitledName)
                                                                           : source.name());
}

SessionPtr SessionManager::startingTemplate() const
{
    SessionPtr firstTemplate;
    for (const auto& session : mFactorySessionsList)
    {
        if (session->isDemo())
            continue;
        if (session->name() == defaultTemplateName)
            return session;
        if (firstTemplate == nullptr)
            firstTemplate = session;
    }
    return firstTemplate;
}

SessionPtr SessionManager::duplicateSession(const OVSession& session)
{
    if (session.isFactory())
        return createSessionFromFactorySession(session);

    auto copy = copySession(session, session.name());
    if (copy == nullptr)
        return nullptr;
    auto source = std::find_if(mMySessionsList.begin(), mMySessionsList.end(),
                               [&](const SessionPtr& s) { return s.get() == &session; });
    mMySessionsList.insert(source == mMySessionsList.end() ? source : source + 1, copy);
    saveOrderOrRemember();
    return copy;
}

bool SessionManager::deleteSession(const OVSession& session)
{
    const auto folder = session.folder();
    if (session.isFactory() || folder.getParentDirectory() != folders.sessions)
        return fail("\"" + session.name() + "\" is a factory session and cannot be deleted.");

    // Loops parked for it go with it, so that no later session of the same name receives them.
    if (parkingOwner() == folder)
        if (auto r = returnParkedLoopsTo(folder); r.failed())
            return fail("The session \"" + session.name() +
                        "\" could not be deleted: " + r.getErrorMessage());

    // Hidden first, in one rename: a crash while its files go never leaves half a session listed.
    const auto aside = newHiddenEntry(deletingPrefix);
    if (auto r = platform::FileOps::move(folder, aside); r.failed())
        return fail("The session \"" + session.name() + "\" could not be deleted: " + r.getErrorMessage());
    (void)platform::FileOps::deleteFolder(aside); // what stays is removed at the next start

    mMySessionsList.erase(std::remove_if(mMySessionsList.begin(), mMySessionsList.end(),
                                         [&](const SessionPtr& s) { return s.get() == &session; }),
                          mMySessionsList.end());
    saveOrderOrRemember();
    return true;
}

bool SessionManager::setSessionName(const juce::String& newName, OVSession& session)
{
    if (auto check = checkSessionName(newName); check.failed())
        return fail(check.getErrorMessage());
    if (session.isFactory())
        return fail("\"" + session.name() + "\" is a factory session and cannot be renamed.");
    const auto oldName = session.name();
    if (newName == oldName)
        return true;

    juce::StringArray others;
    for (const auto& s : mMySessionsList)
        if (s.get() != &session)
            others.add(s->name());
    if (!FileNaming::isUniqueName(newName, others))
        return fail("A session named \"" + newName + "\" exists already.");

    const auto from = session.folder();
    const auto to = FileNaming::childFile(folders.sessions, newName);
    const bool onlyTheCase = newName.equalsIgnoreCase(oldName) && sameEntry(from, to);
    if (to.exists() && !onlyTheCase)
        return fail("A file named \"" + newName + "\" is in the way in " +
                    folders.sessions.getFullPathName() + ".");
    if (auto r = settleParkingNote(); r.failed())
        return fail("The note of the recorded loops could not be written: " + r.getErrorMessage());

    // The open session's loops are parked under a note naming its folder: the note names both folders
    // while the folder moves, so a crash at any point leaves them a way home.
    const bool open = parkingOwner() == from;
    if (open)
        if (auto r = writeParkingNote(from, to); r.failed())
            return fail("The session \"" + oldName + "\" could not be renamed: " + r.getErrorMessage());
    if (auto r = platform::FileOps::move(from, to); r.failed())
    {
        if (open)
            (void)writeParkingNote(from); // either way the note finds the folder where it is
        return fail("The session \"" + oldName + "\" could not be renamed: " + r.getErrorMessage());
    }
    if (open)
        if (auto r = writeParkingNote(to); r.failed())
        {
            // A note left naming both could later find a new session of the old name: undo the move. When
            // the folder cannot go back, it is renamed, and the note still finds it under the new name.
            if (platform::FileOps::move(to, from).wasOk())
            {
                // The note still names both folders, and one of them is where the folder is.
                (void)writeParkingNote(from);
                return fail("The session \"" + oldName + "\" could not be renamed: " + r.getErrorMessage());
            }
        }

    session.setDict(getInfoForSessionAtPath(to.getFullPathName()));
    saveOrderOrRemember();
    if (defaults.stringForKey(kLastSelectedSessionName) == oldName)
        rememberLastSelected(newName);
    return true;
}

SessionPtr SessionManager::saveSession(SessionPtr session)
{
    if (session == nullptr)
        return failedSession("No song is open to be saved.");
    if (mDelegate == nullptr)
        return failedSession("Nothing here can write the song of \"" + session->name() + "\".");
    const auto notSaved = [this, name = session->name()](const juce::String& why)
    { return failedSession("The song \"" + name + "\" could not be saved: " + why); };

    if (session->isFactory())
    {
        auto copy = copyFactorySession(*session, session->name(), songWriter());
        return copy != nullptr ? copy : notSaved(lastError);
    }
    if (auto written = mDelegate->saveSession(*session); written.failed())
        return notSaved(written.getErrorMessage());
    session->setDict(getInfoForSessionAtPath(session->path()));
    return session;
}

SessionManager::StagingFill SessionManager::songWriter()
{
    // The song goes into the hidden copy, so the new session is listed only once it holds the song.
    return [this](const juce::File& staging, const juce::String& name)
    {
        SessionInfo info;
        info.name = name;
        info.path = staging.getFullPathName();
        OVSession staged(info);
        return mDelegate->saveSession(staged);
    };
}

SessionPtr SessionManager::saveSessionAsCopy(const OVSession& session)
{
    if (mDelegate == nullptr)
        return failedSession("Nothing here can write the song of \"" + session.name() + "\".");
    const auto notSaved = [this, name = session.name()](const juce::String& why)
    { return failedSession("A copy of the song \"" + name + "\" could not be saved: " + why); };
    if (session.isFactory())
    {
        auto copy = copyFactorySession(session, session.name(), songWriter());
        return copy != nullptr ? copy : notSaved(lastError);
    }
    auto copy = copySession(session, session.name(), songWriter());
    if (copy == nullptr)
        return notSaved(lastError);
    auto source = std::find_if(mMySessionsList.begin(), mMySessionsList.end(),
                               [&](const SessionPtr& s) { return s.get() == &session; });
    mMySessionsList.insert(source == mMySessionsList.end() ? source : source + 1, copy);
    saveOrderOrRemember();
    return copy;
}

juce::Result SessionManager::checkCanSave()
{
    const auto cannot = [this](const juce::Result& why)
    {
        return juce::Result::fail("Nothing can be saved: the folder of the songs, " +
                                  folders.sessions.getFullPathName() +
                                  ", cannot be written: " + why.getErrorMessage() + ".");
    };
    if (auto r = platform::FileOps::createFolder(folders.sessions); r.failed())
        return cannot(r);
    // A hidden entry of the kind a crash may leave, so a probe cut short is cleared at the next start.
    const auto probe = newHiddenEntry(stagingPrefix);
    if (auto r = platform::FileOps::createFolder(probe); r.failed())
        return cannot(r);
    if (auto r = platform::FileOps::deleteFolder(probe); r.failed())
        return cannot(r);
    return juce::Result::ok();
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): holds the session while the delegate swaps sessions
bool SessionManager::loadSession(SessionPtr session)
{
    if (session == nullptr)
        return true;
    rememberLastSelected(session->name());
    const auto parked = parkLoopsOf(session->folder());
    if (mDelegate != nullptr)
        mDelegate->loadSession(*session);
    return parked.wasOk() || fail(parked.getErrorMessage());
}

bool SessionManager::closeCurrentSession()
{
    if (mCurrentSession == nullptr)
        return true;
    // The note says whose the loops are; without one they were recorded for the open session.
    const auto owner = parkingOwner();
    const auto home = owner != juce::File() ? owner : mCurrentSession->folder();
    if (!home.isDirectory())
        return loopsIn(folders.parking).isEmpty() ||
               fail("The recorded loops stay in " + folders.parking.getFullPathName() + ": their session \"" +
                    home.getFileName() + "\" is gone.");
    if (auto r = returnParkedLoopsTo(home); r.failed())
        return fail(r.getErrorMessage());
    return true;
}

juce::File SessionManager::zipSessionWithProgressView(platform::ui::View* progressView)
{
    return mDelegate != nullptr ? mDelegate->zipSessionWithProgressView(progressView) : juce::File();
}

juce::File SessionManager::unzipSessionWithPath(const juce::String& archivePath)
{
    return mDelegate != nullptr ? mDelegate->unzipSessionWithPath(archivePath) : juce::File();
}

//==================================================================================================
// Loop parking

std::optional<SessionManager::ParkingNote> SessionManager::readParkingNote() const
{
    const auto note = folders.parking.getChildFile(parkingOwnerFileName);
    // Taken exactly as written: a name may end in a blank. One that cannot be read (no regular file, too
    // long, not text) names no owner, as a garbled one does.
    juce::String text;
    if (platform::RegularFile::readText(note, text, longestParkingNote).failed())
        return std::nullopt;
    ParkingNote parked;
    juce::var value;
    if (text.startsWithChar('<') && platform::PropertyList::parse(text, value).wasOk())
    {
        parked.owner = notedFolder(value[noteOwnerKey].toString());
        parked.renamingTo = notedFolder(value[noteRenamingToKey].toString());
    }
    else
    {
        parked.owner = notedFolder(text); // a note of earlier versions: the path alone
    }
    return parked;
}

juce::Result SessionManager::writeParkingNote(const juce::File& owner, const juce::File& renamingTo)
{
    auto* note = new juce::DynamicObject();
    juce::var value(note);
    note->setProperty(noteOwnerKey, owner.getFullPathName());
    if (renamingTo != juce::File())
        note->setProperty(noteRenamingToKey, renamingTo.getFullPathName());
    juce::String text;
    if (auto r = platform::PropertyList::toXmlText(value, text); r.failed())
        return r;
    return platform::FileOps::writeAtomically(folders.parking.getChildFile(parkingOwnerFileName), text);
}

juce::File SessionManager::parkingOwner() const
{
    const auto note = readParkingNote();
    if (!note.has_value())
        return {};
    // Mid-rename the folder is under one name or the other, never both.
    if (note->renamingTo != juce::File() && !note->owner.isDirectory() && note->renamingTo.isDirectory())
        return note->renamingTo;
    return note->owner;
}

juce::Result SessionManager::settleParkingNote()
{
    const auto note = readParkingNote();
    if (!note.has_value() || note->renamingTo == juce::File())
        return juce::Result::ok();
    return writeParkingNote(parkingOwner());
}

juce::Result SessionManager::parkLoopsOf(const juce::File& sessionFolder)
{
    if (auto r = platform::FileOps::createFolder(folders.parking); r.failed())
        return juce::Result::fail("The folder for recorded loops could not be made: " + r.getErrorMessage());

    // Loops still parked for another session go home first, so two sessions' loops never mix.
    const auto owner = parkingOwner();
    if (!loopsIn(folders.parking).isEmpty() && owner != sessionFolder)
    {
        if (owner.isDirectory())
        {
            if (auto r = moveLoops(folders.parking, owner); r.failed())
                return r;
        }
        else
        {
            // Their session is gone: keep them aside rather than let them be replaced.
            const auto aside = folders.parking.getNonexistentChildFile(
                "Unclaimed " + juce::Time::getCurrentTime().formatted("%Y-%m-%d %H-%M-%S"), "", false);
            if (auto r = platform::FileOps::createFolder(aside); r.failed())
                return r;
            if (auto r = moveLoops(folders.parking, aside); r.failed())
                return r;
        }
    }

    if (auto r = writeParkingNote(sessionFolder); r.failed())
        return r;
    return moveLoops(sessionFolder, folders.parking);
}

juce::Result SessionManager::returnParkedLoopsTo(const juce::File& sessionFolder)
{
    if (auto r = moveLoops(folders.parking, sessionFolder); r.failed())
        return r;
    return platform::FileOps::deleteFile(folders.parking.getChildFile(parkingOwnerFileName));
}

void SessionManager::removeLeftovers()
{
    // Hidden leftovers of a crash: a session not yet in place, one on its way out, and the temporary
    // files of the order and the note (they never replaced anything).
    const std::pair<const juce::File*, juce::StringArray> leftovers[] = {
        { &folders.sessions, { stagingPrefix, deletingPrefix, juce::String(".") + orderFileName + ".tmp" } },
        { &folders.parking, { juce::String(".") + parkingOwnerFileName + ".tmp" } },
    };
    for (const auto& [folder, prefixes] : leftovers)
        for (const auto& entry : folder->findChildFiles(juce::File::findFilesAndDirectories, false, ".*",
                                                        juce::File::FollowSymlinks::no))
            for (const auto& prefix : prefixes)
                if (entry.getFileName().startsWith(prefix))
                {
                    // Best effort: what stays is tried again at the next start.
                    (void)platform::FileOps::deleteFolder(entry);
                    break;
                }
}

void SessionManager::recoverParkedLoops()
{
    // Nothing is open yet: whatever is parked goes back to the session it was parked for.
    if (!readParkingNote().has_value())
        return;
    const auto owner = parkingOwner();
    if (!loopsIn(folders.parking).isEmpty())
    {
        if (!owner.isDirectory())
            return; // kept, with the note, until a session is opened: then they go aside
        if (moveLoops(folders.parking, owner).failed())
            return;
    }
    // A note that stays finds no loops to take home at the next start.
    (void)platform::FileOps::deleteFile(folders.parking.getChildFile(parkingOwnerFileName));
}

} // namespace orvane
