#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/ViewController.h"
#include "sessions/Mixdown.h"
#include "sessions/ShareComposer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Label;
class View;
} // namespace platform::ui

namespace orvane
{

class ExportViewController;

class ExportViewControllerDelegate
{
public:
    virtual ~ExportViewControllerDelegate() = default;
    virtual void exportViewControllerDidCancelExport(ExportViewController& screen) = 0;
    virtual void exportViewControllerDidFinishExport(ExportViewController& screen) = 0;
};

/** What the export screen's archive step asks of the program: pack the open session (the snapshot on the
    main thread, the zip on a worker that writes progress), and whether the session is a demo. */
class ExportArchiveStep
{
public:
    virtual ~ExportArchiveStep() = default;
    virtual bool isDemoSession() const = 0;
    /** Starts packing; the program later calls isDoneZipping (or the failure) on the main thread. */
    virtual void beginBuild(ExportViewController& screen) = 0;
    /** 0 to 1, written by the packing worker (by the upload's once one runs). */
    virtual float archiveProgress() const = 0;
    /** Starts uploading the archive just made; the program later calls isDoneUploading on the main thread.
        Fails, starting nothing, when there is nowhere to upload to, saying what is missing. */
    [[nodiscard]] virtual juce::Result beginUpload(ExportViewController& screen) = 0;
    /** Stops an upload under way; its answer is then not given. */
    virtual void cancelUpload() = 0;
    /** The name a player downloads the uploaded song by; none when nothing was uploaded. */
    virtual juce::String downloadName() const { return {}; }
};

/** A bar that fills from the left: the rendering's, the archive's and the upload's progress. */
class ProgressBarView;

/** The export screen: a full-screen overlay over the root view that renders the song with a Mixdown, shows
    its progress, the archive step and the result, and reports to its delegate. Main thread. */
class ExportViewController final : public platform::ui::ViewController, private MixdownDelegate
{
public:
    enum class State
    {
        none = 0,
        rendering = 1,
        building = 2,
        done = 3,
        uploading = 4,
        closing = 5,
        /** A rendering, a copy or an upload that failed: its message and an OK button. */
        failed = 6
    };

    /** Export types: what follows the rendering. */
    enum Type
    {
        share = 0,
        archiveMade = 1,
        uploadEnded = 2,
        renderOnly = 3,
        audioCopy = 4
    };

    static constexpr double fadeSeconds = 0.5;
    static constexpr double zipPollSeconds = 0.1;
    static constexpr float blockerAlpha = 0.7f;

    ExportViewController(MixdownHost& host, Mixdown::Folders folders, ExportArchiveStep& archiveStep,
                         juce::String displayName);
    ~ExportViewController() override;

    void setDelegate(ExportViewControllerDelegate* newDelegate) { delegate = newDelegate; }
    /** Told what the screen ends on: "export done: " and the done text, or "export failed: " and why. */
    std::function<void(const juce::String& line)> onOutcome;

    /** The song's name: the rendering is named after it (the next free name in the documents folder, never
        replacing a file there) and the screen speaks of it. */
    void setSongName(const juce::String& name) { displayName = name; }
    const juce::String& songName() const { return displayName; }

    void doExport(int type);
    void doExportSingle(int type);

    void isDoneZipping();
    /** The upload ended: a failure shows its message instead of the done view. */
    void isDoneUploading(bool succeeded, const juce::String& error = {});
    /** The archive could not be built. */
    void didFailZipping(const juce::String& error);
    /** Nothing is rendered: the screen shows why, with its OK button. */
    void refuse(const juce::String& why);

    void exportingCancelTapped();
    void exportDoneOkTapped();
    void exportDoneSoundCloudTapped();
    void exportDoneAudioCopyTapped() {}
    /** Hands the song to the share composer; what it answers shows in the done view. */
    void presentSCView();
    void setShareComposer(std::unique_ptr<ShareComposer> newComposer) { composer = std::move(newComposer); }

    void setViewState(State state);
    State exportState() const { return state; }
    int exportType() const { return type; }
    float getTotalLength() const;
    void beginBuild();
    void getZipProgress();

    bool shouldUploadSession() const { return uploadSession; }
    void setShouldUploadSession(bool should) { uploadSession = should; }
    const juce::String& savedFilepath() const { return savedPath; }
    void setMetaData(const juce::StringPairArray& pairs) { metadata = pairs; }
    juce::StringPairArray getMetaDataForMixdown() override { return metadata; }

    // What the screen shows, for the program and tests.
    juce::String statusText() const;
    juce::String doneText() const;
    float progress() const;
    juce::String cancelTitle() const;
    /** The panel of the status, its label and its button, for tests of their place. */
    const platform::ui::View* exportingPanel() const { return exportingView; }
    const platform::ui::Label* exportingStatusLabel() const { return statusLabel; }
    const platform::ui::Button* exportingButton() const { return cancelButton; }
    const juce::String& failureText() const { return failure; }
    Mixdown* mixdown() const { return running.get(); }
    /** The bar the program writes upload progress into. */
    ProgressBarView& exportingProgressBar();

protected:
    void loadView() override;

private:
    void mixdownDidUpdateProgress(Mixdown& mixdown, float value) override;
    void mixdownDidFinish(Mixdown& mixdown) override;
    void mixdownDidFail(Mixdown& mixdown, const juce::String& error, bool cancelled) override;
    void startMixdown(bool single);
    void showExporting(const juce::String& status, const juce::String& buttonTitle, bool animated);
    void showDone();
    static juce::String timeText(float seconds);

    MixdownHost& host;
    Mixdown::Folders folders;
    ExportArchiveStep& archiveStep;
    juce::String displayName;
    ExportViewControllerDelegate* delegate = nullptr;
    std::unique_ptr<Mixdown> running;
    State state = State::none;
    int type = renderOnly;
    juce::String fileName;
    juce::String savedPath;
    juce::String failure;
    bool archiveIsMade = false;
    bool uploadSession = true;
    juce::StringPairArray metadata;
    std::unique_ptr<ShareComposer> composer = ShareComposer::platformComposer();
    juce::String shareNote;
    /** The name the song was uploaded under, once an upload succeeded. */
    juce::String sharedAs;
    platform::ui::ToolkitTimer zipTimer;

    platform::ui::View* blocker = nullptr;
    platform::ui::View* exportingView = nullptr;
    platform::ui::Label* statusLabel = nullptr;
    ProgressBarView* progressBar = nullptr;
    platform::ui::Button* cancelButton = nullptr;
    platform::ui::View* doneView = nullptr;
    platform::ui::Label* fileLabel = nullptr;
    platform::ui::Button* okButton = nullptr;
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> targets;
};

} // namespace orvane
