/*
 * Turns a typed name into an archive name, asks the store about it on a worker and, when this
 * version can open the song, hands it to the downloading popover. Control runs from askName
 * through check, checked and startDownload; failures and ended downloads pass through finish,
 * which sets the state and the words together. Only the head request runs on the worker. Its
 * answer returns through the main thread's queue, so the state needs no lock, and the shared alive
 * flag lets queued calls that outlast the controller do nothing.
 */
#include "sessions/SharedSongController.h"

#include "platform/MainThreadQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "sessions/SessionArchive.h"

namespace orvane
{

namespace
{
// The place of "Download" in the question's button list, where "Cancel" is 0.
constexpr int downloadButton = 1;
} // namespace

SharedSongController::SharedSongController(std::optional<CloudSettings> cloudSettings,
                                           platform::MainThreadQueue& queue, juce::File temporary,
                                           SessionManager& sessionStore, SessionUnpacker::Prepare prepareWith,
                                           juce::String appVersion)
    : settings(std::move(cloudSettings)), mainThread(queue), temporaryFolder(std::move(temporary)),
      sessions(sessionStore), prepare(std::move(prepareWith)), version(std::move(appVersion))
{
}

SharedSongController::~SharedSongController()
{
    *alive = false;
    // The worker uses checkStore through this, so it has to be joined before the members go.
    // Cancelling comes first so that the join need not wait for the whole request. An answer
    // already queued finds alive false and is dropped.
    if (checkStore != nullptr)
        checkStore->cancel();
    if (checker.joinable())
        checker.join();
    if (downloading != nullptr)
    {
        downloading->view().removeFromSuperview();
        downloading.reset();
    }
    if (shownAlert != nullptr)
        shownAlert->removeFromSuperview();
}

// "Song" becomes "Song.ov" and "Song.ov" stays as it is. An empty name becomes ".ov", no longer
// than the extension alone, and is refused. The ending is compared with case, so "Song.OV" becomes
// "Song.OV.ov".
juce::String SharedSongController::objectNameFor(const juce::String& songName)
{
    const juce::String extension = juce::String(".") + SessionArchive::fileExtension;
    auto name = songName.endsWith(extension) ? songName : songName + extension;
    if (name.length() <= extension.length() || !SessionArchive::isBareName(name))
        return {};
    return name;
}

SharedSongController::State SharedSongController::state() const
{
    // While current is downloading the popover's state is the true one, so a failure there shows
    // here before finish has recorded it.
    if (current != State::downloading || downloading == nullptr)
        return current;
    switch (downloading->state())
    {
    case DownloadingSessionViewController::State::done:
        return State::done;
    case DownloadingSessionViewController::State::failed:
        return State::failed;
    case DownloadingSessionViewController::State::cancelled:
        return State::cancelled;
    case DownloadingSessionViewController::State::idle:
    case DownloadingSessionViewController::State::downloading:
    case DownloadingSessionViewController::State::unpacking:
        break;
    }
    return State::downloading;
}

juce::String SharedSongController::message() const
{
    if (current == State::downloading && downloading != nullptr)
        return downloading->statusText();
    return said;
}

void SharedSongController::askName(platform::ui::View& over)
{
    // Taken even when the question is not asked, so the answer of a running check appears over the
    // newest view. It is a plain pointer: the view has to live as long as answers may be shown on
    // it.
    host = &over;
    if (current == State::checking || state() == State::downloading)
        return;
    if (!settings)
    {
        finish(State::failed, CloudStore::notConfiguredText, true);
        return;
    }
    if (shownAlert != nullptr)
        shownAlert->removeFromSuperview();
    shownAlert = std::make_unique<platform::ui::AlertView>(askTitle, "The name the song was shared under",
                                                           juce::StringArray{ "Cancel", "Download" }, 0);
    shownAlert->setStyle(platform::ui::AlertView::Style::plainTextInput);
    shownAlert->onDismiss = [this](int button, const juce::String& name)
    {
        // The alert may go here: nothing of it is touched after.
        if (button == downloadButton)
        {
            check(name);
            return;
        }
        current = State::idle;
        report("no shared song asked for");
    };
    current = State::asking;
    shownAlert->show(over);
    report("asking the name of a shared song");
}

void SharedSongController::check(const juce::String& songName)
{
    // Asking is let through, because the question's Download calls this while current is still
    // asking. The download is judged by state(), so one that has failed no longer blocks a new
    // check even if its popover is still up.
    if (current == State::checking || state() == State::downloading)
        return;
    if (!settings)
    {
        finish(State::failed, CloudStore::notConfiguredText, true);
        return;
    }
    const auto objectName = objectNameFor(songName);
    if (objectName.isEmpty())
    {
        finish(State::failed, "\"" + songName + "\" cannot be the name of a shared song", true);
        return;
    }
    // A thread that has run to its end is still joinable, and assigning over a joinable
    // std::thread terminates the program. The join also comes before checkStore is replaced, which
    // the old worker used.
    if (checker.joinable())
        checker.join();
    current = State::checking;
    said = "Looking for \"" + songName + "\"";
    report("checking \"" + objectName + "\" in the cloud");
    checkStore = std::make_unique<CloudStore>(*settings);
    // The flag is captured as its own shared pointer, so the queued call can test it after the
    // controller has gone. The worker itself may use this freely, since the destructor joins it.
    checker = std::thread(
        [this, objectName, songName, flag = alive]
        {
            Checked result{ checkStore->head(objectName), objectName, songName };
            mainThread.post(
                [this, flag, result]
                {
                    // Tested on the main thread, where the controller is also destroyed, so it
                    // cannot turn false between the test and the call.
                    if (flag->load())
                        checked(result);
                });
        });
}

void SharedSongController::checked(const Checked& result)
{
    if (current != State::checking)
        return;
    const auto& answer = result.answer;
    const auto quoted = "\"" + result.songName + "\"";
    if (answer.succeeded())
    {
        // The version comes with the head answer, so a song that is too new is refused before a
        // download starts.
        const auto stored = answer.header(CloudStore::versionHeader);
        if (!VersionNumber::canOpen(stored, version))
        {
            finish(State::failed,
                   quoted + " was shared from a newer version (" + stored +
                       ") and cannot be opened in this one (" + version + ")",
                   true);
            return;
        }
        startDownload(result.objectName);
        return;
    }
    if (answer.status == 404)
    {
        finish(State::failed, "No song is shared as " + quoted, true);
        return;
    }
    // The error's own text comes first; without one the status is told, as in "the store answered
    // 503".
    finish(
        State::failed,
        "The cloud could not be asked for " + quoted + ": " +
            (answer.error.isNotEmpty() ? answer.error : "the store answered " + juce::String(answer.status)),
        true);
}

void SharedSongController::startDownload(const juce::String& objectName)
{
    current = State::downloading;
    // The callbacks are set before start, which may already fail before it returns.
    downloading = std::make_unique<DownloadingSessionViewController>(settings, mainThread, temporaryFolder,
                                                                     sessions, prepare);
    downloading->onProblems = [this](const juce::StringArray& problems)
    {
        if (onProblems)
            onProblems(problems);
    };
    downloading->onDownloaded = [this](const SessionPtr& session)
    {
        // The state is done before onDownloaded runs, so a listener that asks state() or message()
        // gets the final answer.
        finish(State::done, "Downloaded \"" + session->name() + "\"", false);
        dismissLater();
        if (onDownloaded)
            onDownloaded(session);
    };
    downloading->onDismiss = [this]
    {
        // The popover said how it ended; that stays the answer once it is gone.
        const auto ended = state();
        // Closing a popover that still runs counts as cancelled; an end already reached is kept.
        finish(ended == State::downloading ? State::cancelled : ended, downloading->statusText(), false);
        dismissLater();
    };
    // A check made without askName has no view, and the download then runs unseen.
    if (host != nullptr)
        downloading->show(*host, true);
    downloading->start(objectName, objectName);
    report("downloading \"" + objectName + "\"");
    // current is still downloading here, so this sees a start that failed at once through the
    // popover's own state.
    if (state() == State::failed)
        report(downloading->statusText());
}

void SharedSongController::dismissLater()
{
    // The popover is answering: it goes on the next turn.
    mainThread.post(
        [this, flag = alive, which = downloading.get()]
        {
            // A popover that was downloaded and then dismissed is posted twice; the second turn
            // finds none and returns. Comparing with which keeps a newer download's popover from
            // being removed in place of the old one.
            if (!flag->load() || downloading.get() != which || which == nullptr)
                return;
            downloading->view().removeFromSuperview();
            downloading.reset();
        });
}

void SharedSongController::finish(State state, const juce::String& text, bool showAlert)
{
    // Both are set before report, so a listener reads the new state and words. Ends of a download
    // pass no alert, as the popover shows its own text.
    current = state;
    said = text;
    report(text);
    if (showAlert)
        showAnswer(text);
}

void SharedSongController::showAnswer(const juce::String& text)
{
    if (host == nullptr)
        return;
    if (shownAlert != nullptr)
        shownAlert->removeFromSuperview();
    shownAlert = std::make_unique<platform::ui::AlertView>(askTitle, text, juce::StringArray{ "OK" });
    shownAlert->onDismiss = [](int, const juce::String&) {};
    shownAlert->show(*host);
}

void SharedSongController::report(const juce::String& line) const
{
    if (onReport)
        onReport(line);
}

void SharedSongController::waitUntilChecked()
{
    if (checker.joinable())
        checker.join();
}

} // namespace orvane
