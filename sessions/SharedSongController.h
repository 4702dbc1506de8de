#pragma once

#include "sessions/CloudStore.h"
#include "sessions/DownloadingSessionViewController.h"
#include "sessions/SessionExchange.h"
#include "sessions/SessionManager.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace platform
{
class MainThreadQueue;
}

namespace platform::ui
{
class AlertView;
class View;
} // namespace platform::ui

namespace orvane
{

/** Fetches a song someone shared, by the name the export uploaded it under: asks the name, checks the
    archive in the object store on a worker (not there, made by a newer version, or there), and downloads
    it into a new user song with the downloading popover. Every end is told in words, a failure as much as
    a success: the player asked and waits for an answer. Main thread. */
class SharedSongController
{
public:
    enum class State
    {
        idle,
        asking,
        checking,
        downloading,
        done,
        failed,
        cancelled
    };

    static constexpr const char* askTitle = "Download a shared song";

    /** The settings are none when the user has set none: asking then says what is missing. The queue and
        the store outlive the controller; prepare places machines' files before the new song is listed. */
    SharedSongController(std::optional<CloudSettings> settings, platform::MainThreadQueue& queue,
                         juce::File temporaryFolder, SessionManager& sessions,
                         SessionUnpacker::Prepare prepare, juce::String appVersion);
    ~SharedSongController();

    /** Puts the question of the song's name over the view; its Download checks that name. */
    void askName(platform::ui::View& over);
    /** Checks the song shared under the name and downloads it when this version can open it. */
    void check(const juce::String& songName);

    /** The archive's name in the store for what the player typed ("Song" or "Song.ov"); empty when it
        cannot be one. */
    static juce::String objectNameFor(const juce::String& songName);

    /** The download's own state while its popover runs. */
    State state() const;
    /** The last thing said to the player (the popover's words while it runs). */
    juce::String message() const;
    /** The question or the answer shown; nullptr when none is. */
    platform::ui::AlertView* alert() const { return shownAlert.get(); }
    DownloadingSessionViewController* popover() const { return downloading.get(); }

    /** The new song, listed, once whole. */
    std::function<void(SessionPtr session)> onDownloaded;
    /** What the download left out of the new song. */
    std::function<void(const juce::StringArray& problems)> onProblems;
    /** A line for the program's status output at each step. */
    std::function<void(const juce::String& line)> onReport;

    /** Blocks until the check's worker has ended (tests); its answer is then queued. */
    void waitUntilChecked();

private:
    struct Checked
    {
        CloudStore::Response answer;
        juce::String objectName;
        juce::String songName;
    };

    void checked(const Checked& result);
    void startDownload(const juce::String& objectName);
    void finish(State state, const juce::String& text, bool showAlert);
    void showAnswer(const juce::String& text);
    void report(const juce::String& line) const;
    void dismissLater();

    std::optional<CloudSettings> settings;
    platform::MainThreadQueue& mainThread;
    juce::File temporaryFolder;
    SessionManager& sessions;
    SessionUnpacker::Prepare prepare;
    juce::String version;

    State current = State::idle;
    juce::String said;
    platform::ui::View* host = nullptr;
    std::unique_ptr<platform::ui::AlertView> shownAlert;
    std::unique_ptr<CloudStore> checkStore;
    std::thread checker;
    std::unique_ptr<DownloadingSessionViewController> downloading;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    JUCE_DECLARE_NON_COPYABLE(SharedSongController)
};

} // namespace orvane
