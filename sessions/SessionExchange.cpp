/*
 * Runs the packing and unpacking of session archives on worker threads and brings each answer back
 * through the main thread's queue. The builder makes its plan on the calling thread, then zips on
 * a thread it joins. The unpacker fills a staging folder on a detached thread, and its posted
 * answer either publishes that folder as a session or deletes it. Both guard their posted answers
 * with a shared alive flag; the unpacker also shares a Work object with its thread, so that either
 * may end first.
 */
#include "sessions/SessionExchange.h"

#include "platform/FileOps.h"
#include "platform/MainThreadQueue.h"

#include <condition_variable>
#include <mutex>

namespace orvane
{

ArchiveBuilder::ArchiveBuilder(platform::MainThreadQueue& queue) : mainThread(queue)
{
}

ArchiveBuilder::~ArchiveBuilder()
{
    *alive = false;
    // Set before the join, so that the wait lasts only until the writer notices the cancel. The
    // join is needed because the worker uses this object's members.
    cancelled = true;
    if (worker.joinable())
        worker.join();
}

juce::Result ArchiveBuilder::start(const SessionArchive::Sources& sources, const juce::File& archive,
                                   Done done)
{
    if (worker.joinable())
    {
        // A finished worker is collected here; one still running keeps its build.
        if (!finished.load())
            return juce::Result::fail("A session file is being built already");
        // A finished thread stays joinable until it is joined, and assigning a new one over it
        // would terminate the program.
        worker.join();
    }
    SessionArchive::Plan plan;
    // The plan is made before the thread starts, so a folder that cannot be listed is reported at
    // once and done is not called.
    if (auto made = SessionArchive::makePlan(sources, plan); made.failed())
        return made;
    progressValue = 0.0f;
    cancelled = false;
    finished = false;
    worker = std::thread(
        [this, plan = std::move(plan), archive, done = std::move(done), flag = alive]
        {
            const auto result = SessionArchive::write(plan, archive, progressValue, &cancelled);
            // Set before the answer is posted, so that a done callback can start the next build
            // without being told that one is still running.
            finished = true;
            mainThread.post(
                [flag, done, result, archive]
                {
                    // The flag is a shared copy, so it can be read even after the builder is gone;
                    // the answer is then dropped.
                    if (flag->load() && done)
                        done(result, archive);
                });
        });
    return juce::Result::ok();
}

// Waits for the archive only: done still comes later, when the main thread's queue runs it.
void ArchiveBuilder::waitUntilBuilt()
{
    if (worker.joinable())
        worker.join();
}

// State shared by the unpacker, its detached thread and the posted answer. Each holds a shared
// pointer, so it outlives whichever ends first. The mutex guards ended and answerTo; the two
// atomics are used without it.
struct SessionUnpacker::Work
{
    std::atomic<float> progress{ 0.0f };
    std::atomic<bool> cancelled{ false };
    std::mutex mutex;
    std::condition_variable endedSignal;
    bool ended = false;
    /** Where the answer goes; none once the unpacker is gone. */
    platform::MainThreadQueue* answerTo = nullptr;
};

SessionUnpacker::SessionUnpacker(platform::MainThreadQueue& queue) : mainThread(queue)
{
}

SessionUnpacker::~SessionUnpacker()
{
    *alive = false;
    if (work == nullptr)
        return;
    work->cancelled = true;
    // The worker holds this mutex from its test of answerTo until it has posted. Once the lock is
    // taken here, it has either posted already or will find null and delete the folder itself, so
    // it does not use the queue after this destructor.
    const std::lock_guard<std::mutex> lock(work->mutex);
    work->answerTo = nullptr;
}

float SessionUnpacker::progress() const
{
    return work != nullptr ? work->progress.load() : 0.0f;
}

juce::Result SessionUnpacker::start(SessionManager& store, const juce::File& archive, Done done,
                                    const juce::StringArray& collaborators, Prepare prepare,
                                    const SessionArchive::Limits& limits)
{
    // Stays set until the answer has run on the main thread, not just until the worker ends.
    if (running)
        return juce::Result::fail("A session file is being unpacked already");
    if (!archive.existsAsFile())
        return juce::Result::fail(archive.getFileName() + " is missing");
    juce::File folder;
    if (auto made = store.makeStagingFolder(folder); made.failed())
        return made;
    running = true;
    // A fresh object for each run, so progress and cancellation begin anew and nothing left from
    // an earlier run can reach this one.
    work = std::make_shared<Work>();
    work->answerTo = &mainThread;
    std::thread(
        [this, &store, archive, folder, limits, collaborators, prepare = std::move(prepare),
         done = std::move(done), flag = alive, shared = work]
        {
            juce::StringArray leftOut;
            const auto result = SessionArchive::unpack(archive, folder, limits, &leftOut, &shared->progress,
                                                       &shared->cancelled);
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->answerTo == nullptr)
            {
                // Nobody takes the answer: nothing of the unpack stays. Hidden, a staging folder that
                // stays anyway is removed at the next start.
                (void)platform::FileOps::deleteFolder(folder);
            }
            else
            {
                shared->answerTo->post(
                    [this, &store, archive, folder, result, collaborators, prepare, done, leftOut, flag,
                     shared]
                    {
                        // Tested before any member is used, because the unpacker may have been
                        // destroyed while the answer waited in the queue.
                        if (!flag->load())
                        {
                            (void)platform::FileOps::deleteFolder(folder);
                            return;
                        }
                        // Cleared before done is called, so that done may start another unpack.
                        running = false;
                        // Read here, not in the worker, so a cancel that arrives after a complete
                        // unpack but before this answer still discards the folder.
                        const bool cancelled = shared->cancelled.load();
                        auto outcome =
                            cancelled
                                ? finish(store, folder, archive, juce::Result::fail("cancelled"), {}, {})
                                : finish(store, folder, archive, result, collaborators, prepare);
                        outcome.cancelled = cancelled;
                        outcome.leftOut = leftOut;
                        if (done)
                            done(outcome);
                    });
            }
            // Set under the mutex, so a waiter cannot miss the signal between its test and its
            // sleep.
            shared->ended = true;
            shared->endedSignal.notify_all();
        })
        .detach();
    return juce::Result::ok();
}

void SessionUnpacker::cancel()
{
    if (work != nullptr)
        work->cancelled = true;
}

// Returns once the worker has posted its answer or dropped the folder; the session itself is
// published only when the queue runs that answer.
void SessionUnpacker::waitUntilUnpacked()
{
    if (work == nullptr)
        return;
    std::unique_lock<std::mutex> lock(work->mutex);
    work->endedSignal.wait(lock, [this] { return work->ended; });
}

// The shared last stage of both ways of unpacking. Each step runs only if those before it
// succeeded, and the collaborators and the caller's preparation go into the staging folder before
// it is published, so the session appears with them in place.
SessionUnpacker::Outcome SessionUnpacker::finish(SessionManager& store, const juce::File& staging,
                                                 const juce::File& archive, juce::Result result,
                                                 const juce::StringArray& collaborators,
                                                 const Prepare& prepare)
{
    Outcome outcome;
    if (result.wasOk() && !collaborators.isEmpty())
        result = Collaborators::write(collaborators, staging);
    if (result.wasOk() && prepare)
        result = prepare(staging);
    if (result.failed())
    {
        // Hidden, a staging folder that stays is removed at the next start.
        (void)platform::FileOps::deleteFolder(staging);
        outcome.error = result.getErrorMessage();
        return outcome;
    }
    // The archive's file name without its extension is passed as the session's name: "42-Song.ov"
    // gives "42-Song".
    outcome.session = store.publishStagedSession(staging, archive.getFileNameWithoutExtension());
    if (outcome.session == nullptr)
        outcome.error = store.getLastError();
    return outcome;
}

// Does the whole unpack on the calling thread, with no queue, progress or cancel. The error is
// overwritten on success too, so the returned pointer tells whether it worked.
SessionPtr SessionUnpacker::unpackNewSession(SessionManager& store, const juce::File& archive,
                                             juce::String& error, const SessionArchive::Limits& limits,
                                             const juce::StringArray& collaborators,
                                             juce::StringArray* leftOut, const Prepare& prepare)
{
    if (!archive.existsAsFile())
    {
        error = archive.getFileName() + " is missing";
        return nullptr;
    }
    juce::File staging;
    if (auto made = store.makeStagingFolder(staging); made.failed())
    {
        error = made.getErrorMessage();
        return nullptr;
    }
    const auto result = SessionArchive::unpack(archive, staging, limits, leftOut);
    auto outcome = finish(store, staging, archive, result, collaborators, prepare);
    error = outcome.error;
    return outcome.session;
}

juce::String SessionUnpacker::leftOutProblem(const juce::String& sessionName,
                                             const juce::StringArray& leftOut)
{
    return juce::String(leftOut.size() == 1 ? "A file" : juce::String(leftOut.size()) + " files") +
           " of the session file " + sessionName.quoted() + " had names a session cannot use and " +
           (leftOut.size() == 1 ? "was" : "were") + " left out: " + SessionArchive::describeLeftOut(leftOut);
}

} // namespace orvane
