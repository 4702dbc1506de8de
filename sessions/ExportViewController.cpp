/*
 * Drives an export from rendering a song to a WAV file to, where asked, building its session
 * archive and uploading or sharing it. setViewState() is the hub: the mixdown, the archive step
 * and the buttons report in through callbacks, which fill the fields the next state shows
 * (failure, shareNote, sharedAs) and then change the state. The done state can be reached twice in
 * one export, and type decides whether it starts a further step or shows the result. One timer
 * polls the progress of both the build and the upload.
 */
#include "sessions/ExportViewController.h"

#include "engine/Transport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "sessions/ProgressBarView.h"

#include <algorithm>

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Label;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float panelWidth = 420.0f;
constexpr float panelHeight = 150.0f;
// The status takes one line over the progress bar; a failure, with no bar, takes the panel's upper part and
// the panel grows below it to hold the whole of why.
const juce::Rectangle<float> statusFrame{ 10, 14, panelWidth - 20, 30 };
const juce::Rectangle<float> failureFrame{ 10, 6, panelWidth - 20, 84 };
const juce::Rectangle<float> panelButtonFrame{ (panelWidth - 140) * 0.5f, 96, 140, 36 };
// With the smallest failure frame the heights add up to the plain panel: 6 + 84 + 6 gives 96, the
// button's usual top, and 96 + 36 + 18 gives 150, panelHeight. Changing one of them alone makes
// the panel jump between a status and a short failure.
constexpr float failureButtonGap = 6.0f;
constexpr float panelBottomMargin = 18.0f;
constexpr float screenMargin = 20.0f;
const juce::Colour panelColour{ 0xff23262b };
const juce::Colour exportButtonColour{ 0xff3a3f46 };
} // namespace

ExportViewController::ExportViewController(MixdownHost& hostToUse, Mixdown::Folders foldersToUse,
                                           ExportArchiveStep& step, juce::String name)
    : host(hostToUse), folders(std::move(foldersToUse)), archiveStep(step), displayName(std::move(name)),
      zipTimer([this] { getZipProgress(); })
{
}

ExportViewController::~ExportViewController()
{
    zipTimer.stop();
    targets.clear();
    running.reset(); // a rendering still under way is cancelled and the program restored
}

void ExportViewController::loadView()
{
    auto root = std::make_unique<View>(Rect(0, 0, defaultViewSize.width, defaultViewSize.height));
    auto& screen = *root;
    auto add = [this](View& parent, std::unique_ptr<View> part) -> View&
    {
        auto& made = *part;
        parent.addSubview(made);
        parts.push_back(std::move(part));
        return made;
    };
    blocker = &add(screen, std::make_unique<View>(screen.bounds()));
    blocker->setBackgroundColour(juce::Colours::transparentBlack);

    const Rect panel((screen.bounds().getWidth() - panelWidth) * 0.5f,
                     (screen.bounds().getHeight() - panelHeight) * 0.5f, panelWidth, panelHeight);
    auto makePanel = [&]() -> View&
    {
        auto& view = add(screen, std::make_unique<View>(panel));
        view.setBackgroundColour(panelColour);
        view.setCornerRadius(10.0f);
        view.setHidden(true);
        return view;
    };
    auto makeLabel = [&](View& parent, Rect frame) -> Label&
    {
        auto& label = static_cast<Label&>(add(parent, std::make_unique<Label>(frame)));
        label.setFont(platform::ui::Fonts::boldSystem(17.0f));
        label.setTextColour(juce::Colours::white);
        label.setAlignment(platform::ui::TextAlignment::centre);
        return label;
    };
    auto makeButton = [&](View& parent, Rect frame, const juce::String& title) -> Button&
    {
        auto& button =
            static_cast<Button&>(add(parent, std::make_unique<Button>(Button::Type::custom, frame)));
        button.setTitle(title);
        button.setTitleColour(juce::Colours::white);
        button.setBackgroundColour(exportButtonColour);
        button.setCornerRadius(6.0f);
        return button;
    };

    exportingView = &makePanel();
    statusLabel = &makeLabel(*exportingView, statusFrame);
    progressBar = static_cast<ProgressBarView*>(
        &add(*exportingView, std::make_unique<ProgressBarView>(Rect(30, 60, panelWidth - 60, 12))));
    cancelButton = &makeButton(*exportingView, panelButtonFrame, "CANCEL");
    cancelButton->setComponentID("export-cancel"); // names touch scripts find the buttons by
    targets.push_back(cancelButton->addTarget([this](Control&, Control::Event) { exportingCancelTapped(); },
                                              Control::touchUpInside));

    // Shares the exporting panel's first frame and lies above it, so showDone() can show it at
    // once while the other fades away beneath.
    doneView = &makePanel();
    // The file's name, and what became of a share below it.
    fileLabel = &makeLabel(*doneView, { 10, 8, panelWidth - 20, 74 });
    fileLabel->setNumberOfLines(3);
    okButton = &makeButton(*doneView, { (panelWidth - 140) * 0.5f, 90, 140, 36 }, "OK");
    okButton->setComponentID("export-ok");
    targets.push_back(okButton->addTarget([this](Control&, Control::Event) { exportDoneOkTapped(); },
                                          Control::touchUpInside));

    setView(std::move(root));
}

ProgressBarView& ExportViewController::exportingProgressBar()
{
    // Loading the view makes the bar.
    (void)view();
    return *progressBar;
}

// Rounds before splitting, so 59.6 gives "1:00" and never "0:60"; 75.4 gives "1:15", and a
// negative time counts as zero.
juce::String ExportViewController::timeText(float seconds)
{
    const int whole = juce::roundToInt(juce::jmax(0.0f, seconds));
    return juce::String(whole / 60) + ":" + juce::String(whole % 60).paddedLeft('0', 2);
}

float ExportViewController::getTotalLength() const
{
    return running != nullptr ? running->totalLength() : 0.0f;
}

// The type is kept for later: rendering does not depend on it, and State::done reads it to choose
// what follows the WAV file. This takes the whole song or chain, doExportSingle() just the current
// sequence.
void ExportViewController::doExport(int exportType)
{
    type = exportType;
    startMixdown(false);
}

void ExportViewController::doExportSingle(int exportType)
{
    type = exportType;
    startMixdown(true);
}

void ExportViewController::startMixdown(bool single)
{
    // Loaded first: the mixdown reports to the view's labels.
    (void)view();
    running = std::make_unique<Mixdown>(host, folders);
    running->setDelegate(this);
    // Named after the song; a file of the player's by that name stays, and the export takes the next name.
    running->setFilename(displayName, false);
    fileName = running->filename();
    failure.clear();
    sharedAs.clear();
    auto& transport = host.mixdownTransport();
    // The range leaves out its end. With 8 sequences a plain song renders 0 to 8, a chain of
    // length 12 renders 0 to 12, and a single export of sequence 3 renders 3 to 4, whether or not
    // chain mode is on.
    int first = 0;
    int end = transport.getNumSequences();
    if (single)
    {
        first = transport.currentSequence.load();
        end = first + 1;
    }
    else if (transport.isChainMode())
    {
        end = transport.getChainLength();
    }
    // An empty song fails at once and says so; a started one shows its length.
    if (running->startAtSequence(first, end))
        setViewState(State::rendering);
}

juce::String ExportViewController::statusText() const
{
    return statusLabel != nullptr ? statusLabel->text() : juce::String();
}

juce::String ExportViewController::doneText() const
{
    return fileLabel != nullptr ? fileLabel->text() : juce::String();
}

float ExportViewController::progress() const
{
    return progressBar != nullptr ? progressBar->progress() : 0.0f;
}

juce::String ExportViewController::cancelTitle() const
{
    return cancelButton != nullptr ? cancelButton->titleForState(Button::normal) : juce::String();
}

// Lays out the one panel that serves rendering, building, uploading and failure. It reads state to
// choose the layout, so setViewState() must store the new state before calling this.
void ExportViewController::showExporting(const juce::String& status, const juce::String& buttonTitle,
                                         bool animated)
{
    statusLabel->setText(status);
    const bool failed = state == State::failed;
    auto labelFrame = failed ? failureFrame : statusFrame;
    auto buttonFrame = panelButtonFrame;
    statusLabel->setNumberOfLines(1);
    if (failed)
    {
        // As many lines as why takes, up to what the screen holds.
        const float lineHeight = statusLabel->font().getHeight();
        // What is left for text once the margins, the gap and the button are taken off. On a
        // screen 600 high that is 600 - 40 - 6 - 6 - 36 - 18 = 494, so a line height of 20 allows
        // 24 lines; at least one is kept.
        const float room = view().bounds().getHeight() - 2.0f * screenMargin - failureFrame.getY() -
                           failureButtonGap - buttonFrame.getHeight() - panelBottomMargin;
        const int lines = std::max(1, static_cast<int>(room / lineHeight));
        statusLabel->setNumberOfLines(lines);
        // A text needing 130 ends at 136, puts the button at 142 and makes the panel 196 high; one
        // needing 40 keeps the frame height of 84, the button at 96 and the panel at 150.
        const float needed = statusLabel->sizeThatFits(failureFrame).getHeight();
        labelFrame.setHeight(std::max(failureFrame.getHeight(), needed));
        buttonFrame.setY(std::max(panelButtonFrame.getY(), labelFrame.getBottom() + failureButtonGap));
    }
    statusLabel->setFrame(labelFrame);
    cancelButton->setFrame(buttonFrame);
    const float height = std::max(panelHeight, buttonFrame.getBottom() + panelBottomMargin);
    exportingView->setFrame(
        juce::Rectangle<float>(panelWidth, height).withCentre(view().bounds().getCentre()));
    progressBar->setHidden(failed);
    progressBar->setProgress(0.0f);
    cancelButton->setTitle(buttonTitle);
    exportingView->setHidden(false);
    doneView->setHidden(true);
    auto changes = [this]
    {
        blocker->setBackgroundColour(juce::Colours::black);
        blocker->setAlpha(blockerAlpha);
        exportingView->setAlpha(1.0f);
    };
    if (animated)
        View::animate(fadeSeconds, changes);
    else
        changes();
}

void ExportViewController::showDone()
{
    juce::String text = fileName + ".wav";
    if (sharedAs.isNotEmpty())
        text << "\n" << displayName.quoted() << " was shared: download it by the name " << sharedAs.quoted();
    else if (shareNote.isNotEmpty())
        text << " (" << shareNote << ")";
    fileLabel->setText(text);
    // Cleared once shown, so the note does not turn up again after the next export.
    shareNote.clear();
    if (onOutcome)
        onOutcome("export done: " + text.replace("\n", " / "));
    doneView->setHidden(false);
    doneView->setAlpha(1.0f);
    View::animate(fadeSeconds, [this] { exportingView->setAlpha(0.0f); });
}

// Stores the state before acting on it, because the actions look at it and may themselves move on
// to another state from within this call. Asking for the current state again does nothing, so its
// panel and callbacks do not repeat.
void ExportViewController::setViewState(State newState)
{
    if (newState == state)
        return;
    // Loads the labels set below.
    (void)view();
    state = newState;
    switch (newState)
    {
    case State::none:
        break;
    case State::rendering:
        showExporting(fileName + ".wav (" + timeText(getTotalLength()) + ")", "CANCEL", true);
        break;
    case State::building:
        showExporting("Building " + displayName + " Session file", "CANCEL", false);
        break;
    case State::uploading:
        showExporting("Uploading " + displayName + " Session", "DISMISS", false);
        break;
    case State::failed:
        showExporting(failure, "OK", false);
        if (onOutcome)
            onOutcome("export failed: " + failure);
        break;
    // With uploads on, a share of a player's own song can come through here twice: first with type
    // share after rendering, which goes on to build and upload, then with type uploadEnded, which
    // matches no branch and just shows the result.
    case State::done:
        if (type == audioCopy)
            exportDoneAudioCopyTapped();
        else if (type == archiveMade)
            exportDoneSoundCloudTapped();
        else if (type == share)
        {
            if (!archiveStep.isDemoSession() && uploadSession)
            {
                // Reset before the build begins: a build that ends at once sets the type anew in
                // isDoneZipping(), and that must not be overwritten. The return keeps the done
                // panel back until the upload has ended.
                type = renderOnly;
                setViewState(State::building);
                beginBuild();
                return;
            }
            exportDoneSoundCloudTapped();
        }
        type = renderOnly;
        showDone();
        break;
    case State::closing:
        zipTimer.stop();
        View::animate(fadeSeconds,
                      [this]
                      {
                          blocker->setAlpha(0.0f);
                          doneView->setAlpha(0.0f);
                          exportingView->setAlpha(0.0f);
                      });
        if (delegate != nullptr)
            delegate->exportViewControllerDidFinishExport(*this);
        break;
    }
}

// The timer starts before the build, so a build that fails at once can stop it in
// didFailZipping(); started afterwards, it would go on polling behind the failure.
void ExportViewController::beginBuild()
{
    exportingProgressBar().setProgress(0.0f);
    zipTimer.start(zipPollSeconds, true);
    zipTimer.fire();
    archiveStep.beginBuild(*this);
}

// Serves the build and the upload alike. Reaching 1.0 only ends the polling; the state moves on
// when isDoneZipping() or isDoneUploading() is called.
void ExportViewController::getZipProgress()
{
    const float value = archiveStep.archiveProgress();
    exportingProgressBar().setProgress(value);
    if (value >= 1.0f)
        zipTimer.stop();
}

// Chooses how a share goes on: a demo or template that would have to be uploaded gets just a note,
// a finished archive or a setup without uploads goes to the composer, and the rest is built first.
void ExportViewController::exportDoneSoundCloudTapped()
{
    if (uploadSession && !archiveIsMade && archiveStep.isDemoSession())
    {
        shareNote = "not shared: a demo or template is shared once saved as a song of your own";
        return;
    }
    if (archiveIsMade || archiveStep.isDemoSession() || !uploadSession)
    {
        presentSCView();
        return;
    }
    setViewState(State::building);
    beginBuild();
    type = renderOnly;
}

// A share that fails is not treated as a failed export: the reason goes into shareNote, which
// showDone() sets behind the file name.
void ExportViewController::presentSCView()
{
    if (composer == nullptr || !composer->isAvailable())
    {
        shareNote = ShareComposer::notAvailableText;
        return;
    }
    auto track = ShareComposer::trackFor(displayName, {}, host.mixdownTransport().getTempo(), {});
    const auto shared = composer->share(track);
    if (!shared.succeeded)
        shareNote = shared.error;
}

void ExportViewController::isDoneZipping()
{
    zipTimer.stop();
    type = archiveMade;
    archiveIsMade = true;
    if (uploadSession)
    {
        // Here the archive is shared by uploading it to the exchange.
        if (const auto started = archiveStep.beginUpload(*this); started.failed())
        {
            isDoneUploading(false, started.getErrorMessage());
            return;
        }
        setViewState(State::uploading);
        exportingProgressBar().setProgress(0.0f);
        zipTimer.start(zipPollSeconds, true);
        return;
    }
    setViewState(State::done);
}

void ExportViewController::isDoneUploading(bool succeeded, const juce::String& error)
{
    zipTimer.stop();
    // Must replace archiveMade, which would make State::done start another share.
    type = uploadEnded;
    archiveIsMade = true;
    if (succeeded)
    {
        sharedAs = archiveStep.downloadName();
        setViewState(State::done);
        return;
    }
    failure = "The session could not be uploaded" + (error.isNotEmpty() ? ": " + error : juce::String());
    setViewState(State::failed);
}

void ExportViewController::didFailZipping(const juce::String& error)
{
    zipTimer.stop();
    failure = "The session file could not be built" + (error.isNotEmpty() ? ": " + error : juce::String());
    setViewState(State::failed);
}

void ExportViewController::refuse(const juce::String& why)
{
    zipTimer.stop();
    running.reset();
    failure = why;
    setViewState(State::failed);
}

// The button is OK after a failure, CANCEL while rendering or building and DISMISS while
// uploading. A cancelled rendering closes through mixdownDidFail() with cancelled set, so it is
// not closed here.
void ExportViewController::exportingCancelTapped()
{
    if (state == State::failed)
    {
        setViewState(State::closing);
        return;
    }
    if (running != nullptr)
        running->cancel();
    if (delegate != nullptr)
        delegate->exportViewControllerDidCancelExport(*this);
    // By now the WAV file is rendered, so stopping the upload ends in the done panel with a note
    // and not in closing.
    if (state == State::uploading)
    {
        archiveStep.cancelUpload();
        zipTimer.stop();
        type = uploadEnded;
        shareNote = "the upload was stopped: the song was not shared";
        setViewState(State::done);
    }
}

void ExportViewController::exportDoneOkTapped()
{
    setViewState(State::closing);
}

void ExportViewController::mixdownDidUpdateProgress(Mixdown& mixdown, float value)
{
    progressBar->setProgress(value);
    // The time shown is how far the rendering has come: 0.5 of a song of 180 seconds reads "1:30".
    statusLabel->setText(fileName + ".wav (" + timeText(value * mixdown.totalLength()) + ")");
}

void ExportViewController::mixdownDidFinish(Mixdown& mixdown)
{
    savedPath = mixdown.fullPathForSavedFile().getFullPathName();
    setViewState(State::done);
}

void ExportViewController::mixdownDidFail(Mixdown&, const juce::String& error, bool cancelled)
{
    // A cancel is no failure, so it closes the panel without showing a reason.
    if (cancelled)
    {
        setViewState(State::closing);
        return;
    }
    failure = error;
    setViewState(State::failed);
}

} // namespace orvane
