#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ViewController.h"
#include "sequencer/SettingsViewControllerDelegate.h"
#include "sequencer/TempoSteppers.h"
#include "ui/controls/IncredibleButton.h"
#include "ui/controls/IncredibleLabel.h"
#include "ui/controls/MenuPictures.h"
#include "ui/controls/OnOffSlideButton.h"

#include <memory>
#include <vector>

namespace orvane
{

class AnalyticsClient;
class WirelessSyncStart;
class LinkOpener;
class MidiManager;
class WebViewController;
class SyncStartAboutViewController;

/** The "SESSION SETTINGS" popover of the transport: MIDI learn, the MIDI sources, the tempo in whole and
    hundredth beats per minute with steppers and tap tempo, the shuffle, the record count-in, and the sync
    link's button with its state.

    Its owner (the transport panel) is its delegate and keeps it for its whole life; the popover and the
    navigation controller around it are made with it and are its own. The hub and the link must outlive it.
    Main thread only. */
class SettingsViewController final : public platform::ui::ViewController
{
public:
    static constexpr const char* sessionSettingsTitle = "SESSION SETTINGS";
    static constexpr float width = 320.0f;
    static constexpr float height = 330.0f;
    /** The navigation bar above the content. */
    static constexpr float barHeight = 40.0f;
    static constexpr float shuffleStep = 0.01f;

    static constexpr const char* syncStartOffTitle = "SyncStart: OFF";
    static constexpr const char* syncStartSearchingTitle = "SyncStart: SEARCHING";
    static constexpr const char* syncStartMasterTitle = "SyncStart: MASTER";
    static constexpr const char* syncStartSlaveTitle = "SyncStart: SLAVE";
    static constexpr const char* syncStartLitPicture = glossLedButtonLitPicture;
    static constexpr const char* syncStartIdlePicture = glossLedButtonIdlePicture;
    static constexpr const char* noSourcesText = "None";
    static constexpr const char* connectSyncStartEvent = "Connect SyncStart";

    explicit SettingsViewController(MidiManager& hub);
    ~SettingsViewController() override;

    /** A settings controller in a navigation controller in a popover with the framework's popover frame. */
    static std::unique_ptr<SettingsViewController> settingsInPopover(MidiManager& hub);

    SettingsViewControllerDelegate* delegate() const { return mDelegate; }
    void setDelegate(SettingsViewControllerDelegate* newDelegate) { mDelegate = newDelegate; }
    platform::ui::Popover* popover() const { return mPopover.get(); }
    WirelessSyncStart* syncStart() const { return mSyncStart; }
    void setSyncStart(WirelessSyncStart* link) { mSyncStart = link; }
    /** Where the link's state and the about page's visits are counted; none: nowhere. */
    void setAnalytics(AnalyticsClient* client) { mAnalytics = client; }
    /** The root controller the about page is presented from, and the opener for its links (the system's
        without one). */
    void setPresenter(platform::ui::ViewController* root) { mPresenter = root; }
    void setLinkOpener(LinkOpener* opener) { mOpener = opener; }

    /** Labels and the link's button from the values held. */
    void updateViews();
    /** The source label cycles through the hub's source names. */
    void updateMidiLearnSources();
    void tempoValueChanged(float tempo);
    void shuffleValueChanged(float shuffle);
    void recordCountInValueChanged();
    void midiLearnPressed();
    /** Closes the popover and shows the MIDI learn guide page over the root controller. */
    void midiLearnGuidePressed();
    WebViewController* midiLearnGuide() const { return mMidiLearnGuide.get(); }
    /** The bundle's guide page on MIDI learn. */
    static constexpr const char* midiLearnGuidePage = "theorvane.html";
    /** Turns the link off while it is on (looking for a peer or linked), else on to look for one. */
    void syncStartPressed();
    /** Closes the popover and shows the link's about page over the root controller. */
    void aboutSyncStartPressed();
    /** Shows the link's state on its button; while connected each refresh counts the connection. */
    void updateSyncStartViews();
    SyncStartAboutViewController* syncStartAbout() const { return mSyncStartAbout.get(); }

    /** What the link's button says: off, on and looking for a peer, or linked and leading or following. */
    enum class SyncStartState
    {
        off,
        searching,
        master,
        slave,
    };
    static SyncStartState syncStartState(const WirelessSyncStart* link);
    static const char* syncStartTitle(SyncStartState state);
    // Shuffle is held to ten-thousandths as it is stepped (SteppedValue).
    /** "%d" of shuffle x 100, truncated, read to ten-thousandths first. */
    static juce::String shuffleText(float shuffle);

    float tempo() const { return mTempo; }
    float shuffleValue() const { return mShuffleValue; }

    // The layout's parts, read by tests and the gallery.
    TempoSteppers& tempoSteppers() const { return *mTempoSteppers; }
    IncredibleButton& upShuffle() const { return *mUpShuffle; }
    IncredibleButton& downShuffle() const { return *mDownShuffle; }
    platform::ui::Label& shuffleValueLabel() const { return *mShuffleValueLabel; }
    OnOffSlideButton& recordCountInSwitch() const { return *mIsRecordCountInSwitch; }
    platform::ui::Button& syncStartButton() const { return *mSyncStartButton; }
    platform::ui::Button& aboutSyncStartButton() const { return *mAboutSyncStartButton; }
    platform::ui::Button& midiLearnButton() const { return *mMidiLearnButton; }
    platform::ui::Button& midiLearnGuideButton() const { return *mMidiLearnGuideButton; }
    IncredibleLabel& midiLearnSourcesLabel() const { return *mMidiLearnSourcesLabel; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    MidiManager& hub;
    SettingsViewControllerDelegate* mDelegate = nullptr;
    WirelessSyncStart* mSyncStart = nullptr;
    AnalyticsClient* mAnalytics = nullptr;
    platform::ui::ViewController* mPresenter = nullptr;
    LinkOpener* mOpener = nullptr;
    std::unique_ptr<SyncStartAboutViewController> mSyncStartAbout;
    std::unique_ptr<WebViewController> mMidiLearnGuide;
    std::unique_ptr<platform::ui::NavigationController> mNavigation;
    std::unique_ptr<platform::ui::Popover> mPopover;

    float mTempo = 120.0f;
    float mShuffleValue = 0.0f;

    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    std::unique_ptr<TempoSteppers> mTempoSteppers;
    platform::ui::Button* mMidiLearnButton = nullptr;
    platform::ui::Button* mMidiLearnGuideButton = nullptr;
    IncredibleLabel* mMidiLearnSourcesLabel = nullptr;
    IncredibleButton* mUpShuffle = nullptr;
    IncredibleButton* mDownShuffle = nullptr;
    platform::ui::Label* mShuffleValueLabel = nullptr;
    platform::ui::View* mRecordCountInBox = nullptr;
    OnOffSlideButton* mIsRecordCountInSwitch = nullptr;
    platform::ui::Button* mSyncStartButton = nullptr;
    platform::ui::Button* mAboutSyncStartButton = nullptr;
};

} // namespace orvane
