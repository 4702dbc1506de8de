#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/ViewController.h"
#include "sessions/CloudStore.h"
#include "sessions/SessionExchange.h"
#include "sessions/SessionManager.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform
{
class MainThreadQueue;
}

namespace platform::ui
{
class Button;
class Label;
class View;
} // namespace platform::ui

namespace orvane
{

class ProgressBarView;

/** The popover of a session download: the archive comes from the object store on a worker and is then
    unpacked on a worker into a new user session with the collaborators the store keeps for it, the bar
    following each in turn by a 0.1 s timer. A session file of this computer is unpacked the same way.
    Cancel stops either at once and leaves nothing; neither cancel nor closing the popover waits for a
    worker, which ends on its own and cleans up after itself. The store of sessions is main-thread state:
    it is touched only before and after the workers. Main thread. */
class DownloadingSessionViewController final : public platform::ui::ViewController
{
public:
    enum class State
    {
        idle,
        downloading,
        unpacking,
        done,
        failed,
        cancelled
    };

    static constexpr double progressPollSeconds = 0.1;
    static constexpr double fadeSeconds = 0.3;

    /** The cloud settings are none when the user has set none: the popover says so and starts nothing. The
        queue and the store outlive the popover; prepare (the root controller's, so machines place their
        files) runs on the main thread before the unpacked folder becomes a session. */
    DownloadingSessionViewController(std::optional<CloudSettings> cloud, platform::MainThreadQueue& queue,
                                     juce::File temporaryFolder, SessionManager& sessions,
                                     SessionUnpacker::Prepare prepare);
    ~DownloadingSessionViewController() override;

    /** Fetches "/sessions/<objectName>" into the temporary folder as localName (a bare name). */
    void start(const juce::String& objectName, const juce::String& localName);
    /** Unpacks a session file of this computer as a new session; the file itself stays. */
    void open(const juce::File& archive);
    /** Puts the popover over the view, fading in. */
    void show(platform::ui::View& over, bool animated);

    void cancelTapped();
    /** Reads the transfer's progress into the bar (the timer's work). */
    void updateProgress();

    /** The new session once unpacked; called on the main thread. */
    std::function<void(SessionPtr session)> onDownloaded;
    /** Told what the download left out of the new session, in words for the player. */
    std::function<void(const juce::StringArray& problems)> onProblems;
    /** Told why a session file of this computer could not be opened (the popover says it too). */
    std::function<void(const juce::String& why)> onFailed;
    /** Asks the owner to take the popover away (after cancel or the OK of a failure). */
    std::function<void()> onDismiss;

    State state() const { return current; }
    float progress() const;
    juce::String statusText() const;
    const juce::String& localName() const { return downloadName; }
    /** Blocks until the transfer's worker has ended (tests and tools); its result is then queued. */
    void waitUntilTransferred();
    /** The store the transfers go through; for tests and tools. */
    CloudStore* cloudStore() const { return store.get(); }
    /** Blocks until the unpacking worker has ended (tests and tools); its result is then queued. */
    void waitUntilUnpacked();

protected:
    void loadView() override;

private:
    void finished(const CloudStore::Response& answer, const juce::File& local);
    void unpacked(const SessionUnpacker::Outcome& outcome, const juce::File& local);
    void setState(State newState, const juce::String& status);

    /** What a transfer shares with its worker, which may outlive the popover. */
    struct Transfer;

    std::optional<CloudSettings> settings;
    /** Shared with the transfer's worker. */
    std::shared_ptr<CloudStore> store;
    std::shared_ptr<Transfer> transfer;
    /** The archive being unpacked is the download's, removed once unpacked. */
    bool archiveIsDownload = true;
    platform::MainThreadQueue& mainThread;
    juce::File temporaryFolder;
    SessionManager& sessions;
    SessionUnpacker::Prepare prepare;
    SessionUnpacker unpacker;
    juce::String downloadName;
    State current = State::idle;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    platform::ui::ToolkitTimer progressTimer;

    platform::ui::Label* statusLabel = nullptr;
    ProgressBarView* bar = nullptr;
    platform::ui::Button* cancelButton = nullptr;
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> targets;

    JUCE_DECLARE_NON_COPYABLE(DownloadingSessionViewController)
};

} // namespace orvane
