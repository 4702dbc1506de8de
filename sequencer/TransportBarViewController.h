#pragma once

#include "host/HostServices.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ToolkitTimer.h"
#include "sequencer/TransportViewController.h"

#include <memory>
#include <vector>

namespace orvane
{

class HistoryManager;
class HistoryViewController;
class WebViewController;

/** One layout of the transport bar: the transport's buttons, the position and loop labels, the session
    button and the host's buttons, laid out along the top of the screen. The loop-cell layout has the
    loop-write switch; the plain one does not. The view owns its subviews. Message thread only. */
class TransportControlView : public platform::ui::View
{
public:
    static constexpr float height = 60.0f;
    static constexpr float width = 1024.0f;

    /** Lays out the bar of a layout (1 plain, 2 loop cells). */
    explicit TransportControlView(int mode);

    int mode() const { return layoutMode; }

    platform::ui::Button play, record, loop, click, sessions, history, settings, createDevice, route, swipe,
        sequencerGuide, backwards, forwards;
    platform::ui::Label positionLabel, cellLabel;
    /** In the loop-cell layout only. */
    std::unique_ptr<OnOffSlideButton> loopWrite;

private:
    int layoutMode;
};

/** The transport panel as the host shows it: its view is the bar along the top of the screen. The bar
    follows the transport (button states, the position and the current loop, refreshed every 0.05 s while
    the transport plays and once after any change), switches to the loop-cell layout while a loop-cell
    machine exists, turns its session button into the zoom button while the surface is zoomed in and into
    the piano roll's button while one is open, shows the trash area while a machine is dragged off the
    surface, and opens the undo history and the session settings in popovers.

    The surface is reached through the root controller's link to it; the bar is the root controller's link
    to the transport bar. Message thread only. */
class TransportBarViewController : public TransportViewController,
                                   public TransportBarLink,
                                   public platform::ui::Popover::Delegate
{
public:
    static constexpr int noMode = 0;
    static constexpr int plainMode = 1;
    static constexpr int loopCellMode = 2;
    /** The machine class whose machines bring the loop-cell layout. */
    static constexpr const char* loopCellClassName = "CellSequenceController";
    static constexpr double displayInterval = 0.05;
    static constexpr double layoutSlideDuration = 0.3;
    static constexpr float sessionIconSize = 34.0f;
    static constexpr const char* sessionTitle = "SESSION";

    explicit TransportBarViewController(int bufferSize, std::unique_ptr<Transport> transportToUse = nullptr,
                                        SyncStartManager* relay = nullptr);
    ~TransportBarViewController() override;

    /** The class of this panel for TransportViewController::addTo. */
    static MachineClass barClass(SyncStartManager* relay = nullptr);

    /** The label texts: bar.beat (or the count-in beat) and "LOOP B2:" for loop 10. */
    static juce::String loopLabelText(int sequenceIndex);

    // Layout --------------------------------------------------------------------------------------------
    void showTransportMode(int mode, bool zoomed, bool animated);
    int transportMode() const { return mTransportMode; }
    bool isZoomed() const { return mIsZoomed; }
    TransportControlView* controlView() const { return mTransportControlView.get(); }
    void updateButtonStates(bool animated) override;
    void updateSessionButton();

    // Trash ---------------------------------------------------------------------------------------------
    void showTrashView(bool show, bool animated);
    bool isTrashShowing() const { return mIsTrashShowing; }
    platform::ui::View& trashView() { return mTrashView; }
    platform::ui::ImageView& trashIconImage() { return mTrashIconImage; }

    // Popovers ------------------------------------------------------------------------------------------
    void historyPressed(platform::ui::Button& sender);
    void settingsBtnPressed(platform::ui::Button& sender);
    /** The undo list's popover while it exists: made on a press, gone once dismissed. */
    platform::ui::Popover* historyPopover() const { return mHistoryPopover.get(); }
    void setHistory(HistoryManager& history) { mHistoryList = &history; }

    // Piano roll and screenshot -------------------------------------------------------------------------
    /** An open piano roll: the session button shows its machine's icon and the guide button shows. */
    void setSequencer(MachineViewController* machine) override;
    void removeSequencer() override;
    /** Shows the sequencing guide page over the root controller. */
    void sequencerGuidePressed();
    WebViewController* sequencerGuide() const { return mSequencerGuide.get(); }
    /** The bundle's guide page on sequencing. */
    static constexpr const char* sequencerGuidePage = "sequencing.html";
    void beginScreenshot();
    void endScreenshot();

    /** The 0.05 s refresh runs only while the transport plays or a refresh is owed. */
    bool isDisplayTimerRunning() const { return mTimer.isRunning(); }

    // TransportBarLink
    void updateMidiLearnSources() override;
    void route() override;

    void updateTimeDisplay() override;

    // The popovers' delegate: a dismissed popover's button goes dark; the undo list's popover goes.
    bool popoverShouldDismiss(platform::ui::Popover& popover) override;
    void popoverDidDismiss(platform::ui::Popover& popover) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void didAddMachine(const platform::ui::Notification& notice);
    void didRemoveMachine(const platform::ui::Notification& notice);
    void setupViewForMode(int mode);
    /** The piano roll's buttons on the bar: its guide, no loop or swipe button. */
    void showSequencerButtons();
    void installControlView(std::unique_ptr<TransportControlView> bar, bool animated);
    void connectButtons(TransportControlView& bar);
    void timerFired();
    MachineSurface* surface() const;

    std::unique_ptr<TransportControlView> mTransportControlView;
    /** The bar sliding away while a new one slides in. */
    std::unique_ptr<TransportControlView> mLeavingControlView;
    std::vector<platform::ui::Control::TargetAttachment> barTargets;
    int mTransportMode = noMode;
    bool mIsZoomed = false;
    bool mIsTrashShowing = false;
    platform::ui::View mTrashView;
    platform::ui::ImageView mTrashIconImage;
    std::unique_ptr<platform::ui::ImageView> mSequencerDeviceIcon;
    MachineViewController* mSequencerMachine = nullptr;
    bool mSequencerShown = false; // between setSequencer and removeSequencer

    std::unique_ptr<HistoryViewController> mHistoryController;
    std::unique_ptr<platform::ui::Popover> mHistoryPopover;
    std::unique_ptr<WebViewController> mSequencerGuide;
    HistoryManager* mHistoryList = nullptr;

    platform::ui::ToolkitTimer mTimer{ [this] { timerFired(); } };
    juce::String shownPosition, shownLoop;
    bool wasPlaying = false;

    platform::ui::NotificationCenter::Observation addObservation, removeObservation;

    JUCE_DECLARE_NON_COPYABLE(TransportBarViewController)
};

} // namespace orvane
