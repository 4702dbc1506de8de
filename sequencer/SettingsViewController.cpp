/*
 * Runs a settings page for tempo, shuffle, record count-in, MIDI learn and a sync link, with help
 * sheets for the last two. On appearing it copies tempo, shuffle and count-in from the delegate; a
 * changed control then stores its value where the page keeps one, passes it to the delegate and
 * redraws through updateViews where there is something to redraw. The look of the sync button is
 * worked out afresh from the link by syncStartState. Delegate, presenter and link may each be
 * null, and the steps that need them are then skipped.
 */
#include "sequencer/SettingsViewController.h"

#include "host/LinkOpener.h"
#include "host/MidiManager.h"
#include "host/WebViewController.h"
#include "platform/AnalyticsClient.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"
#include "sequencer/SteppedValue.h"
#include "sequencer/SyncStartAboutViewController.h"
#include "sequencer/WirelessSyncStart.h"
#include "ui/controls/MenuPictures.h"
#include "ui/controls/OVPopoverBackgroundView.h"
#include "ui/controls/StretchedImageView.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::Label;
using platform::ui::Style;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
Label& settingsCaption(std::vector<std::unique_ptr<View>>& parts, View& parent, Rect frame,
                       const juce::String& text)
{
    auto& label = platform::ui::addOwnedSubview<Label>(parts, parent, frame);
    label.setText(text);
    label.setFont(Fonts::boldSystem(Style::captionSize));
    label.setTextColour(Style::accent);
    return label;
}

// Returns the container, not its frame picture, so callers place their controls in the box's own
// coordinates. The picture is added first and so lies beneath them.
View& box(std::vector<std::unique_ptr<View>>& parts, View& parent, Rect frame)
{
    auto& made = platform::ui::addOwnedSubview<View>(parts, parent, frame);
    auto& frameImage =
        platform::ui::addOwnedSubview<StretchedImageView>(parts, made, boundingBoxPicture, boundingBoxCaps);
    frameImage.setFrame(made.bounds());
    return made;
}
} // namespace

// Only a reference to the hub is kept, so the hub must outlive this controller.
SettingsViewController::SettingsViewController(MidiManager& midiHub) : hub(midiHub)
{
    setTitle(sessionSettingsTitle);
    setPreferredContentSize({ width, height });
}

// Actions are detached while their controls still exist, and the popover goes before the
// navigation controller it was built on.
SettingsViewController::~SettingsViewController()
{
    actions.clear();
    mPopover.reset();
    mNavigation.reset();
}

// The settings object owns both the navigation controller around it and the popover around that,
// so the returned pointer keeps all three alive. The popover is made taller by the bar so that the
// page keeps its full height.
std::unique_ptr<SettingsViewController> SettingsViewController::settingsInPopover(MidiManager& hub)
{
    auto settings = std::make_unique<SettingsViewController>(hub);
    settings->mNavigation = std::make_unique<platform::ui::NavigationController>(*settings);
    settings->mPopover = std::make_unique<platform::ui::Popover>(*settings->mNavigation);
    settings->mPopover->setBackgroundFactory([] { return std::make_unique<OVPopoverBackgroundView>(); });
    settings->mPopover->setPopoverContentSize({ width, height + barHeight });
    return settings;
}

// Creates and places the controls; the shuffle buttons and the count-in switch get their behaviour
// later, in viewDidLoad. The other methods use these pointers unchecked once the view is loaded.
void SettingsViewController::loadView()
{
    auto root = std::make_unique<View>(Rect(0, 0, width, height));
    auto& page = *root;
    page.setBackgroundColour(Style::raised);

    mMidiLearnButton =
        &platform::ui::addOwnedSubview<Button>(parts, page, Button::Type::roundedRect, Rect(10, 12, 96, 36));
    mMidiLearnButton->setTitle("MIDI LEARN");
    mMidiLearnButton->setComponentID("settings-midi-learn");
    actions.push_back(mMidiLearnButton->addTarget([this](Control&, Control::Event) { midiLearnPressed(); },
                                                  Control::touchUpInside));
    mMidiLearnGuideButton =
        &platform::ui::addOwnedSubview<Button>(parts, page, Button::Type::roundedRect, Rect(110, 12, 30, 36));
    mMidiLearnGuideButton->setComponentID("settings-midi-learn-guide");
    mMidiLearnGuideButton->setTitle("?");
    mMidiLearnGuideButton->setFont(Fonts::boldSystem(Style::bodySize));
    actions.push_back(mMidiLearnGuideButton->addTarget(
        [this](Control&, Control::Event) { midiLearnGuidePressed(); }, Control::touchUpInside));
    settingsCaption(parts, page, Rect(152, 10, 158, 14), "MIDI SOURCES");
    mMidiLearnSourcesLabel =
        &platform::ui::addOwnedSubview<IncredibleLabel>(parts, page, Rect(152, 26, 158, 22));

    // The steppers are given the address of mTempo as well as a callback, so this controller must
    // not move while they exist. viewWillAppear can change mTempo directly, and updateViews then
    // shows it.
    mTempoSteppers = std::make_unique<TempoSteppers>(page, juce::Point<float>(10, 60), &mTempo,
                                                     [this](float tempo) { tempoValueChanged(tempo); });

    auto& shuffleBox = box(parts, page, Rect(10, 166, 145, 96));
    settingsCaption(parts, shuffleBox, Rect(12, 6, 120, 14), "SHUFFLE (%)");
    mShuffleValueLabel = &platform::ui::addOwnedSubview<Label>(parts, shuffleBox, Rect(8, 26, 70, 48));
    mShuffleValueLabel->setFont(Fonts::named(Fonts::segmentFamily, 34.0f));
    mShuffleValueLabel->setTextColour(Style::ledBlue);
    mShuffleValueLabel->setAlignment(platform::ui::TextAlignment::right);
    // Captures locals by reference, which is fine only because it is called within loadView and
    // not stored.
    const auto shuffleStepper = [&](Rect frame, const juce::String& text) -> IncredibleButton&
    {
        auto& button = platform::ui::addOwnedSubview<IncredibleButton>(parts, shuffleBox, frame);
        button.setTitle(text);
        button.setBackgroundColour(Style::raised);
        button.setBorderWidth(1.0f);
        button.setBorderColour(Style::border);
        button.setCornerRadius(Style::smallRadius);
        return button;
    };
    mUpShuffle = &shuffleStepper(Rect(100, 20, 34, 30), "+");
    mDownShuffle = &shuffleStepper(Rect(100, 56, 34, 30), "-");

    mRecordCountInBox = &box(parts, page, Rect(165, 166, 145, 96));
    settingsCaption(parts, *mRecordCountInBox, Rect(12, 6, 125, 14), "RECORD COUNT-IN");
    mIsRecordCountInSwitch =
        &platform::ui::addOwnedSubview<OnOffSlideButton>(parts, *mRecordCountInBox, Rect(25, 42, 94, 27));

    // Gets no title or picture here because both depend on the link; updateSyncStartViews supplies
    // them.
    mSyncStartButton =
        &platform::ui::addOwnedSubview<Button>(parts, page, Button::Type::custom, Rect(10, 276, 252, 40));
    mSyncStartButton->setComponentID("settings-syncstart");
    mSyncStartButton->setFont(Fonts::boldSystem(Style::bodySize));
    actions.push_back(mSyncStartButton->addTarget([this](Control&, Control::Event) { syncStartPressed(); },
                                                  Control::touchUpInside));
    mAboutSyncStartButton = &platform::ui::addOwnedSubview<Button>(parts, page, Button::Type::roundedRect,
                                                                   Rect(268, 276, 42, 40));
    mAboutSyncStartButton->setComponentID("settings-about-syncstart");
    mAboutSyncStartButton->setTitle("?");
    mAboutSyncStartButton->setFont(Fonts::boldSystem(Style::bodySize));
    actions.push_back(mAboutSyncStartButton->addTarget(
        [this](Control&, Control::Event) { aboutSyncStartPressed(); }, Control::touchUpInside));

    // Handed over last, when the page is complete; page still refers to the same view after the
    // move.
    setView(std::move(root));
}

void SettingsViewController::viewDidLoad()
{
    mMidiLearnSourcesLabel->setEmptyString(noSourcesText);
    mMidiLearnSourcesLabel->setBackgroundColour(juce::Colours::transparentBlack);

    // Both buttons work on the same mShuffleValue within 0 to 1 and differ only in the sign of the
    // step, so either one carries on from where the other left off.
    mUpShuffle->setupWithValueRef(&mShuffleValue, 0.0f, 1.0f, shuffleStep);
    mDownShuffle->setupWithValueRef(&mShuffleValue, 0.0f, 1.0f, -shuffleStep);
    for (auto* button : { mUpShuffle, mDownShuffle })
    {
        // Shuffle repeats reach the same fastest pace as the tempo steppers.
        button->setEndTimeInterval(TempoSteppers::shortestRepeat);
        // The button pointer is captured by value because the loop variable is gone by the time
        // the action runs.
        actions.push_back(button->addTarget([this, button](Control&, Control::Event)
                                            { shuffleValueChanged(button->value()); },
                                            Control::valueChanged));
    }

    mIsRecordCountInSwitch->setupOnOffButton();
    actions.push_back(mIsRecordCountInSwitch->addTarget(
        [this](Control&, Control::Event) { recordCountInValueChanged(); }, Control::valueChanged));
}

// Sources and the sync button are refreshed even without a delegate; tempo, shuffle and count-in
// then keep their last values.
void SettingsViewController::viewWillAppear(bool)
{
    updateMidiLearnSources();
    if (mDelegate != nullptr)
    {
        mTempo = mDelegate->getTempo();
        mShuffleValue = mDelegate->getShuffle();
        mIsRecordCountInSwitch->setToggle(mDelegate->getCountIn(), false);
    }
    updateViews();
}

// Pairs with the start in updateMidiLearnSources, which viewWillAppear calls again on the next
// showing.
void SettingsViewController::viewWillDisappear(bool)
{
    mMidiLearnSourcesLabel->stop();
}

void SettingsViewController::updateMidiLearnSources()
{
    // viewIfLoaded is asked so that a change of sources does not build the page just to update a
    // label; viewWillAppear fetches the list anyway.
    if (viewIfLoaded() == nullptr)
        return;
    mMidiLearnSourcesLabel->setTextList(hub.sourceNames());
    mMidiLearnSourcesLabel->start();
}

// Turns the 0 to 1 value into whole percent and drops any remainder: 0.25 is 2500 ten-thousandths
// and reads "25", and 0.255 is 2550 and also reads "25".
juce::String SettingsViewController::shuffleText(float shuffle)
{
    return juce::String(static_cast<int>(SteppedValue::tenThousandths(shuffle) / 100));
}

// Redraws from the stored values and the link without asking the delegate, so callers must update
// mTempo and mShuffleValue first.
void SettingsViewController::updateViews()
{
    if (viewIfLoaded() == nullptr)
        return;
    mTempoSteppers->show(mTempo);
    mShuffleValueLabel->setText(shuffleText(mShuffleValue));
    updateSyncStartViews();
}

// Shows the value that was sent; if the delegate settles on another tempo, the page learns of it
// when it next appears.
void SettingsViewController::tempoValueChanged(float newTempo)
{
    mTempo = newTempo;
    if (mDelegate != nullptr)
        mDelegate->setTempo(mTempo);
    updateViews();
}

void SettingsViewController::shuffleValueChanged(float shuffle)
{
    // Repeated float steps drift, so the value is put through SteppedValue before it is stored.
    // Delegate and label then work from the same figure.
    mShuffleValue = SteppedValue::stepped(shuffle);
    if (mDelegate != nullptr)
        mDelegate->setShuffle(mShuffleValue);
    updateViews();
}

// The switch itself holds the state, so there is no member to update and nothing to redraw.
void SettingsViewController::recordCountInValueChanged()
{
    if (mDelegate != nullptr)
        mDelegate->setCountIn(mIsRecordCountInSwitch->isOn());
}

// Learning is started first, and starts even when there is no delegate to close the popover.
void SettingsViewController::midiLearnPressed()
{
    hub.beginMidiLearn();
    if (mDelegate != nullptr)
        mDelegate->settingsViewControllerDismissPopover(*this);
}

// Acts as a toggle: from off it starts a search, and from searching, master or slave it
// disconnects.
void SettingsViewController::syncStartPressed()
{
    if (mSyncStart == nullptr)
        return;
    // A link that is on but has found no peer, or has lost it, must still be turned off by a press.
    if (mSyncStart->isEnabled())
        mSyncStart->disconnect();
    else
        mSyncStart->searchPeer();
    // Searching has no call of its own to refresh the button.
    updateSyncStartViews();
}

// Closes the settings popover, then shows the sheet from mPresenter, since this page is on its way
// out. Members are still used after the dismiss call, so the delegate must not destroy this
// controller inside it.
void SettingsViewController::aboutSyncStartPressed()
{
    if (mDelegate != nullptr)
        mDelegate->settingsViewControllerDismissPopover(*this);
    if (mPresenter == nullptr)
        return;
    // Assigning a new controller below destroys the old one, which must not happen while it is
    // still presented. A sheet that has been closed is simply replaced.
    if (mSyncStartAbout != nullptr && mSyncStartAbout->presentingController() != nullptr)
        return;
    mSyncStartAbout = std::make_unique<SyncStartAboutViewController>(
        mOpener != nullptr ? *mOpener : LinkOpener::system(), mAnalytics);
    mPresenter->present(*mSyncStartAbout, PresentationStyle::sheet, true);
}

// Follows the same order and rules as aboutSyncStartPressed, including that this controller must
// survive the dismiss call.
void SettingsViewController::midiLearnGuidePressed()
{
    if (mDelegate != nullptr)
        mDelegate->settingsViewControllerDismissPopover(*this);
    if (mPresenter == nullptr)
        return;
    if (mMidiLearnGuide != nullptr && mMidiLearnGuide->presentingController() != nullptr)
        return;
    // Built anew for each opening, so the guide page is loaded again every time.
    mMidiLearnGuide = std::make_unique<WebViewController>(
        mOpener != nullptr ? *mOpener : LinkOpener::system(), mAnalytics, std::make_unique<WebPageFetcher>());
    mPresenter->present(*mMidiLearnGuide, PresentationStyle::sheet, true);
    mMidiLearnGuide->startLoadingGuide(midiLearnGuidePage);
}

// The order of the tests matters: the connection is looked at only on an enabled link, and the
// master or slave role only on a connected one. Enabled without a peer therefore means searching,
// and a null link counts as off.
SettingsViewController::SyncStartState SettingsViewController::syncStartState(const WirelessSyncStart* link)
{
    if (link == nullptr || !link->isEnabled())
        return SyncStartState::off;
    if (!link->isConnected())
        return SyncStartState::searching;
    return link->isMaster() ? SyncStartState::master : SyncStartState::slave;
}

// There is no default case, so a compiler that checks enum switches can point out a state added
// later. Off leaves the switch and takes the final return, which also covers a value outside the
// enum.
const char* SettingsViewController::syncStartTitle(SyncStartState state)
{
    switch (state)
    {
    case SyncStartState::searching:
        return syncStartSearchingTitle;
    case SyncStartState::master:
        return syncStartMasterTitle;
    case SyncStartState::slave:
        return syncStartSlaveTitle;
    case SyncStartState::off:
        break;
    }
    return syncStartOffTitle;
}

// Nothing here watches the link, so this has to be called after each change of its state for the
// button to follow.
void SettingsViewController::updateSyncStartViews()
{
    if (viewIfLoaded() == nullptr)
        return;
    const auto state = syncStartState(mSyncStart);
    const bool connected = state == SyncStartState::master || state == SyncStartState::slave;
    if (connected && mAnalytics != nullptr)
    {
        juce::StringPairArray parameters;
        parameters.set("type", state == SyncStartState::master ? "master" : "slave");
        mAnalytics->logEvent(connectSyncStartEvent, parameters);
    }
    // Lit means a peer is connected. While searching, the button keeps the idle picture and only
    // its title tells it apart from off.
    const auto picture =
        platform::ui::ImageLibrary::shared().image(connected ? syncStartLitPicture : syncStartIdlePicture);
    // All three states get the same picture and title, so a press does not make the button flash
    // back to an older look.
    for (const auto controlState : { Control::normal, Control::highlighted, Control::selected })
    {
        mSyncStartButton->setBackgroundImage(picture, controlState, glossLedButtonCaps);
        mSyncStartButton->setTitle(syncStartTitle(state), controlState);
    }
}

} // namespace orvane
