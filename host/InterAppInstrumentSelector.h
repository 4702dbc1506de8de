#pragma once

#include "engine/Transport.h"
#include "host/InterAppInstrumentSelectorDelegate.h"
#include "host/InterAppNodeRegistry.h"
#include "host/InterAppSelectorCell.h"
#include "host/RemoteAU.h"
#include "host/RemoteUnit.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/ViewController.h"
#include "ui/controls/SmallSpinnerView.h"

#include <memory>
#include <optional>
#include <vector>

namespace orvane
{

/** The picker of other inter-app programs: a table of the installed programs of one kind (here the clients
    of the JACK server, see InterAppNodeRegistry), shown in a popover from the select button of its control
    strip. Selecting a program wires it to the host's JACK client and hands it to the delegate; the remove
    button unwires it. While connected, the program may drive the host's transport.

    There is no catalogue of recommended programs on this system: that section stays empty and its header
    says so.

    Threads: main thread; the registry's news and the loss of a connection arrive through the main queue. */
class InterAppInstrumentSelector : public platform::ui::ViewController,
                                   private platform::ui::TableView::DataSource,
                                   private platform::ui::TableView::Delegate,
                                   private platform::ui::Popover::Delegate,
                                   private InterAppSelectorCellDelegate
{
public:
    /** typeOfAudioUnit: instruments and generators, effects and music effects, or any other value for all. */
    static constexpr int instrumentMode = 0;
    static constexpr int effectMode = 1;
    static constexpr int allMode = 2;

    static constexpr float rowHeight = 100.0f;
    static constexpr float headerHeight = 22.0f;
    static constexpr platform::ui::ContentSize popoverSize{ 360.0f, 500.0f };
    static constexpr unsigned anyArrowDirection = 15;
    /** Between the select button's press and the connection, so the picker is off screen first. */
    static constexpr double connectDelay = 0.01;
    /** How often the host's transport and the server's are brought into step while connected. */
    static constexpr double transportSyncInterval = 0.05;

    static constexpr const char* recommendedTitle = "RECOMMENDED";
    static constexpr const char* noRecommendationsTitle = "RECOMMENDED (NONE ON THIS SYSTEM)";
    static constexpr const char* installedTitle = "INSTALLED APPS";
    static constexpr const char* noServerTitle = "INSTALLED APPS (NO JACK SERVER RUNNING)";
    static constexpr const char* noneFoundTitle = "INSTALLED APPS (NONE FOUND)";
    static constexpr const char* pickerTitle = "Select App";
    static constexpr const char* noneText = "NONE";
    static constexpr const char* alertTitle = "Couldn't Connect";
    static const char* const alreadyHostedMessage;
    static const char* const connectionFailedMessage;

    /** What the host tells a connected program of its transport. */
    struct HostTransportState
    {
        bool isPlaying = false;
        bool isRecording = false;
        bool isCycling = false;
        double currentSampleInTimeLine = 0.0;
    };

    /** Remote-control events a program sends. */
    enum RemoteControlEvent
    {
        togglePlayPause = 1,
        toggleRecord = 2
    };

    /** Whether there is anything to connect to: a JACK server answers. */
    static bool interAppReady();

    /** The picker of one mode, wired to the host's JACK client of that name. */
    InterAppInstrumentSelector(
        int audioUnitMode, const juce::String& hostClientName,
        platform::MainThreadQueue& mainQueue = platform::MainThreadQueue::messageManager());
    ~InterAppInstrumentSelector() override;

    // Scanning ----------------------------------------------------------------------------------------------
    void scan();
    void scanWithMode(std::uint32_t type, std::uint32_t type2);
    void scanAll();
    void availableInstrumentsChanged();
    /** The listed program with that description, or nullptr. */
    RemoteAU* remoteAUForDescription(std::uint32_t type, std::uint32_t subtype, std::uint32_t manufacturer);
    const std::vector<RemoteAU>& instruments() const { return mInstruments; }
    /** Whether the last scan reached a JACK server. */
    bool serverAvailable() const { return serverFound; }

    // Connecting --------------------------------------------------------------------------------------------
    void connectRemoteInstrument(RemoteAU remote);
    void disconnectRemoteInstrument();
    void removePressed() { disconnectRemoteInstrument(); }
    void cleanup() { disconnectRemoteInstrument(); }
    void unitPressed();

    const std::optional<RemoteAU>& connectedAU() const { return mConnectedAU; }
    RemoteUnit* remoteUnit() const { return mRemoteUnit.get(); }

    void addAudioUnitPropertyListeners(RemoteUnit* unit);
    void removeAudioUnitPropertyListeners(RemoteUnit* unit);

    // Presentation ------------------------------------------------------------------------------------------
    void showAnimated(bool animated);
    void dismissAnimated(bool animated);
    void cancelTapped() { dismissAnimated(true); }
    void refreshViews();

    platform::ui::Popover* audioUnitSelectPopover() const { return popover.get(); }
    platform::ui::NavigationController* navigationController() const { return navigation.get(); }
    SmallSpinnerView* spinnerView() const { return mSpinnerView.get(); }
    /** The alert shown by the last failed connection, while open. */
    platform::ui::AlertView* alert() const;

    // The control strip
    // ---------------------------------------------------------------------------------------
    platform::ui::View& control() { return *mControl; }
    platform::ui::Button& selectAppButton() { return *mSelectAppButton; }
    platform::ui::Button& removeButton() { return *mRemoveButton; }
    platform::ui::Label& inputSourceName() { return *mInputSourceName; }

    platform::ui::TableView& tableView();
    /** The header text of a section of the table. */
    juce::String titleForSection(int section);

    // Properties --------------------------------------------------------------------------------------------
    int typeOfAudioUnit() const { return mode; }
    void setDelegate(InterAppInstrumentSelectorDelegate* newDelegate) { delegate = newDelegate; }
    InterAppInstrumentSelectorDelegate* getDelegate() const { return delegate; }
    juce::String buttonText;
    std::optional<juce::Colour> cellColor;
    juce::Image emptyButtonImage;
    juce::Image emptyButtonImagePressed;
    platform::ui::Popover::BackgroundFactory popoverBackgroundClass;
    unsigned popoverArrowDirections = anyArrowDirection;
    juce::BorderSize<float> popoverLayoutMargins;

    static juce::String componentTypeString(std::uint32_t type);

    // Transport
    // -----------------------------------------------------------------------------------------------
    /** The transport a connected program follows and drives; not owned. */
    void setTransport(Transport* newTransport) { transport = newTransport; }
    static HostTransportState transportState(const Transport& transport);
    /** An event from the connected program, on the main thread. */
    void remoteControlEvent(int event);
    /** Brings the server's transport and the host's into step: a start or stop the program made on the
        server's transport is taken as its play toggle; otherwise the server follows the host. */
    void syncTransport();

    bool isPlaying = false;
    bool isRecording = false;
    bool playAfterRecord = false;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    // DataSource
    int numberOfSections(platform::ui::TableView&) override;
    int numberOfRows(platform::ui::TableView&, int section) override;
    platform::ui::TableViewCell& cellForRow(platform::ui::TableView& table,
                                            platform::ui::IndexPath path) override;
    juce::String titleForHeader(platform::ui::TableView&, int section) override;
    // Delegate
    float heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override { return rowHeight; }
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath path) override;
    // Popover::Delegate
    void popoverDidDismiss(platform::ui::Popover&) override;
    // InterAppSelectorCellDelegate
    void interAppSelectorCellDidTapSelectButton(InterAppSelectorCell& cell) override;
    void interAppSelectorCellDidTapAppStoreButton(InterAppSelectorCell& cell) override;

    void selectRow(int row);
    void showAlert(const char* message);
    void dropSpinner();
    platform::ui::View* rootView();
    void registryChanged();
    void playToggle();
    void recordToggle();
    void fakeStop();

    int mode;
    juce::String hostClient;
    platform::MainThreadQueue& queue;
    InterAppInstrumentSelectorDelegate* delegate = nullptr;
    Transport* transport = nullptr;

    InterAppNodeRegistry registry;
    std::vector<RemoteAU> mInstruments;
    bool serverFound = false;

    std::optional<RemoteAU> mConnectedAU;
    std::unique_ptr<RemoteUnit> mRemoteUnit;
    /** The connection's loss is watched. */
    bool connectionListening = false;
    /** The program's transport requests are taken (no delegate installed its own listeners). */
    bool remoteEventsListening = false;

    std::unique_ptr<platform::ui::TableView> mTableView;
    std::unique_ptr<platform::ui::View> mControl;
    std::unique_ptr<platform::ui::Button> mSelectAppButton;
    std::unique_ptr<platform::ui::Button> mRemoveButton;
    std::unique_ptr<platform::ui::Label> mInputSourceName;
    platform::ui::Control::TargetAttachment selectTap;
    platform::ui::Control::TargetAttachment removeTap;

    std::unique_ptr<platform::ui::NavigationController> navigation;
    std::unique_ptr<platform::ui::Popover> popover;
    std::unique_ptr<SmallSpinnerView> mSpinnerView;
    /** The last spinner, kept while it fades out. */
    std::unique_ptr<SmallSpinnerView> fadingSpinner;
    std::unique_ptr<platform::ui::AlertView> mAlert;
    std::unique_ptr<platform::ui::ToolkitTimer> connectTimer;
    std::unique_ptr<platform::ui::ToolkitTimer> transportTimer;
    std::optional<bool> lastServerRolling;

    std::shared_ptr<InterAppInstrumentSelector*> alive = std::make_shared<InterAppInstrumentSelector*>(this);
};

} // namespace orvane
