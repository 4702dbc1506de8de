#include "sessions/SessionManager.h"

#include "platform/PropertyList.h"
#include "platform/SafeXml.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "sessions/FileNaming.h"
#include "sessions/SessionNames.h"

#include <algorithm>
#include <iostream>
#include <mutex>

namespace orvane
{

namespace
{

constexpr const char* loopPattern = "loop*.wav";

/** Folders directly inside a folder, by name, so that the listing does not depend on the file system. */
juce::Array<juce::File> subfoldersOf(const juce::File& folder)
{
    auto found = folder.findChildFiles(juce::File::findDirectories, false, "*");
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

/** Moves every loop file of one folder into another, replacing files of the same name. */
juce::Result moveLoops(const juce::File& from, const juce::File& to)
{
    for (const auto& loop : loopsIn(from))
        if (!loop.moveFileTo(to.getChildFile(loop.getFileName())))
            return juce::Result::fail("The recorded loop \"" + loop.getFileName() +
                                      "\" could not be moved to " + to.getFullPathName() + ".");
    return juce::Result::ok();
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
    recoverParkedLoops();
    refresh();
}

SessionManager::~SessionManager()
{
    if (folders.sessions.isDirectory())
        (void)saveOrder();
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
        {
            mMySessionsList.push_back(session);
            (void)saveOrder();
        }
    }
    else
    {
        mMySessionsList = scratch;
        if (folders.sessions.isDirectory())
            (void)saveOrder();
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
    juce::String text;
    platform::XmlLimits limits;
    limits.maxBytes = platform::PropertyList::maxBytes;
    if (platform::SafeXml::readText(file, text, limits).failed())
        return std::nullopt;
    juce::var value;
    if (platform::PropertyList::parse(text, value).failed() || !value.isArray())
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
    (void)defaults.setString(kLastSelectedSessionName, name);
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

SessionPtr SessionManager::createSessionWithName(const juce::String& name, bool screenShot)
{
    if (auto check = FileNaming::checkName(name); check.failed())
        return failedSession(check.getErrorMessage());

    const auto unique = getUniqueName(name);
    if (auto check = FileNaming::checkName(unique); check.failed())
        return failedSession(check.getErrorMessage());
    const auto folder = folders.sessions.getChildFile(unique);
    if (folder.exists())
        return failedSession("A file named \"" + unique + "\" is in the way in " +
                             folders.sessions.getFullPathName() + ".");
    if (auto r = folder.createDirectory(); r.failed())
        return failedSession("The session folder could not be made: " + r.getErrorMessage());

    const juce::String picture = screenShot ? "screenshot" : "autosave";
    for (const auto& [resource, target] :
         { std::pair{ picture + ".png", juce::String("screenshot.png") },
           std::pair{ picture + "@2x.png", juce::String("screenshot@2x.png") } })
    {
        const auto source = folders.resources.getChildFile(resource);
        if (source.existsAsFile())
            (void)source.copyFileTo(folder.getChildFile(target));
    }

    auto session = sessionForFolder(folder);
    mMySessionsList.insert(mMySessionsList.begin(), session);
    (void)saveOrder();
    rememberLastSelected(session->name());
    return session;
}

SessionPtr SessionManager::copyFactorySession(const OVSession& factorySession)
{
    const auto unique = getUniqueName(factorySession.name());
    const auto target = folders.sessions.getChildFile(unique);
    if (target.exists())
        return failedSession("A file named \"" + unique + "\" is in the way in " +
                             folders.sessions.getFullPathName() + ".");
    if (auto r = folders.sessions.createDirectory(); r.failed())
        return failedSession("The Sessions folder could not be made: " + r.getErrorMessage());
    if (!factorySession.folder().copyDirectoryTo(target))
    {
        // Only the new, partial copy goes; the factory session is read-only anyway.
        (void)target.deleteRecursively();
        return failedSession("The session \"" + factorySession.name() + "\" could not be copied.");
    }

    for (const auto& loop : loopsIn(folders.parking))
    {
        std::cerr << loop.getFullPathName() << " to " << target.getFullPathName() << "\n";
        (void)loop.copyFileTo(target.getChildFile(loop.getFileName()));
    }

    auto session = sessionForFolder(target);
    mMySessionsList.insert(mMySessionsList.begin(), session);
    (void)saveOrder();
    if (eventSink)
    {
        juce::StringPairArray parameters;
        parameters.set("name", factorySession.name());
        eventSink("Create from Factory", parameters);
    }
    return session;
}

SessionPtr SessionManager::createSessionFromFactorySession(const OVSession& factorySession)
{
    return copyFactorySession(factorySession);
}

SessionPtr SessionManager::duplicateSession(const OVSession& session)
{
    if (session.isFactory())
        return copyFactorySession(session);

    const auto unique = getUniqueName(session.name());
    if (auto check = FileNaming::checkName(unique); check.failed())
        return failedSession(check.getErrorMessage());
    const auto target = folders.sessions.getChildFile(unique);
    if (target.exists())
        return failedSession("A file named \"" + unique + "\" is in the way in " +
                             folders.sessions.getFullPathName() + ".");
    if (!session.folder().copyDirectoryTo(target))
    {
        (void)target.deleteRecursively();
        return failedSession("The session \"" + session.name() + "\" could not be copied.");
    }

    auto copy = sessionForFolder(target);
    auto source = std::find_if(mMySessionsList.begin(), mMySessionsList.end(),
                               [&](const SessionPtr& s) { return s.get() == &session; });
    mMySessionsList.insert(source == mMySessionsList.end() ? source : source + 1, copy);
    (void)saveOrder();
    return copy;
}

bool SessionManager::deleteSession(const OVSession& session)
{
    const auto folder = session.folder();
    if (session.isFactory() || !folder.isAChildOf(folders.sessions))
        return fail("\"" + session.name() + "\" is a factory session and cannot be deleted.");
    if (!folder.deleteRecursively())
        return fail("The session \"" + session.name() + "\" could not be deleted.");

    mMySessionsList.erase(std::remove_if(mMySessionsList.begin(), mMySessionsList.end(),
                                         [&](const SessionPtr& s) { return s.get() == &session; }),
                          mMySessionsList.end());
    (void)saveOrder();
    return true;
}

bool SessionManager::setSessionName(const juce::String& newName, OVSession& session)
{
    if (auto check = FileNaming::checkName(newName); check.failed())
        return fail(check.getErrorMessage());
    if (!isNameUnique(newName))
        return fail("A session named \"" + newName + "\" exists already.");
    if (session.isFactory())
        return fail("\"" + session.name() + "\" is a factory session and cannot be renamed.");

    const auto oldName = session.name();
    const auto target = folders.sessions.getChildFile(newName);
    if (target.exists() || !session.folder().moveFileTo(target))
        return fail("The session \"" + oldName + "\" could not be renamed.");

    session.setDict(getInfoForSessionAtPath(target.getFullPathName()));
    (void)saveOrder();
    if (defaults.stringForKey(kLastSelectedSessionName) == oldName)
        rememberLastSelected(newName);
    if (parkingOwner() == juce::File(folders.sessions.getChildFile(oldName)))
        (void)platform::writeFileAtomically(folders.parking.getChildFile(parkingOwnerFileName),
                                            target.getFullPathName());
    return true;
}

SessionPtr SessionManager::saveSession(SessionPtr session)
{
    if (session == nullptr)
        return nullptr;
    if (session->isFactory())
    {
        session = copyFactorySession(*session);
        if (session == nullptr)
            return nullptr;
    }
    if (mDelegate != nullptr)
        mDelegate->saveSession(*session);
    session->setDict(getInfoForSessionAtPath(session->path()));
    return session;
}

void SessionManager::loadSession(SessionPtr session)
{
    if (session == nullptr)
        return;
    rememberLastSelected(session->name());
    if (auto r = parkLoopsOf(session->folder()); r.failed())
        fail(r.getErrorMessage());
    if (mDelegate != nullptr)
        mDelegate->loadSession(*session);
}

void SessionManager::closeCurrentSession()
{
    if (mCurrentSession == nullptr)
        return;
    if (auto r = returnParkedLoopsTo(mCurrentSession->folder()); r.failed())
        fail(r.getErrorMessage());
}

void SessionManager::zipSessionWithProgressView(platform::ui::View* progressView)
{
    if (mDelegate != nullptr)
        mDelegate->zipSessionWithProgressView(progressView);
}

void SessionManager::unzipSessionWithPath(const juce::String& archivePath)
{
    if (mDelegate != nullptr)
        mDelegate->unzipSessionWithPath(archivePath);
}

//==================================================================================================
// Loop parking

juce::File SessionManager::parkingOwner() const
{
    const auto note = folders.parking.getChildFile(parkingOwnerFileName);
    if (!note.existsAsFile())
        return {};
    const auto path = note.loadFileAsString().trim();
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

juce::Result SessionManager::parkLoopsOf(const juce::File& sessionFolder)
{
    if (auto r = folders.parking.createDirectory(); r.failed())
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
            if (auto r = aside.createDirectory(); r.failed())
                return r;
            if (auto r = moveLoops(folders.parking, aside); r.failed())
                return r;
        }
    }

    if (auto r = platform::writeFileAtomically(folders.parking.getChildFile(parkingOwnerFileName),
                                               sessionFolder.getFullPathName());
        r.failed())
        return r;
    return moveLoops(sessionFolder, folders.parking);
}

juce::Result SessionManager::returnParkedLoopsTo(const juce::File& sessionFolder)
{
    if (auto r = folders.parking.createDirectory(); r.failed())
        return r;
    if (auto r = moveLoops(folders.parking, sessionFolder); r.failed())
        return r;
    (void)folders.parking.getChildFile(parkingOwnerFileName).deleteFile();
    return juce::Result::ok();
}

void SessionManager::recoverParkedLoops()
{
    const auto owner = parkingOwner();
    if (!owner.isDirectory() || loopsIn(folders.parking).isEmpty())
        return;
    if (moveLoops(folders.parking, owner).wasOk())
        (void)folders.parking.getChildFile(parkingOwnerFileName).deleteFile();
}

} // namespace orvane
