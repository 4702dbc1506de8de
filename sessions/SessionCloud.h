#pragma once

#include "sessions/CloudStore.h"
#include "sessions/SessionArchive.h"
#include "sessions/SessionManager.h"

#include <vector>

namespace orvane
{

/** The session exchange through the object store: whether a shared track's archive is there and opens in
    this version, the upload with its collaborators and version, and the download into a new session.
    Each call blocks its thread; the program makes them on a worker. */
class SessionCloud
{
public:
    struct Found
    {
        int trackId = 0;
        bool canOpen = false;
        juce::String fileName;
    };

    /** The store and this program's version ("1.10"). */
    SessionCloud(CloudStore& store, juce::String appVersion);

    /** "<id>.ov" and "<id>-<song>.ov". */
    static juce::String archiveName(int trackId);
    static juce::String archiveName(int trackId, const juce::String& songName);

    /** Looks for both names of the track's archive; one answer for each that is there. */
    std::vector<Found> check(int trackId, const juce::String& songName);

    /** Uploads the archive under its own name with the session's collaborators and the sharing user, and
        this version. */
    CloudStore::Response upload(const juce::File& archive, const juce::File& sessionFolder,
                                const juce::String& user);

    /** Downloads into the temporary folder under the local name and unpacks it as a new session with the
        collaborators the store keeps for it. Null, with the reason, on any failure; nothing is left. */
    SessionPtr download(const juce::String& objectName, const juce::String& localName,
                        const juce::File& temporaryFolder, SessionManager& sessions, juce::String& error);

private:
    CloudStore& store;
    juce::String version;
};

} // namespace orvane
