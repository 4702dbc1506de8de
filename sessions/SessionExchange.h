#pragma once

#include "sessions/SessionArchive.h"
#include "sessions/SessionManager.h"

#include <atomic>
#include <functional>
#include <memory>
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
    copy name). It is unpacked into a hidden staging folder of the store, so the song list never shows a
    half-made session, even after a crash; the main thread then lets the machines place their files
    (prepare), writes the collaborators of a download and publishes the folder as a session in one rename.
    A refused, failing or cancelled archive leaves nothing behind. What the archive held that a session
    cannot use is left out and said.

    As an object it unpacks on a worker, with progress and cancel, answering on the main thread; destroying
    it cancels without waiting: the worker, left alone, removes what it unpacked. unpackNewSession does it
    all on the calling (main) thread. */
class SessionUnpacker
{
public:
    /** The main thread's work on the unpacked folder before it becomes a session. */
    using Prepare = std::function<juce::Result(const juce::File& unpackedFolder)>;

    struct Outcome
    {
        SessionPtr session;
        juce::String error;
        /** Names in the archive that were not written, as the archive spells them. */
        juce::StringArray leftOut;
        bool cancelled = false;
    };
    using Done = std::function<void(const Outcome& outcome)>;

    explicit SessionUnpacker(platform::MainThreadQueue& queue);
    ~SessionUnpacker();

    /** Main thread. Makes the staging folder and starts the worker; fails (starting nothing) when an unpack
        runs or the folder cannot be made. The store and prepare must outlive the unpack. */
    [[nodiscard]] juce::Result start(SessionManager& store, const juce::File& archive, Done done,
                                     const juce::StringArray& collaborators = {}, Prepare prepare = {},
                                     const SessionArchive::Limits& limits = {});
    /** Stops the unpack; holds until its answer, which then says cancelled. Main thread. */
    void cancel();
    /** 0 to 1 of the bytes unpacked; any thread. */
    float progress() const;
    bool isUnpacking() const { return running; }
    /** Blocks until the worker has ended (tests and tools); its answer is then queued. */
    void waitUntilUnpacked();

    /** All of it on this thread. Null, with the reason, on failure; leftOut (when given) gets what was
        left out. */
    [[nodiscard]] static SessionPtr
    unpackNewSession(SessionManager& store, const juce::File& archive, juce::String& error,
                     const SessionArchive::Limits& limits = {}, const juce::StringArray& collaborators = {},
                     juce::StringArray* leftOut = nullptr, const Prepare& prepare = {});

    /** The line a player is told about what an archive left out. */
    static juce::String leftOutProblem(const juce::String& sessionName, const juce::StringArray& leftOut);

private:
    /** Main thread: the staged folder, unpacked with `result`, made a session or removed. */
    static Outcome finish(SessionManager& store, const juce::File& staging, const juce::File& archive,
                          juce::Result result, const juce::StringArray& collaborators,
                          const Prepare& prepare);

    /** What an unpack shares with its worker, which may outlive the unpacker. */
    struct Work;

    platform::MainThreadQueue& mainThread;
    bool running = false;
    std::shared_ptr<Work> work;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    JUCE_DECLARE_NON_COPYABLE(SessionUnpacker)
};

} // namespace orvane
