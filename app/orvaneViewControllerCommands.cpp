// The session commands of the root controller: saving from the save popover, the auto-save after each
// recording, the share reminder, the spinner, the screenshot and the start of an export.
#include "app/orvaneViewController.h"
#include "engine/Transport.h"
#include "host/HistoryManager.h"
#include "host/MachineViewController.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitTimer.h"
#include "sessions/SaveSessionViewController.h"
#include "sessions/SessionManager.h"
#include "sessions/SessionNames.h"
#include "sessions/ShareReminderViewController.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace orvane
{

struct orvaneViewController::CommandState final : ShareReminderDelegate, platform::ui::Popover::Delegate
{
    explicit CommandState(orvaneViewController& owner)
        : root(owner), settleWatch([this] { root.checkSettled(); })
    {
    }

    void shareReminderDidTapOK(ShareReminderViewController&) override
    {
        // The reminder asks the player to share: the song goes to the exchange too.
        root.exportAudio(0, true, true);
    }
    void shareReminderDidDismiss(ShareReminderViewController& reminder) override
    {
        if (reminderView.get() != &reminder)
            return;
        reminder.view().removeFromSuperview();
        // Released once the fade that called this has unwound.
        auto leaving = std::shared_ptr<ShareReminderViewController>(std::move(reminderView));
        root.queueStep([leaving] {});
    }
    void popoverDidDismiss(platform::ui::Popover&) override
    {
        auto leaving = std::make_shared<
            std::pair<std::unique_ptr<platform::ui::Popover>, std::unique_ptr<SaveSessionViewController>>>(
            std::move(savePopover), std::move(saveContent));
        root.queueStep([leaving] {});
    }

    orvaneViewController& root;
    platform::MainThreadQueue* queue = nullptr;
    platform::UserDefaults* defaults = nullptr;
    std::shared_ptr<OVSession> autoSave;
    double lastAutoSave = 0.0;
    juce::MemoryBlock keptState;
    /** Polls the machines of a song just opened until they have settled. */
    platform::ui::ToolkitTimer settleWatch;
    int settleChecks = 0;
    std::unique_ptr<SaveSessionViewController> saveContent;
    std::unique_ptr<platform::ui::Popover> savePopover;
    std::vector<platform::ui::Control::TargetAttachment> saveActions;
    std::unique_ptr<platform::ui::Spinner> spinner;
    std::unique_ptr<platform::ui::Label> spinnerTitle;
    std::unique_ptr<ShareReminderViewController> reminderView;
    std::unique_ptr<platform::ui::ImageView> closingCover;
    std::unique_ptr<platform::ui::AlertView> notice;
    std::unique_ptr<platform::ui::AlertView> settingsNotice;
    /** What the open settings alert says, a line per refused setting. */
    juce::StringArray refusedSettings;
    platform::UserDefaults::TellerAttachment refusalTeller;
};

orvaneViewController::CommandState& orvaneViewController::commandState() const
{
    if (commands == nullptr)
        const_cast<orvaneViewController*>(this)->commands =
            std::make_shared<CommandState>(const_cast<orvaneViewController&>(*this));
    return *commands;
}

void orvaneViewController::setCommandQueue(platform::MainThreadQueue* queue)
{
    commandState().queue = queue;
}

void orvaneViewController::setSessionDefaults(platform::UserDefaults* defaults)
{
    commandState().defaults = defaults;
}

void orvaneViewController::tellRefusedSettings(platform::UserDefaults& defaults)
{
    commandState().refusalTeller = defaults.tellRefusalsTo(
        [this](const juce::String& what, const juce::String& reason)
        {
            std::cerr << "settings: " << what << " not remembered: " << reason << std::endl;
            auto& state = commandState();
            // A second alert of its own would hide the first: one alert gathers them while it is open.
            if (state.settingsNotice != nullptr && !state.settingsNotice->isOpen())
                state.refusedSettings.clear();
            state.refusedSettings.add(what.substring(0, 1).toUpperCase() + what.substring(1) +
                                      " will not be remembered: " + reason);
            // Not while the view is being made: the line waits for the next refusal's alert.
            if (!isViewLoaded())
                return;
            state.settingsNotice = std::make_unique<platform::ui::AlertView>(
                "Settings not remembered", state.refusedSettings.joinIntoString("\n"),
                juce::StringArray{ "OK" });
            state.settingsNotice->show(view());
        });
}

platform::ui::AlertView* orvaneViewController::settingsNotice() const
{
    return commandState().settingsNotice.get();
}

SaveSessionViewController* orvaneViewController::savePopoverContent() const
{
    return commandState().saveContent.get();
}

ShareReminderViewController* orvaneViewController::shareReminder() const
{
    return commandState().reminderView.get();
}

platform::ui::Spinner* orvaneViewController::saveSpinner() const
{
    return commandState().spinner.get();
}

std::shared_ptr<OVSession> orvaneViewController::autoSaveSession() const
{
    return commandState().autoSave;
}

double orvaneViewController::lastAutoSaveTime() const
{
    return commandState().lastAutoSave;
}

juce::MemoryBlock& orvaneViewController::keptState() const
{
    return commandState().keptState;
}

namespace
{
/** A preset lands within a few blocks of its read; a machine that has not settled in ten seconds never
    will (its preset could not be read), and changes keep counting from the song as it was read. */
constexpr double settleCheckSeconds = 0.05;
constexpr int settleChecksAtMost = 200;
} // namespace

void orvaneViewController::watchSettling()
{
    auto& state = commandState();
    state.settleChecks = 0;
    state.settleWatch.stop();
    for (const auto& panel : machineList)
        if (panel->isSettling())
        {
            state.settleWatch.start(settleCheckSeconds, true);
            return;
        }
}

void orvaneViewController::checkSettled()
{
    auto& state = commandState();
    const bool settling = std::any_of(machineList.begin(), machineList.end(),
                                      [](const auto& panel) { return panel->isSettling(); });
    if (settling && ++state.settleChecks < settleChecksAtMost)
        return;
    state.settleWatch.stop();
    for (const auto& panel : machineList)
        panel->takeBackSongStartingValues(true);
    if (!settling && !machineList.empty())
        keptState() = currentState();
}

void orvaneViewController::queueStep(std::function<void()> step)
{
    if (auto* queue = commandState().queue)
        queue->post(std::move(step));
    else
        step();
}

//==============================================================================
// The popover's commands

void orvaneViewController::deleteAutoSaveSession()
{
    auto& state = commandState();
    if (state.autoSave == nullptr)
        return;
    // The auto-save opened as the song is the song: it is never thrown away under the player.
    if (state.autoSave == sessionManager().currentSession())
    {
        state.autoSave.reset();
        return;
    }
    if (!sessionManager().deleteSession(*state.autoSave))
    {
        mSessionProblems = { sessionManager().getLastError() };
        reportSessionProblems();
    }
    state.autoSave.reset();
}

bool orvaneViewController::saveCurrentSessionWithScreenshot()
{
    auto& store = sessionManager();
    store.setDelegate(this);
    auto saved = store.saveSession(store.currentSession());
    if (saved == nullptr)
    {
        // The song stays open and current, and its auto-save stays: the player can free room and try again.
        keptState().reset();
        reportSaveFailure(store.getLastError());
        return false;
    }
    store.setCurrentSession(saved);
    songSaved(*saved);
    return true;
}

void orvaneViewController::songSaved(const OVSession& saved)
{
    // Only now is the auto-save's content safe elsewhere.
    deleteAutoSaveSession();
    if (auto written = saved.saveScreenshot(makeScreenshot(), 1.0f); written.failed())
    {
        mSessionProblems = { "The song was saved, but not its picture: " + written.getErrorMessage() };
        reportSessionProblems();
    }
}

void orvaneViewController::quickSaveSession()
{
    queueStep([this] { dismissSavePopover(); });
    showSaveSpinner();
    // A failed save says so itself and keeps the song open; nothing follows it here.
    queueStep([this] { (void)saveCurrentSessionWithScreenshot(); });
    queueStep([this] { dismissSaveSpinner(); });
}

void orvaneViewController::saveDuplicateSession()
{
    queueStep([this] { dismissSavePopover(); });
    showSaveSpinner();
    queueStep(
        [this]
        {
            // The copy is of the folder as last saved with the live state written into it, listed only once
            // it holds the song: a failure leaves no copy, and the song it came from open.
            auto& store = sessionManager();
            store.setDelegate(this);
            const auto source = store.currentSession();
            const auto copy = source != nullptr ? store.saveSessionAsCopy(*source) : nullptr;
            if (copy == nullptr)
            {
                keptState().reset();
                reportSaveFailure(source != nullptr ? store.getLastError() : "No song is open to be saved.");
                return;
            }
            store.setCurrentSession(copy);
            songSaved(*copy);
            HistoryManager::sharedHistoryManager().clear();
        });
    queueStep([this] { dismissSaveSpinner(); });
}

void orvaneViewController::saveAndCloseSession()
{
    queueStep([this] { dismissSavePopover(); });
    showSaveSpinner();
    // The song closes only once it is saved; a failed save leaves it open where the player was.
    auto saved = std::make_shared<bool>(false);
    queueStep([this, saved] { *saved = saveCurrentSessionWithScreenshot(); });
    queueStep(
        [this, saved]
        {
            if (*saved && showSongBrowser)
                showSongBrowser();
        });
    queueStep(
        [this, saved]
        {
            if (*saved)
                clearSession();
            dismissSaveSpinner();
        });
}

void orvaneViewController::closeSession()
{
    deleteAutoSaveSession();
    queueStep([this] { dismissSavePopover(); });
    auto& state = commandState();
    auto current = sessionManager().currentSession();
    state.closingCover = std::make_unique<platform::ui::ImageView>(
        current != nullptr ? current->getScreenshotOfType(0) : juce::Image());
    auto* cover = state.closingCover.get();
    cover->setFrame(view().bounds());
    cover->setAlpha(0.0f);
    view().addSubview(*cover);
    platform::ui::View::animate(
        0.5, [cover] { cover->setAlpha(1.0f); },
        [this](bool)
        {
            clearSession();
            if (showSongBrowser)
                showSongBrowser();
            auto& closing = commandState();
            if (closing.closingCover != nullptr)
                closing.closingCover->removeFromSuperview();
            closing.closingCover.reset();
        });
}

//==============================================================================
// Recording

bool orvaneViewController::doAutoSave()
{
    auto& state = commandState();
    auto& store = sessionManager();
    state.lastAutoSave = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    if (state.autoSave == nullptr)
    {
        // Listed only once it holds the song, as a copy is: a kill or a failing disk leaves no empty song.
        store.setDelegate(this);
        const auto name = "Auto Save " + juce::Time::getCurrentTime().formatted("%I:%M %p");
        state.autoSave = store.saveNewSession(name, false);
        if (state.autoSave == nullptr)
        {
            // The hidden copy may have been written: the work is still unsaved.
            keptState().reset();
            reportSaveFailure("The automatic save could not be made: " + store.getLastError());
            return false;
        }
        return true;
    }
    if (auto written = writeSessionToFolder(state.autoSave->folder()); written.failed())
    {
        reportSaveFailure("The automatic save could not be made: " + written.getErrorMessage());
        return false;
    }
    return true;
}

bool orvaneViewController::keepUnsavedWork()
{
    // A closed song, or none: nothing on screen is the player's.
    if (mTransportViewController == nullptr || machineList.empty() ||
        sessionManager().currentSession() == nullptr)
        return true;
    // The take ends as the record button ends it: what was played is in the loops.
    const bool recording = mTransport != nullptr && mTransport->isRecording();
    if (recording)
        mTransport->setRecording(false);
    if (!recording && !hasUnsavedChanges())
        return true;
    return doAutoSave();
}

bool orvaneViewController::warnIfNothingCanBeSaved()
{
    auto writable = sessionManager().checkCanSave();
    if (writable.wasOk())
        return true;
    std::cerr << "session: " << writable.getErrorMessage() << std::endl;
    showNotice("Nothing can be saved",
               writable.getErrorMessage() + "\nSongs and changes made now are lost when the program ends.");
    return false;
}

void orvaneViewController::recordToggle(bool recording)
{
    auto& defaults =
        commandState().defaults != nullptr ? *commandState().defaults : platform::UserDefaults::standard();
    if (recording)
    {
        ShareReminderViewController::incrementRecordCount(defaults);
        return;
    }
    if (ShareReminderViewController::handleReminder(defaults))
        showShareReminder();
    doAutoSave();
}

void orvaneViewController::showShareReminder()
{
    auto& state = commandState();
    auto& defaults = state.defaults != nullptr ? *state.defaults : platform::UserDefaults::standard();
    state.reminderView = std::make_unique<ShareReminderViewController>(defaults);
    auto& reminder = *state.reminderView;
    reminder.setDelegate(&state);
    auto& page = reminder.view();
    page.setFrame(view().bounds());
    view().addSubview(page);

    auto* bubble = reminder.popover();
    const auto size = bubble->frame();
    juce::Point<float> anchor{ view().bounds().getCentreX(), 60.0f };
    if (auto* button = sessionsButton())
    {
        const auto frame = button->convertRectTo(button->bounds(), &view());
        anchor = { frame.getCentreX(), frame.getBottom() };
    }
    const juce::Rectangle<float> target(anchor.x - 0.1f * size.getWidth(), anchor.y, size.getWidth(),
                                        size.getHeight());
    bubble->setFrame(target.translated(0.0f, 20.0f));
    platform::ui::View::animate(ShareReminderViewController::fadeDuration,
                                [bubble, target, &page]
                                {
                                    bubble->setFrame(target);
                                    page.setAlpha(1.0f);
                                });
}

//==============================================================================
// Pictures and the spinner

juce::Image orvaneViewController::makeScreenshot()
{
    // The picture is of the song: the save's spinner, on screen while it is taken, stays out of it.
    auto& state = commandState();
    std::vector<platform::ui::View*> hidden;
    for (platform::ui::View* shown : { static_cast<platform::ui::View*>(state.spinner.get()),
                                       static_cast<platform::ui::View*>(state.spinnerTitle.get()) })
        if (shown != nullptr && !shown->isHidden())
        {
            shown->setHidden(true);
            hidden.push_back(shown);
        }
    for (const auto& panel : machineList)
        panel->beginScreenshot();
    auto image = view().snapshot(1.0f);
    for (const auto& panel : machineList)
        panel->endScreenshot();
    for (auto* shown : hidden)
        shown->setHidden(false);
    return image;
}

void orvaneViewController::showSaveSpinner()
{
    auto& state = commandState();
    if (state.spinner == nullptr)
    {
        state.spinner = std::make_unique<platform::ui::Spinner>(platform::ui::Spinner::Style::large);
        state.spinnerTitle = std::make_unique<platform::ui::Label>();
        state.spinnerTitle->setText("Saving...");
        state.spinnerTitle->setTextColour(platform::ui::Style::text);
        state.spinnerTitle->setAlignment(platform::ui::TextAlignment::centre);
    }
    const auto centre = view().bounds().getCentre();
    const auto side = platform::ui::Spinner::sideFor(platform::ui::Spinner::Style::large);
    state.spinner->setFrame(juce::Rectangle<float>(side, side).withCentre(centre).toNearestInt().toFloat());
    state.spinnerTitle->setFrame(juce::Rectangle<float>(200.0f, 24.0f)
                                     .withCentre(centre.translated(0.0f, side))
                                     .toNearestInt()
                                     .toFloat());
    view().addSubview(*state.spinner);
    view().addSubview(*state.spinnerTitle);
    state.spinner->startAnimating();
}

void orvaneViewController::dismissSaveSpinner()
{
    auto& state = commandState();
    if (state.spinner == nullptr)
        return;
    state.spinner->stopAnimating();
    state.spinner->removeFromSuperview();
    state.spinnerTitle->removeFromSuperview();
}

//==============================================================================
// The popover and exports

void orvaneViewController::presentSavePopover(platform::ui::View& anchor, const juce::String& sessionName)
{
    auto& state = commandState();
    if (mTransport != nullptr && mTransport->isPlaying())
        mTransport->stop();
    auto name = sessionName;
    if (name.isEmpty())
        if (auto current = sessionManager().currentSession())
            name = current->name();
    state.saveContent =
        std::make_unique<SaveSessionViewController>(name, SessionManager::standardFolders().resources);
    auto& content = *state.saveContent;
    content.view();
    using platform::ui::Control;
    state.saveActions.clear();
    const auto wire = [&](platform::ui::Button* button, std::function<void()> command)
    {
        state.saveActions.push_back(button->addTarget(
            [command = std::move(command)](Control&, Control::Event) { command(); }, Control::touchUpInside));
    };
    wire(content.quickSaveBtn(), [this] { quickSaveSession(); });
    wire(content.saveDuplicateBtn(), [this] { saveDuplicateSession(); });
    wire(content.saveAndCloseBtn(), [this] { saveAndCloseSession(); });
    wire(content.closeBtn(), [this] { closeSession(); });
    // Here a share is the upload to the exchange, as the share reminder's.
    wire(content.shareOnSoundCloudBtn(), [this] { exportAudio(0, true, true); });
    wire(content.renderToWavBtn(), [this] { exportAudio(3, true); });
    wire(content.audioCopyBtn(), [this] { exportAudio(4, true); });

    state.savePopover = std::make_unique<platform::ui::Popover>(content);
    state.savePopover->setDelegate(&state);
    state.savePopover->setPopoverContentSize(
        { content.view().frame().getWidth(), content.view().frame().getHeight() });
    state.savePopover->presentFromRect(anchor.convertRectTo(anchor.bounds(), &view()), view(),
                                       platform::ui::ArrowDirection::up, true);
}

void orvaneViewController::dismissSavePopover()
{
    auto& state = commandState();
    if (state.savePopover != nullptr)
        state.savePopover->dismiss(true);
    state.saveActions.clear();
    // Kept until the step that dismissed it has returned: its buttons may be on the stack.
    auto leaving = std::make_shared<
        std::pair<std::unique_ptr<platform::ui::Popover>, std::unique_ptr<SaveSessionViewController>>>(
        std::move(state.savePopover), std::move(state.saveContent));
    if (state.queue != nullptr)
        state.queue->post([leaving] {});
}

void orvaneViewController::exportAudio(int exportType, bool wholeSong, bool uploadSession)
{
    dismissSavePopover();
    if (startExport)
    {
        startExport(exportType, wholeSong, uploadSession);
        return;
    }
    showNotice("Export", "Exporting songs is not part of this version yet.");
}

void orvaneViewController::showNotice(const juce::String& title, const juce::String& message)
{
    auto& state = commandState();
    state.notice = std::make_unique<platform::ui::AlertView>(title, message, juce::StringArray{ "OK" });
    state.notice->show(view());
}

platform::ui::AlertView* orvaneViewController::notice() const
{
    return commandState().notice.get();
}

} // namespace orvane
