/*
 * Takes a session archive, from the object store or from disk, through to a new session and shows
 * each stage in a popover. start() fetches on a detached thread whose answer is posted to the main
 * thread and reaches finished(), which hands the file to the unpacker; open() joins at that second
 * step, and both end in unpacked(). The current state steers the flow: a result that arrives when
 * its stage is no longer current is dropped, so a cancel need not wait. Popover and download
 * thread share the Transfer, guarded by its mutex, and the alive flag.
 */
#include "sessions/DownloadingSessionViewController.h"

#include "platform/FileOps.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "sessions/ProgressBarView.h"
#include "sessions/SessionArchive.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Label;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float popoverWidth = 360.0f;
constexpr float popoverHeight = 140.0f;
const juce::Colour popoverColour{ 0xff23262b };
const juce::Colour buttonColour{ 0xff3a3f46 };
} // namespace

struct DownloadingSessionViewController::Transfer
{
    std::mutex mutex;
    std::condition_variable endedSignal;
    bool ended = false;
    /** Where the answer goes; none once the popover is gone. */
    platform::MainThreadQueue* answerTo = nullptr;
};

// Without cloud settings the store stays null, and start() answers with a failure instead of
// reaching the network; open() works all the same.
DownloadingSessionViewController::DownloadingSessionViewController(std::optional<CloudSettings> cloud,
                                                                   platform::MainThreadQueue& queue,
                                                                   juce::File temporary,
                                                                   SessionManager& sessionStore,
                                                                   SessionUnpacker::Prepare prepareWith)
    : settings(std::move(cloud)), store(settings ? std::make_shared<CloudStore>(*settings) : nullptr),
      mainThread(queue), temporaryFolder(std::move(temporary)), sessions(sessionStore),
      prepare(std::move(prepareWith)), unpacker(queue), progressTimer([this] { updateProgress(); })
{
}

// Two guards cover the two moments the worker can be in. An answer already in the queue finds the
// alive flag false and just deletes its file; a worker still fetching finds answerTo null and
// deletes the file itself, without touching the queue.
DownloadingSessionViewController::~DownloadingSessionViewController()
{
    *alive = false;
    progressTimer.stop();
    // The worker is not waited for: cancelled, it ends on its own and removes what it fetched.
    if (transfer != nullptr)
    {
        const std::lock_guard<std::mutex> lock(transfer->mutex);
        transfer->answerTo = nullptr;
    }
    if (store != nullptr)
        store->cancel();
    targets.clear();
}

// The parts vector owns the views; statusLabel, bar and cancelButton only point into it and are
// null until this has run.
void DownloadingSessionViewController::loadView()
{
    auto root = std::make_unique<View>(Rect(0, 0, popoverWidth, popoverHeight));
    root->setBackgroundColour(popoverColour);
    root->setCornerRadius(10.0f);
    auto add = [this, &root](std::unique_ptr<View> part) -> View&
    {
        auto& made = *part;
        root->addSubview(made);
        parts.push_back(std::move(part));
        return made;
    };
    statusLabel = static_cast<Label*>(&add(std::make_unique<Label>(Rect(10, 12, popoverWidth - 20, 30))));
    statusLabel->setFont(platform::ui::Fonts::boldSystem(16.0f));
    statusLabel->setTextColour(juce::Colours::white);
    statusLabel->setAlignment(platform::ui::TextAlignment::centre);
    statusLabel->setText("Downloading session");
    bar = static_cast<ProgressBarView*>(
        &add(std::make_unique<ProgressBarView>(Rect(30, 56, popoverWidth - 60, 12))));
    cancelButton = static_cast<Button*>(
        &add(std::make_unique<Button>(Button::Type::custom, Rect((popoverWidth - 140) * 0.5f, 88, 140, 36))));
    cancelButton->setTitle("CANCEL");
    cancelButton->setTitleColour(juce::Colours::white);
    cancelButton->setBackgroundColour(buttonColour);
    cancelButton->setCornerRadius(10.0f);
    targets.push_back(cancelButton->addTarget([this](Control&, Control::Event) { cancelTapped(); },
                                              Control::touchUpInside));
    setView(std::move(root));
}

void DownloadingSessionViewController::show(View& over, bool animated)
{
    auto& popover = view();
    const auto area = over.bounds();
    popover.setFrame(Rect((area.getWidth() - popoverWidth) * 0.5f, (area.getHeight() - popoverHeight) * 0.5f,
                          popoverWidth, popoverHeight));
    over.addSubview(popover);
    if (!animated)
    {
        popover.setAlpha(1.0f);
        return;
    }
    popover.setAlpha(0.0f);
    View::animate(fadeSeconds, [&popover] { popover.setAlpha(1.0f); });
}

// The button reads CANCEL while a worker runs and OK in the other states; cancelTapped() makes the
// same distinction by the state, so the two must stay in step.
void DownloadingSessionViewController::setState(State newState, const juce::String& status)
{
    // Loads the labels set below.
    (void)view();
    current = newState;
    statusLabel->setText(status);
    cancelButton->setTitle(newState == State::downloading || newState == State::unpacking ? "CANCEL" : "OK");
}

void DownloadingSessionViewController::start(const juce::String& objectName, const juce::String& local)
{
    // Loaded first: the state shows in the view's labels.
    (void)view();
    if (current == State::downloading || current == State::unpacking)
        return;
    downloadName = local;
    if (store == nullptr)
    {
        setState(State::failed, "Downloads are not set up here");
        return;
    }
    // The name is joined to the temporary folder below, so one that is more than a bare file name
    // is refused before anything is fetched.
    if (!SessionArchive::isBareName(local))
    {
        setState(State::failed, "\"" + local + "\" cannot be a file name");
        return;
    }
    // A cancelled worker that has not ended still depends on the cancel request in its store.
    // Clearing the request on that same store could let it carry on, so the new transfer gets a
    // store of its own.
    if (transfer != nullptr)
    {
        const std::lock_guard<std::mutex> lock(transfer->mutex);
        // The cancelled transfer before this one still ends on its own store.
        if (!transfer->ended)
            store = std::make_shared<CloudStore>(*settings);
    }
    store->clearCancel();
    archiveIsDownload = true;
    bar->setProgress(0.0f);
    setState(State::downloading, "Downloading " + local.upToLastOccurrenceOf(".", false, false));
    const auto destination = platform::FileOps::child(temporaryFolder, local);
    transfer = std::make_shared<Transfer>();
    transfer->answerTo = &mainThread;
    // The worker holds its own shares of the flag, the transfer and the store and reads no member
    // through this; it only passes the pointer on to the posted call, which tests the flag before
    // using it.
    std::thread(
        [this, objectName, destination, flag = alive, shared = transfer, cloud = store]
        {
            // The long fetch runs without the lock, so the destructor can take the mutex without
            // waiting for the network.
            const auto answer =
                cloud->getToFile(objectName, destination, SessionArchive::Limits{}.maxArchiveBytes());
            // Held across the test of answerTo and the post, so the destructor cannot withdraw the
            // queue between them.
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->answerTo == nullptr)
            {
                // The popover is gone: nothing of the download stays.
                (void)platform::FileOps::deleteFile(destination);
            }
            else
            {
                shared->answerTo->post(
                    [this, flag, answer, destination]
                    {
                        // Runs on the main thread, where the destructor also clears the flag, so
                        // the popover cannot go away between this test and the call.
                        if (flag->load())
                            finished(answer, destination);
                        else
                            (void)platform::FileOps::deleteFile(destination);
                    });
            }
            // Set after the post, so whoever waits for the end finds the answer already queued.
            shared->ended = true;
            shared->endedSignal.notify_all();
        })
        .detach();
    progressTimer.start(progressPollSeconds, true);
}

void DownloadingSessionViewController::open(const juce::File& archive)
{
    // Loaded first: the state shows in the view's labels.
    (void)view();
    if (current == State::downloading || current == State::unpacking)
        return;
    downloadName = archive.getFileName();
    archiveIsDownload = false;
    bar->setProgress(0.0f);
    const auto started = unpacker.start(
        sessions, archive,
        [this, archive](const SessionUnpacker::Outcome& outcome) { unpacked(outcome, archive); }, {},
        prepare);
    if (started.failed())
    {
        setState(State::failed, "The session could not be opened: " + started.getErrorMessage());
        if (onFailed)
            onFailed(started.getErrorMessage());
        return;
    }
    // The outcome comes through the main thread's queue, after this has run, so unpacked() finds
    // the state it tests for.
    setState(State::unpacking, "Unpacking " + archive.getFileNameWithoutExtension());
    progressTimer.start(progressPollSeconds, true);
}

void DownloadingSessionViewController::finished(const CloudStore::Response& answer, const juce::File& local)
{
    if (current != State::downloading)
    {
        // Cancelled after the last byte came: nothing of it stays.
        (void)platform::FileOps::deleteFile(local);
        return;
    }
    // A 404 has words of its own; other failures show the store's error or, when that is empty,
    // the status, as in "The download failed: status 503".
    if (!answer.succeeded())
    {
        progressTimer.stop();
        setState(State::failed, answer.status == 404 ? juce::String("The session is no longer there")
                                                     : "The download failed: " +
                                                           (answer.error.isNotEmpty()
                                                                ? answer.error
                                                                : "status " + juce::String(answer.status)));
        return;
    }
    // The timer begun in start() keeps running and from here reads the unpacker, so the bar begins
    // again at zero.
    bar->setProgress(0.0f);
    const auto collaborators = Collaborators::fromHeader(answer.header(CloudStore::collaboratorsHeader));
    const auto started = unpacker.start(
        sessions, local, [this, local](const SessionUnpacker::Outcome& outcome) { unpacked(outcome, local); },
        collaborators, prepare);
    if (started.failed())
    {
        progressTimer.stop();
        // Best effort: the downloaded archive is a temporary file.
        (void)platform::FileOps::deleteFile(local);
        setState(State::failed, "The session could not be opened: " + started.getErrorMessage());
        return;
    }
    setState(State::unpacking, "Unpacking " + local.getFileNameWithoutExtension());
}

void DownloadingSessionViewController::unpacked(const SessionUnpacker::Outcome& outcome,
                                                const juce::File& local)
{
    progressTimer.stop();
    // Best effort: the downloaded archive is a temporary file.
    if (archiveIsDownload)
        (void)platform::FileOps::deleteFile(local);
    // Tested after the archive is removed, so an outcome that arrives after a cancel still takes
    // the downloaded file with it.
    if (current != State::unpacking)
        return; // cancelled: the unpacker left nothing
    if (outcome.session == nullptr)
    {
        setState(State::failed, "The session could not be opened: " + outcome.error);
        if (!archiveIsDownload && onFailed)
            onFailed(outcome.error);
        return;
    }
    bar->setProgress(1.0f);
    setState(State::done, "Downloaded " + outcome.session->name());
    if (!outcome.leftOut.isEmpty() && onProblems)
        onProblems({ SessionUnpacker::leftOutProblem(outcome.session->name(), outcome.leftOut) });
    if (onDownloaded)
        onDownloaded(outcome.session);
}

void DownloadingSessionViewController::updateProgress()
{
    if (bar == nullptr)
        return;
    if (current == State::downloading && store != nullptr)
        bar->setProgress(store->progress.load());
    else if (current == State::unpacking)
        bar->setProgress(unpacker.progress());
}

// During work the button cancels and then dismisses; afterwards it only dismisses. Both the store
// and the unpacker are told, since either may be the one running, and State::cancelled makes
// finished() and unpacked() drop a late result.
void DownloadingSessionViewController::cancelTapped()
{
    if (current == State::downloading || current == State::unpacking)
    {
        progressTimer.stop();
        if (store != nullptr)
            store->cancel();
        unpacker.cancel();
        setState(State::cancelled, "Download cancelled");
    }
    if (onDismiss)
        onDismiss();
}

float DownloadingSessionViewController::progress() const
{
    return bar != nullptr ? bar->progress() : 0.0f;
}

juce::String DownloadingSessionViewController::statusText() const
{
    return statusLabel != nullptr ? statusLabel->text() : juce::String();
}

void DownloadingSessionViewController::waitUntilTransferred()
{
    if (transfer == nullptr)
        return;
    std::unique_lock<std::mutex> lock(transfer->mutex);
    // The condition is tested first, so a transfer that has already ended returns at once. The
    // answer itself still waits in the queue: finished() runs only when the main thread gets to
    // it.
    transfer->endedSignal.wait(lock, [shared = transfer] { return shared->ended; });
}

void DownloadingSessionViewController::waitUntilUnpacked()
{
    unpacker.waitUntilUnpacked();
}

} // namespace orvane
