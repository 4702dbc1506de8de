/*
 * Offers the audio programs in the JACK registry in a popover table, connects the chosen one as a
 * remote unit and keeps the host's transport and the server's in step. scan fills mInstruments; a
 * tap on a row leads through selectRow and a timer to connectRemoteInstrument, which tells the
 * delegate once the unit is up. A second timer may then run syncTransport, which calls
 * remoteControlEvent when the program's side moved. mConnectedAU decides what the strip shows and
 * whether there is anything to disconnect, so it has to change together with mRemoteUnit.
 */
#include "host/InterAppInstrumentSelector.h"

#include "platform/JackPatchbay.h"
#include "ui/controls/TableStyles.h"
#include "ui/controls/ViewUtilities.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

const char* const InterAppInstrumentSelector::alreadyHostedMessage =
    "The inter-app device you're trying to connect to is already connected to a host. You can only have one "
    "instance of each app connected to a host. Please disconnect the app, and try again.";
const char* const InterAppInstrumentSelector::connectionFailedMessage =
    "The connection to the inter-app device failed. Maybe it wasn't properly disconnected. Try again after "
    "launching the app you're trying to connect to and killing it from the task bar.";

namespace
{
constexpr float stripHeight = 44.0f;
constexpr float stripButtonSize = 40.0f;
constexpr float stripLabelWidth = 160.0f;

/** Moves each program back past those that compare after it, keeping the registry's order otherwise.
    An insertion sort, because the kind order is not a strict weak ordering (an effect ties with both an
    instrument and a generator), which the standard sorts require. */
void sortByKind(std::vector<RemoteAU>& programs)
{
    // Only neighbours are compared, so a program stops at the first one it ties with. In the order
    // A, effect, B, where A compares after B but the effect ties with both, B stays last.
    for (size_t i = 1; i < programs.size(); ++i)
        for (size_t j = i; j > 0 && programs[j - 1].compare(programs[j]) > 0; --j)
            std::swap(programs[j - 1], programs[j]);
}
} // namespace

bool InterAppInstrumentSelector::interAppReady()
{
    return platform::JackPatchbay::serverReachable();
}

// The strip is 2 * 40 + 160 + 16 = 256 points wide: buttons at 0 and 48, and the label from 96 to
// 256. The list is scanned here, so remoteAUForDescription can answer before the picker's view is
// loaded.
InterAppInstrumentSelector::InterAppInstrumentSelector(int audioUnitMode, const juce::String& hostClientName,
                                                       platform::MainThreadQueue& mainQueue)
    : mode(audioUnitMode), hostClient(hostClientName), queue(mainQueue),
      registry(mainQueue, [this] { registryChanged(); }),
      mControl(std::make_unique<platform::ui::View>(
          juce::Rectangle<float>{ 0.0f, 0.0f, stripButtonSize * 2 + stripLabelWidth + 16.0f, stripHeight })),
      mSelectAppButton(std::make_unique<platform::ui::Button>(
          platform::ui::Button::Type::custom,
          juce::Rectangle<float>{ 0.0f, 2.0f, stripButtonSize, stripButtonSize })),
      mRemoveButton(std::make_unique<platform::ui::Button>(
          platform::ui::Button::Type::roundedRect,
          juce::Rectangle<float>{ stripButtonSize + 8.0f, 2.0f, stripButtonSize, stripButtonSize })),
      mInputSourceName(std::make_unique<platform::ui::Label>(
          juce::Rectangle<float>{ stripButtonSize * 2 + 16.0f, 0.0f, stripLabelWidth, stripHeight }))
{
    mControl->addSubview(*mSelectAppButton);
    mControl->addSubview(*mRemoveButton);
    mControl->addSubview(*mInputSourceName);
    mRemoveButton->setTitle("X");
    mInputSourceName->setTextColour(TableStyles::tableCellTextLabelColor());
    selectTap = mSelectAppButton->addTarget([this](platform::ui::Control&, platform::ui::Control::Event)
                                            { unitPressed(); },
                                            platform::ui::Control::touchUpInside);
    removeTap = mRemoveButton->addTarget([this](platform::ui::Control&, platform::ui::Control::Event)
                                         { removePressed(); },
                                         platform::ui::Control::touchUpInside);

    setTitle(pickerTitle);
    setPreferredContentSize(popoverSize);
    scan();
    // No catalogue of recommended programs exists here, so there is nothing to download.
    refreshViews();
}

InterAppInstrumentSelector::~InterAppInstrumentSelector()
{
    // The order matters. The token goes first so that a task posted by popoverDidDismiss finds
    // nothing to act on, then the timers, whose callbacks hold this. The disconnect still calls
    // the delegate, which must be alive or cleared by now. The popover goes before the navigation
    // controller it was built on.
    alive.reset();
    connectTimer.reset();
    transportTimer.reset();
    disconnectRemoteInstrument();
    mAlert.reset();
    popover.reset();
    navigation.reset();
    if (mTableView != nullptr)
    {
        mTableView->setDataSource(nullptr);
        mTableView->setDelegate(nullptr);
    }
}

//==============================================================================
void InterAppInstrumentSelector::loadView()
{
    mTableView = std::make_unique<platform::ui::TableView>(
        juce::Rectangle<float>{ 0.0f, 0.0f, popoverSize.width, popoverSize.height });
    mTableView->setRowHeight(rowHeight);
    mTableView->setSectionHeaderHeight(headerHeight);
    mTableView->setBackgroundColour(TableStyles::tableContainerBackgroundColor());
    mTableView->registerCell(InterAppSelectorCell::identifier,
                             [](const juce::String&) -> std::unique_ptr<platform::ui::TableViewCell>
                             { return InterAppSelectorCell::create(); });
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);

    auto holder = std::make_unique<platform::ui::View>(
        juce::Rectangle<float>{ 0.0f, 0.0f, popoverSize.width, popoverSize.height });
    holder->addSubview(*mTableView);
    setView(std::move(holder));
}

void InterAppInstrumentSelector::viewDidLoad()
{
    // These are the flags remoteControlEvent flips, kept apart from the transport's own state.
    isPlaying = false;
    isRecording = false;
    playAfterRecord = false;
    mTableView->setFrame(view().bounds());
    mTableView->reloadData();
}

platform::ui::TableView& InterAppInstrumentSelector::tableView()
{
    view();
    return *mTableView;
}

//==============================================================================
void InterAppInstrumentSelector::scan()
{
    if (mode == effectMode)
        scanWithMode(RemoteAU::effectType, RemoteAU::musicEffectType);
    else if (mode == instrumentMode)
        scanWithMode(RemoteAU::instrumentType, RemoteAU::generatorType);
    else
        scanAll();
}

void InterAppInstrumentSelector::scanWithMode(std::uint32_t type, std::uint32_t type2)
{
    mInstruments.clear();
    // Kept so that titleForSection can tell a missing server from a server without programs.
    serverFound = registry.isAvailable();

    std::vector<RemoteAU> found;
    for (auto& remote : registry.components(hostClient))
        if (remote._desc.type == type || remote._desc.type == type2)
            found.push_back(std::move(remote));
    sortByKind(found);
    mInstruments = std::move(found);
}

void InterAppInstrumentSelector::scanAll()
{
    mInstruments.clear();
    serverFound = registry.isAvailable();

    std::vector<RemoteAU> found = registry.components(hostClient);
    sortByKind(found);
    mInstruments = std::move(found);
}

void InterAppInstrumentSelector::availableInstrumentsChanged()
{
    // The list is replaced before the table reads it again. Until the view is loaded there is no
    // table, and viewDidLoad does the first reload.
    scan();
    if (mTableView != nullptr)
        mTableView->reloadData();
}

// The first match wins. The pointer leads into mInstruments, which every scan clears, and
// registryChanged scans too, so a caller that wants to keep the program has to copy it.
RemoteAU* InterAppInstrumentSelector::remoteAUForDescription(std::uint32_t type, std::uint32_t subtype,
                                                             std::uint32_t manufacturer)
{
    for (auto& remote : mInstruments)
        if (remote.matches(type, subtype, manufacturer))
            return &remote;
    return nullptr;
}

void InterAppInstrumentSelector::registryChanged()
{
    availableInstrumentsChanged();
    // This is how a connected program that has gone away is noticed: its unit no longer reports a
    // connection. connectionListening is set by a successful connect and cleared by the
    // disconnect.
    if (connectionListening && mRemoteUnit != nullptr && !mRemoteUnit->isInterAppConnected())
        disconnectRemoteInstrument();
}

//==============================================================================
void InterAppInstrumentSelector::connectRemoteInstrument(RemoteAU remote)
{
    // The old program is let go before the new one is tried, so the delegate hears the disconnect
    // before the connect. If the attempt fails, the earlier connection is not restored and the
    // strip shows none.
    disconnectRemoteInstrument();

    auto status = InterAppNodeRegistry::Status::failed;
    mRemoteUnit = registry.createInstance(remote, hostClient, status);

    if (status == InterAppNodeRegistry::Status::alreadyHosted)
        showAlert(alreadyHostedMessage);
    else if (mRemoteUnit == nullptr)
        showAlert(connectionFailedMessage);
    else
    {
        // Must run before the test of remoteEventsListening below, which it sets unless the
        // delegate takes the listeners over.
        addAudioUnitPropertyListeners(mRemoteUnit.get());
        mConnectedAU = std::move(remote);
        popover.reset();
        refreshViews();
        dropSpinner();
        if (remoteEventsListening)
        {
            // With no remembered state, the first syncTransport cannot take the server's present
            // state for a move by the program; if the two differ, the host's state goes to the
            // server.
            lastServerRolling.reset();
            transportTimer = std::make_unique<platform::ui::ToolkitTimer>([this] { syncTransport(); });
            transportTimer->start(transportSyncInterval, true);
        }
        if (delegate != nullptr)
            delegate->remoteInstrumentConnected(*mConnectedAU, *mRemoteUnit);
        return;
    }

    mRemoteUnit.reset();
    mConnectedAU.reset();
    refreshViews();
    dropSpinner();
}

void InterAppInstrumentSelector::disconnectRemoteInstrument()
{
    if (!mConnectedAU.has_value())
        return;

    // The delegate is told while mRemoteUnit still exists, so it can let go of what it took from
    // the unit. The unit is then uninitialized before it is destroyed.
    if (delegate != nullptr)
        delegate->remoteInstrumentDisconnected();
    transportTimer.reset();
    removeAudioUnitPropertyListeners(mRemoteUnit.get());
    connectionListening = false;
    if (mRemoteUnit != nullptr)
        mRemoteUnit->uninitialize();
    mRemoteUnit.reset();
    mConnectedAU.reset();
    refreshViews();
}

void InterAppInstrumentSelector::unitPressed()
{
    // Connected: there is no way here to bring another program's window forward, so the press does nothing.
    if (!mConnectedAU.has_value())
        showAnimated(true);
}

void InterAppInstrumentSelector::addAudioUnitPropertyListeners(RemoteUnit* unit)
{
    if (unit == nullptr)
        return;
    // A delegate that answers here takes the listeners itself; remoteEventsListening then stays
    // off and connectRemoteInstrument starts no transport timer. The connection is watched in both
    // cases.
    if (delegate != nullptr && delegate->answersAddAudioUnitPropertyListeners())
        delegate->addAudioUnitPropertyListeners(*unit);
    else
        remoteEventsListening = true;
    connectionListening = true;
}

void InterAppInstrumentSelector::removeAudioUnitPropertyListeners(RemoteUnit* unit)
{
    if (unit != nullptr)
        remoteEventsListening = false;
}

//==============================================================================
void InterAppInstrumentSelector::showAnimated(bool animated)
{
    // The button's frame is in its superview's coordinates, so the popover is anchored to that
    // view; without one it is not shown.
    auto* anchorView = ViewUtilities::superview(*mSelectAppButton);
    if (anchorView == nullptr || (popover != nullptr && popover->isVisible()))
        return;

    popover.reset();
    navigation.reset();
    navigation = std::make_unique<platform::ui::NavigationController>(*this);
    popover = std::make_unique<platform::ui::Popover>(*navigation);
    popover->setDelegate(this);
    if (popoverBackgroundClass)
        popover->setBackgroundFactory(popoverBackgroundClass);
    popover->setPopoverContentSize(popoverSize);
    popover->presentFromRect(mSelectAppButton->frame(), *anchorView, popoverArrowDirections, animated);
}

void InterAppInstrumentSelector::dismissAnimated(bool animated)
{
    if (popover != nullptr && popover->isVisible())
        popover->dismiss(animated);
}

void InterAppInstrumentSelector::popoverDidDismiss(platform::ui::Popover&)
{
    // Tapped away: gone at once, and forgotten once this call has returned.
    std::weak_ptr<InterAppInstrumentSelector*> token = alive;
    // Resetting the popover here would destroy it inside its own callback. By the time the task
    // runs the selector may be gone, which the token shows, or a new popover may be open, which
    // the visibility test spares.
    queue.post(
        [token]
        {
            if (auto self = token.lock())
                if ((*self)->popover != nullptr && !(*self)->popover->isVisible())
                    (*self)->popover.reset();
        });
}

// The strip's look depends on mConnectedAU alone, so whatever sets or clears it has to call this
// afterwards.
void InterAppInstrumentSelector::refreshViews()
{
    if (mConnectedAU.has_value())
    {
        mRemoveButton->setHidden(false);
        mSelectAppButton->setBackgroundImage(mConnectedAU->_image, platform::ui::Control::normal);
        mSelectAppButton->setBackgroundImage({}, platform::ui::Control::highlighted);
        mInputSourceName->setText(mConnectedAU->_name);
    }
    else
    {
        mRemoveButton->setHidden(true);
        mSelectAppButton->setBackgroundImage(emptyButtonImage, platform::ui::Control::normal);
        mSelectAppButton->setBackgroundImage(emptyButtonImagePressed, platform::ui::Control::highlighted);
        mInputSourceName->setText(noneText);
    }
}

platform::ui::AlertView* InterAppInstrumentSelector::alert() const
{
    // A closed alert stays in mAlert until the next one replaces it, so being open is asked as
    // well.
    return mAlert != nullptr && mAlert->isOpen() ? mAlert.get() : nullptr;
}

platform::ui::View* InterAppInstrumentSelector::rootView()
{
    if (auto* root = mControl->window())
        return root;
    // Uses viewIfLoaded rather than view(), so that looking for a window does not build the
    // picker.
    if (auto* shown = viewIfLoaded())
        return shown->window();
    return nullptr;
}

void InterAppInstrumentSelector::showAlert(const char* message)
{
    mAlert = std::make_unique<platform::ui::AlertView>(alertTitle, message, juce::StringArray{ "OK" });
    if (auto* root = rootView())
        mAlert->show(*root);
}

void InterAppInstrumentSelector::dropSpinner()
{
    if (mSpinnerView == nullptr)
        return;
    // The spinner is kept alive in fadingSpinner while it goes away, and mSpinnerView is left
    // empty so the next selectRow makes a new one.
    fadingSpinner = std::move(mSpinnerView);
    fadingSpinner->dismissAndCleanUp();
}

//==============================================================================
int InterAppInstrumentSelector::numberOfSections(platform::ui::TableView&)
{
    return 2;
}

int InterAppInstrumentSelector::numberOfRows(platform::ui::TableView&, int section)
{
    // Section 0 has only a heading; the programs are the rows of section 1, in the order of
    // mInstruments.
    return section == 1 ? static_cast<int>(mInstruments.size()) : 0;
}

juce::String InterAppInstrumentSelector::titleForSection(int section)
{
    if (section == 0)
        return noRecommendationsTitle;
    if (!serverFound)
        return noServerTitle;
    return mInstruments.empty() ? noneFoundTitle : installedTitle;
}

juce::String InterAppInstrumentSelector::titleForHeader(platform::ui::TableView&, int section)
{
    return titleForSection(section);
}

platform::ui::TableViewCell& InterAppInstrumentSelector::cellForRow(platform::ui::TableView& table,
                                                                    platform::ui::IndexPath path)
{
    auto& cell =
        dynamic_cast<InterAppSelectorCell&>(table.dequeueReusableCell(InterAppSelectorCell::identifier));
    // Throws when the row is past the list, so the table has to be reloaded after a scan. The row
    // is stored in the cell below because its button reports the cell, not an index path.
    const auto& remote = mInstruments.at(static_cast<size_t>(path.row));
    cell.setInstalledAppWithName(remote._name, remote._image, componentTypeString(remote._desc.type));
    cell.setDelegate(this);
    cell.row = path.row;
    if (cellColor.has_value())
        cell.setBackgroundColour(*cellColor);
    return cell;
}

void InterAppInstrumentSelector::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath path)
{
    table.deselectRow(path, false);
    if (path.section == 1)
        selectRow(path.row);
}

void InterAppInstrumentSelector::interAppSelectorCellDidTapSelectButton(InterAppSelectorCell& cell)
{
    selectRow(cell.row);
}

void InterAppInstrumentSelector::interAppSelectorCellDidTapAppStoreButton(InterAppSelectorCell&)
{
    // Only recommended rows carry the store button, and there are none here.
}

void InterAppInstrumentSelector::selectRow(int row)
{
    if (row < 0 || row >= static_cast<int>(mInstruments.size()))
        return;

    if (mSpinnerView == nullptr)
    {
        mSpinnerView = SmallSpinnerView::create();
        if (auto* root = rootView())
            ViewUtilities::showFullScreen(*mSpinnerView, *root);
    }
    dismissAnimated(true);

    // The program is captured by value, since a scan may replace mInstruments before the timer
    // fires. A second choice replaces a waiting timer, so only the later one is connected.
    connectTimer = std::make_unique<platform::ui::ToolkitTimer>(
        [this, remote = mInstruments[static_cast<size_t>(row)]] { connectRemoteInstrument(remote); });
    connectTimer->start(connectDelay, false);
}

//==============================================================================
juce::String InterAppInstrumentSelector::componentTypeString(std::uint32_t type)
{
    switch (type)
    {
    case RemoteAU::generatorType:
        return "generator";
    case RemoteAU::instrumentType:
        return "instrument";
    case RemoteAU::musicEffectType:
        return "music effect";
    case RemoteAU::effectType:
        return "effect";
    // A type without a name here can turn up, because scanAll does not filter by kind.
    default:
        return {};
    }
}

InterAppInstrumentSelector::HostTransportState
InterAppInstrumentSelector::transportState(const Transport& transport)
{
    HostTransportState state;
    state.isPlaying = transport.isPlaying();
    state.isRecording = transport.isRecording();
    state.isCycling = transport.isLooping();
    SongPosition position;
    (void)transport.getCurrentPosition(position); // always answers true
    // A position before the start counts as the start: -480 ticks become 0. syncTransport relies
    // on this when it casts the sample to an unsigned number.
    state.currentSampleInTimeLine = transport.ticksToSamples(std::max(0.0, position.songPositionTicks), true);
    return state;
}

void InterAppInstrumentSelector::playToggle()
{
    if (transport == nullptr)
        return;
    if (transport->isPlaying())
        transport->stop();
    else
        transport->play(0.0);
}

void InterAppInstrumentSelector::recordToggle()
{
    if (transport != nullptr)
        transport->setRecording(!transport->isRecording());
}

void InterAppInstrumentSelector::fakeStop()
{
    if (transport == nullptr)
        return;
    // Unlike playToggle, this also switches off recording and the click, and it never starts the
    // transport.
    transport->setRecording(false);
    transport->setClickOn(false);
    transport->stop();
}

void InterAppInstrumentSelector::remoteControlEvent(int event)
{
    // True only with a delegate set, so the calls that depend on it need no null test of their
    // own.
    const bool sampling = delegate != nullptr && delegate->answersInterAppSamplingMode();
    if (event == togglePlayPause)
    {
        isPlaying = !isPlaying;
        // A play press during sampling ends it. Record followed by play runs so: record sets
        // isRecording and isPlaying, then play flips isPlaying to false, stops the transport,
        // clears isRecording and tells the delegate false.
        if (sampling && isRecording)
        {
            fakeStop();
            isRecording = false;
            delegate->interAppSamplingMode(false);
            return;
        }
        if (sampling)
            playAfterRecord = isPlaying;
        playToggle();
    }
    else if (event == toggleRecord)
    {
        isRecording = !isRecording;
        if (!sampling)
        {
            recordToggle();
            return;
        }
        // Play was pressed first, so isPlaying is already set and only sampling is switched. The
        // flag is used up here, so the next record press takes the path below and stops the run.
        if (playAfterRecord)
        {
            delegate->interAppSamplingMode(isRecording);
            playAfterRecord = false;
            return;
        }
        if (isRecording)
            isPlaying = true; // the host's play toggle for this case does nothing
        delegate->interAppSamplingMode(isRecording);
        if (!isRecording)
        {
            fakeStop();
            isPlaying = false;
        }
    }
}

void InterAppInstrumentSelector::syncTransport()
{
    const auto* bay = registry.patchbay();
    if (transport == nullptr || bay == nullptr || !remoteEventsListening)
        return;

    const auto server = bay->transport();
    // A move is the program's when the server's state changed since the last tick and now differs
    // from the host's: last false, now true, host stopped means the program started. After the
    // host itself started the server, last false and now true agree with the playing host, and
    // nothing is done.
    const bool programMoved = lastServerRolling.has_value() && *lastServerRolling != server.rolling &&
                              server.rolling != transport->isPlaying();
    lastServerRolling = server.rolling;
    if (programMoved)
    {
        remoteControlEvent(togglePlayPause);
        return;
    }

    if (transport->isPlaying() == server.rolling)
        return;
    if (transport->isPlaying())
    {
        // The server is placed at the host's sample before it starts, so that both run from the
        // same point.
        bay->locateTransport(
            static_cast<std::uint32_t>(std::llround(transportState(*transport).currentSampleInTimeLine)));
        bay->startTransport();
    }
    else
        bay->stopTransport();
}

} // namespace orvane
