#include "sessions/SessionExchange.h"

#include "platform/MainThreadQueue.h"

namespace orvane
{

ArchiveBuilder::ArchiveBuilder(platform::MainThreadQueue& queue) : mainThread(queue)
{
}

ArchiveBuilder::~ArchiveBuilder()
{
    *alive = false;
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
        worker.join();
    }
    SessionArchive::Plan plan;
    if (auto made = SessionArchive::makePlan(sources, plan); made.failed())
        return made;
    progressValue = 0.0f;
    cancelled = false;
    finished = false;
    worker = std::thread(
        [this, plan = std::move(plan), archive, done = std::move(done), flag = alive]
        {
            const auto result = SessionArchive::write(plan, archive, progressValue, &cancelled);
            finished = true;
            mainThread.post(
                [flag, done, result, archive]
                {
                    if (flag->load() && done)
                        done(result, archive);
                });
        });
    return juce::Result::ok();
}

void ArchiveBuilder::waitUntilBuilt()
{
    if (worker.joinable())
        worker.join();
}

SessionPtr SessionUnpacker::unpackNewSession(SessionManager& store, const juce::File& archive,
                                             juce::String& error, const SessionArchive::Limits& limits,
                                             const juce::StringArray& collaborators)
{
    if (!archive.existsAsFile())
    {
        error = archive.getFileName() + " is missing";
        return nullptr;
    }
    auto session = store.createSessionWithName(archive.getFileNameWithoutExtension());
    if (session == nullptr)
    {
        error = store.getLastError();
        return nullptr;
    }
    auto result = SessionArchive::unpack(archive, session->folder(), limits);
    if (result.wasOk() && !collaborators.isEmpty())
        result = Collaborators::write(collaborators, session->folder());
    if (result.failed())
    {
        error = result.getErrorMessage();
        (void)store.deleteSession(*session);
        return nullptr;
    }
    return session;
}

} // namespace orvane
