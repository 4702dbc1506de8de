#pragma once

#include "sessions/SessionArchive.h"
#include "sessions/SessionManager.h"

#include <atomic>
#include <functional>
#include <thread>

namespace platform
{
class MainThreadQueue;
}

namespace orvane
{

/** Packs a session on a worker: the plan (every file the panels and the folder name) is taken on the main
    thread when the build starts, the worker only zips, and its progress is an atomic the main thread's
    timer reads. The result comes back on the main thread. Destroying the builder cancels and joins. */
class ArchiveBuilder
{
public:
    using Done = std::function<void(juce::Result result, const juce::File& archive)>;

    explicit ArchiveBuilder(platform::MainThreadQueue& queue);
    ~ArchiveBuilder();

    /** Main thread. Fails (and starts nothing) when a build runs or the folder cannot be listed. */
    [[nodiscard]] juce::Result start(const SessionArchive::Sources& sources, const juce::File& archive,
                                     Done done);

    float progress() const { return progressValue.load(); }
    bool isBuilding() const { return worker.joinable() && !finished.load(); }
    /** Blocks until the worker has ended (tests and tools). */
    void waitUntilBuilt();

private:
    platform::MainThreadQueue& mainThread;
    std::atomic<float> progressValue{ 0.0f };
    std::atomic<bool> cancelled{ false };
    std::atomic<bool> finished{ false };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE(ArchiveBuilder)
};

/** An archive unpacked as a new user session named after the file ("Song.ov" -> "Song", or the next free
    copy name). A refused or failing archive removes the half-made session: nothing is left behind. The
    collaborators of a download are written into it when given. */
class SessionUnpacker
{
public:
    [[nodiscard]] static SessionPtr unpackNewSession(SessionManager& store, const juce::File& archive,
                                                     juce::String& error,
                                                     const SessionArchive::Limits& limits = {},
                                                     const juce::StringArray& collaborators = {});

    SessionUnpacker() = delete;
};

} // namespace orvane
