/*
 * Moves session archives to and from the object store under names built from a track id, alone or
 * with the song name. An upload sends the collaborators and the program version along with the
 * file; check reads the version back to judge each archive it finds, and download hands the stored
 * collaborators to the unpacker, which writes them into the new session.
 */
#include "sessions/SessionCloud.h"

#include "platform/FileOps.h"
#include "sessions/SessionExchange.h"

namespace orvane
{

SessionCloud::SessionCloud(CloudStore& storeToUse, juce::String appVersion)
    : store(storeToUse), version(std::move(appVersion))
{
}

juce::String SessionCloud::archiveName(int trackId)
{
    return juce::String(trackId) + "." + SessionArchive::fileExtension;
}

juce::String SessionCloud::archiveName(int trackId, const juce::String& songName)
{
    return juce::String(trackId) + "-" + songName + "." + SessionArchive::fileExtension;
}

std::vector<SessionCloud::Found> SessionCloud::check(int trackId, const juce::String& songName)
{
    std::vector<Found> found;
    for (const auto& name : { archiveName(trackId), archiveName(trackId, songName) })
    {
        const auto answer = store.head(name);
        // Any unsuccessful answer leaves the name out, whatever its reason, so the list holds from
        // none to two items.
        if (!answer.succeeded())
            continue;
        Found item;
        item.fileName = name;
        // "42-Song.ov" is cut to "42"; "42.ov" has no dash and stays whole, and getIntValue stops
        // at the dot, so both give 42.
        item.trackId = name.upToFirstOccurrenceOf("-", false, false).getIntValue();
        item.canOpen = VersionNumber::canOpen(answer.header(CloudStore::versionHeader), version);
        found.push_back(item);
    }
    return found;
}

CloudStore::Response SessionCloud::upload(const juce::File& archive, const juce::File& sessionFolder,
                                          const juce::String& user)
{
    return store.putFile(archive.getFileName(), archive,
                         { Collaborators::headerForUpload(sessionFolder, user), version });
}

SessionPtr SessionCloud::download(const juce::String& objectName, const juce::String& localName,
                                  const juce::File& temporaryFolder, SessionManager& sessions,
                                  juce::String& error)
{
    // The name becomes a path in the temporary folder, so it is checked before any request is
    // made.
    if (!SessionArchive::isBareName(localName))
    {
        error = "\"" + localName + "\" cannot be a file name";
        return nullptr;
    }
    const auto local = platform::FileOps::child(temporaryFolder, localName);
    // With the default limits the cap is 4316004352 bytes, a little over 4 GiB; the unpacking
    // below uses the same defaults.
    const auto answer = store.getToFile(objectName, local, SessionArchive::Limits{}.maxArchiveBytes());
    if (!answer.succeeded())
    {
        error = answer.error;
        return nullptr;
    }
    auto session = SessionUnpacker::unpackNewSession(
        sessions, local, error, {},
        Collaborators::fromHeader(answer.header(CloudStore::collaboratorsHeader)));
    // Best effort: the downloaded archive is a temporary file.
    (void)platform::FileOps::deleteFile(local);
    return session;
}

} // namespace orvane
