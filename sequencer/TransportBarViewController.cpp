/*
 * Runs the transport bar: builds its buttons and labels, wires them to the transport and the root,
 * and shows the time and the current loop. The bar is a replaceable view inside a fixed container;
 * when a loop-cell machine arrives or the last one goes, a new bar for the other layout is
 * installed and its state is filled in again. Zoom and the piano roll then change which buttons
 * show and what the session button does. Before a bar goes away, the targets and the base class's
 * pointers into it have to be dropped. A timer refreshes the display only while something moves.
 */
#include "sequencer/TransportBarViewController.h"

#include "engine/Transport.h"
#include "host/HistoryManager.h"
#include "host/HistoryViewController.h"
#include "host/HostRoot.h"
#include "host/LinkOpener.h"
#include "host/OVDeviceData.h"
#include "host/WebViewController.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Style.h"
#include "sequencer/SettingsViewController.h"
#include "sessions/SessionNames.h"
#include "ui/controls/OVPopoverBackgroundView.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::ImageLibrary;
using platform::ui::Style;
using Rect = juce::Rectangle<float>;

namespace
{

constexpr float buttonTop = 8.0f, buttonHeight = 44.0f;
constexpr float wideWidth = 110.0f, transportWidth = 64.0f, narrowWidth = 50.0f, stepWidth = 28.0f;
const juce::Colour barColour{ 0xff101114 };
const juce::Colour modeLabelColour{ juce::Colour::fromFloatRGBA(0.8647f, 0.8647f, 0.8647f, 1.0f) };

Rect buttonAt(float x, float width)
{
    return { x, buttonTop, width, buttonHeight };
}

juce::Image barPicture(const char* name)
{
    return ImageLibrary::shared().image(name);
}

/** A button's idle barPicture, and its lit one while selected (pressed or not). */
void setPictures(Button& button, const char* idle, const char* lit, bool asBackground)
{
    // Pictures are set state by state, so each combination is listed. Highlighted alone is among
    // them, which makes an unselected button show its lit picture while a finger is on it.
    constexpr unsigned litStates[] = { Control::selected, Control::selected | Control::highlighted,
                                       Control::highlighted };
    // A button has two picture slots. Complete faces can go in the background; bare glyphs go in
    // the image slot, over a background that the caller sets separately.
    if (asBackground)
    {
        button.setBackgroundImage(barPicture(idle));
        for (const auto state : litStates)
            button.setBackgroundImage(barPicture(lit), state);
    }
    else
    {
        button.setImage(barPicture(idle));
        for (const auto state : litStates)
            button.setImage(barPicture(lit), state);
    }
}

// Gives the label the seven-segment face. A caller whose text has letters must set another font
// afterwards, as the loop label does.
void setUpLabel(platform::ui::Label& label, Rect frame, float size, juce::Colour colour)
{
    label.setFrame(frame);
    label.setFont(platform::ui::Fonts::named("DSEG7Classic-Regular", size));
    label.setTextColour(colour);
    label.setAlignment(platform::ui::TextAlignment::centre);
}

/** The loop-write switch's tray: two halves side by side, each with its word; it owns them. */
struct ModeTray final : platform::ui::View
{
    ModeTray() : View(Rect(0.0f, 0.0f, 120.0f, 30.0f))
    {
        setCornerRadius(5.0f);
        // The halves are plain rectangles, so without clipping their corners would stick out of
        // the tray's rounded ones.
        setClipsToBounds(true);
        addHalf("transport-mode-bkg-red.png", "TABLE", 0.0f);
        addHalf("transport-mode-bkg-black.png", "LOOP", 60.0f);
    }

    // Adds one half at x with its word on top. The label is a child of the half, so it uses the
    // half's own coordinates and starts at 0 even for the half at 60.
    void addHalf(const char* pictureName, const char* word, float x)
    {
        auto& half =
            platform::ui::addOwnedSubview<platform::ui::ImageView>(parts, *this, barPicture(pictureName));
        half.setFrame({ x, 0.0f, 60.0f, 30.0f });
        auto& label =
            platform::ui::addOwnedSubview<platform::ui::Label>(parts, half, Rect(0.0f, 0.0f, 60.0f, 30.0f));
        label.setText(word);
        label.setFont(platform::ui::Fonts::named("Helvetica-Bold", 12.0f));
        label.setTextColour(modeLabelColour);
        label.setShadowColour(juce::Colours::black.withAlpha(0.8f));
        label.setShadowOffset({ 0.0f, -1.0f });
        label.setAlignment(platform::ui::TextAlignment::centre);
    }

    // Holds both the halves and their labels. As a member of the tray it is destroyed before the
    // View base.
    std::vector<std::unique_ptr<platform::ui::View>> parts;
};

} // namespace

//==============================================================================
// The bar's layouts

TransportControlView::TransportControlView(int mode) : View(Rect(0.0f, 0.0f, width, height)), layoutMode(mode)
{
    setBackgroundColour(barColour);
    // The mode is fixed for the life of a bar; changing the layout means building another one.
    const bool cells = mode == TransportBarViewController::loopCellMode;
    // Names touch scripts find the buttons by.
    sessions.setComponentID("bar-sessions");
    history.setComponentID("bar-history");
    createDevice.setComponentID("bar-new-device");
    route.setComponentID("bar-route");
    play.setComponentID("bar-play");
    record.setComponentID("bar-record");
    settings.setComponentID("bar-settings");

    // Frames are absolute, with 4 units between neighbours in a group. Sessions covers 8 to 118,
    // play 128 to 192, record 196 to 260, loop 264 to 314 and click 318 to 368.
    sessions.setFrame(buttonAt(8.0f, wideWidth));
    play.setFrame(buttonAt(128.0f, transportWidth));
    record.setFrame(buttonAt(196.0f, transportWidth));
    loop.setFrame(buttonAt(264.0f, narrowWidth));
    click.setFrame(buttonAt(318.0f, narrowWidth));
    // The loop-cell layout makes room for the switch between table and loop writing.
    const float labels = cells ? 500.0f : 380.0f;
    // The labels and step buttons all hang off this one offset. At 500 the loop's name covers 500
    // to 596, the position 600 to 680 and the steps 684 to 742, just short of the guide button at
    // 744; a wider label would run into it.
    setUpLabel(cellLabel, { labels, 14.0f, 96.0f, 32.0f }, 16.0f, Style::ledBlue);
    // The segment face has no letters: the loop's name reads in the bold face.
    cellLabel.setFont(platform::ui::Fonts::boldSystem(16.0f));
    setUpLabel(positionLabel, { labels + 100.0f, 14.0f, 80.0f, 32.0f }, 20.0f, Style::ledGreen);
    // The previous and next loop, beside the labels that name it.
    backwards.setFrame(buttonAt(labels + 184.0f, stepWidth));
    forwards.setFrame(buttonAt(labels + 214.0f, stepWidth));
    setPictures(backwards, "transport-btn-prev-idle", "transport-btn-prev-on", true);
    setPictures(forwards, "transport-btn-next-idle", "transport-btn-next-on", true);
    cellLabel.setBackgroundColour(Style::ledBezel);
    positionLabel.setBackgroundColour(Style::ledBezel);
    cellLabel.setCornerRadius(Style::smallRadius);
    positionLabel.setCornerRadius(Style::smallRadius);

    sequencerGuide.setFrame(buttonAt(744.0f, narrowWidth));
    createDevice.setFrame(buttonAt(798.0f, narrowWidth));
    // Route and swipe share one place. The zoom state decides which of them may show, so they must
    // never both be visible.
    route.setFrame(buttonAt(852.0f, narrowWidth));
    swipe.setFrame(buttonAt(852.0f, narrowWidth));
    history.setFrame(buttonAt(910.0f, narrowWidth));
    settings.setFrame(buttonAt(964.0f, narrowWidth));

    // Loop and click are bare glyphs in the image slot, so each also gets a narrow face as its
    // background.
    setPictures(loop, "transport-btn-loop-idle", "transport-btn-loop-on", false);
    loop.setBackgroundImage(barPicture("transport-btn-narrow-bkg-idle"));
    setPictures(click, "transport-btn-click-idle", "transport-btn-click-on", false);
    click.setBackgroundImage(barPicture("transport-btn-narrow-bkg-idle"));
    setPictures(history, "transport-btn-history-bkg-idle", "transport-btn-history-bkg-on", true);
    setPictures(createDevice, "transport-btn-devices-idle", "transport-btn-devices-on", false);
    setPictures(route, "transport-btn-routing-idle", "transport-btn-routing-on", false);
    setPictures(swipe, "transport-btn-swipe-disabled", "transport-btn-swipe-enabled", false);
    setPictures(settings, "transport-btn-settings-idle", "transport-btn-settings-on", false);
    sequencerGuide.setBackgroundImage(barPicture("transport-btn-narrow-bkg-idle"));
    sequencerGuide.setTitle("?");
    sequencerGuide.setHidden(true);
    swipe.setHidden(true);

    for (auto* view : std::initializer_list<View*>{ &sessions, &play, &record, &loop, &click, &cellLabel,
                                                    &positionLabel, &backwards, &forwards, &sequencerGuide,
                                                    &createDevice, &route, &swipe, &history, &settings })
        addSubview(*view);

    // The switch exists only in the loop-cell layout. In the plain one the pointer stays null, and
    // code that handles both layouts has to check it.
    if (cells)
    {
        // Covers 376 to 496, the gap between click and the labels that the larger offset opens up.
        loopWrite = std::make_unique<OnOffSlideButton>(Rect(376.0f, 15.0f, 120.0f, 30.0f));
        addSubview(*loopWrite);
    }
}

//==============================================================================

TransportBarViewController::TransportBarViewController(int bufferSize,
                                                       std::unique_ptr<Transport> transportToUse,
                                                       SyncStartManager* relay)
    : TransportViewController(bufferSize, std::move(transportToUse), relay)
{
    // The trash view and its icon belong to the controller, not to a bar, so they survive a change
    // of layout. Their final place is set in viewDidLoad, once there is a container to measure.
    mTrashView.setBackgroundColour(juce::Colour(0xff3a1512));
    mTrashView.setHidden(true);
    mTrashIconImage.setComponentID("bar-trash"); // a name touch scripts find it by
    mTrashIconImage.setImage(barPicture("transport-trash-icon"));
    mTrashIconImage.setFrame({ 0.0f, 0.0f, 48.0f, 48.0f });
    mTrashIconImage.setHidden(true);
    mTrashView.addSubview(mTrashIconImage);
}

TransportBarViewController::~TransportBarViewController()
{
    // The timer is stopped first, so no tick can arrive while the rest is taken apart.
    mTimer.stop();
    if (mHistoryPopover != nullptr)
        mHistoryPopover->dismiss(false);
    // This controller is the settings popover's delegate after the button has been used; clearing
    // it keeps a later dismissal from calling a destroyed object.
    if (auto* settings = settingsController(); settings != nullptr && settings->popover() != nullptr)
        settings->popover()->setDelegate(nullptr);
    // The base was given pointers to the bar's buttons in connectButtons, so it has to let go of
    // them before the bar is destroyed.
    setBarViews({});
}

// Describes the bar as a machine class with a factory. The factory keeps the relay as a bare
// pointer, so the relay must outlive every use of the returned value.
MachineClass TransportBarViewController::barClass(SyncStartManager* relay)
{
    return { className, [relay](int bufferSize)
             {
                 return MachineClass::Parts{
                     std::make_unique<TransportBarViewController>(bufferSize, nullptr, relay), {}
                 };
             } };
}

// Names a loop by bank and place, eight to a letter: index 0 gives "LOOP A0:" and index 11 gives
// 11 / 8 = 1 and 11 % 8 = 3, so "LOOP B3:". The index must not be negative, and the letters run
// out after 207.
juce::String TransportBarViewController::loopLabelText(int sequenceIndex)
{
    const auto letter = juce::String::charToString(static_cast<juce::juce_wchar>('A' + sequenceIndex / 8));
    return "LOOP " + letter + juce::String(sequenceIndex % 8) + ":";
}

// The controller's view is only a transparent container of the bar's size. Bars come and go as its
// subviews, so the view itself stays the same through a layout change.
void TransportBarViewController::loadView()
{
    auto bar = std::make_unique<platform::ui::View>(
        Rect(0.0f, 0.0f, TransportControlView::width, TransportControlView::height));
    bar->setBackgroundColour(juce::Colours::transparentBlack);
    setView(std::move(bar));
}

void TransportBarViewController::viewDidLoad()
{
    auto& center = platform::ui::NotificationCenter::defaultCenter();
    // Both observers capture a bare this, so the observations must not outlive the controller.
    addObservation =
        center.addObserver(kOVDidAddMachine, nullptr,
                           [this](const platform::ui::Notification& notice) { didAddMachine(notice); });
    removeObservation =
        center.addObserver(kOVDidRemoveMachine, nullptr,
                           [this](const platform::ui::Notification& notice) { didRemoveMachine(notice); });

    mTrashView.setFrame(view().bounds());
    mTrashIconImage.setCenter(mTrashView.bounds().getCentre());
    // Installs the first bar before the base class's viewDidLoad runs. showTransportMode builds a
    // bar only when the mode differs from the stored one, so mTransportMode has to start at some
    // value other than plainMode.
    showTransportMode(plainMode, false, false);
    TransportViewController::viewDidLoad();
    updateTimeDisplay();
}

// Gives null while the controller has no root, so callers test the result before asking about
// routing or swiping.
MachineSurface* TransportBarViewController::surface() const
{
    auto* root = orvane();
    return root != nullptr ? &root->machineSurface() : nullptr;
}

//==============================================================================
// Layout

void TransportBarViewController::showTransportMode(int mode, bool zoomed, bool animated)
{
    // A bar installed without animation starts with the unzoomed buttons and a blank session
    // button. This flag takes it past the early return below, even when the zoom itself has not
    // changed.
    bool installedAtOnce = false;
    if (mode != mTransportMode)
    {
        auto bar = std::make_unique<TransportControlView>(mode);
        installedAtOnce = !animated;
        // The new bar has to be in mTransportControlView before the calls that follow, because
        // they fill in whichever bar is stored there.
        installControlView(std::move(bar), animated);
        mTransportMode = mode;
        setupViewForMode(mode);
        updateButtonStates(animated);
        // A bar made under the open piano roll is the roll's.
        if (mSequencerShown)
            showSequencerButtons();
    }
    if (zoomed == mIsZoomed && !installedAtOnce)
        return;

    // Stored before updateSessionButton, which reads it to choose between the zoom picture and the
    // session title.
    mIsZoomed = zoomed;
    updateSessionButton();
    if (auto* bar = mTransportControlView.get())
    {
        // Zoomed in, new device and route are offered; zoomed out or in, swipe is simply the
        // opposite of route, as the two share a place.
        bar->createDevice.setHidden(zoomed);
        bar->route.setHidden(zoomed);
        bar->swipe.setHidden(!zoomed);
    }
    updateButtonStates(animated);
    // The lines above may just have shown swipe again, which must stay hidden under the open piano
    // roll.
    if (mSequencerShown)
        showSequencerButtons();
}

// Swaps the given bar in for the current one, either at once or with a slide. It only places and
// wires the bar; its pictures and states are set by showTransportMode afterwards.
void TransportBarViewController::installControlView(std::unique_ptr<TransportControlView> bar, bool animated)
{
    auto& panelView = view();
    // Some actions hold a reference to the old bar and the base holds pointers to its buttons.
    // Both are dropped before connectButtons adds the new bar's, since it appends to the same
    // list.
    barTargets.clear();
    setBarViews({});
    connectButtons(*bar);
    panelView.addSubview(*bar);

    // The old bar moves into a local, so it stays alive until its frame has been read or the
    // animation has taken it over.
    auto old = std::move(mTransportControlView);
    mTransportControlView = std::move(bar);
    auto& fresh = *mTransportControlView;
    const auto home = panelView.bounds();
    if (!animated || old == nullptr)
    {
        // Taking the old frame instead of home keeps the bar out of sight if the trash view has
        // pushed it up.
        fresh.setFrame(old != nullptr ? old->frame() : home);
        return;
    }
    // The old bar slides up out of sight, then the new one slides down into its place.
    fresh.setFrame(home.translated(0.0f, -fresh.frame().getHeight()));
    // The animation works on a plain pointer, so the member keeps the old bar alive until the
    // completion resets it.
    mLeavingControlView = std::move(old);
    auto* leaving = mLeavingControlView.get();
    platform::ui::View::animate(
        layoutSlideDuration,
        [leaving] { leaving->setFrame(leaving->frame().translated(0.0f, -leaving->frame().getHeight())); },
        [this, home](bool)
        {
            // The bar is looked up afresh here, since another one may have been installed during
            // the slide.
            mLeavingControlView.reset();
            if (auto* bar = mTransportControlView.get())
                platform::ui::View::animate(layoutSlideDuration, [bar, home] { bar->setFrame(home); });
        });
}

// Wires each button of one bar to its action. Some actions capture the bar by reference, which
// holds only because installControlView clears barTargets before that bar is replaced.
void TransportBarViewController::connectButtons(TransportControlView& bar)
{
    auto on = [this](Control& control, std::function<void()> action)
    {
        barTargets.push_back(control.addTarget(
            [action = std::move(action)](Control&, Control::Event) { action(); }, Control::touchUpInside));
    };
    on(bar.play,
       [this]
       {
           playToggle();
           // Starts the display timer straight away when the press has set the transport playing.
           updateTimeDisplay();
       });
    on(bar.record, [this] { recordToggle(); });
    on(bar.loop, [this] { loopToggle(); });
    on(bar.click, [this] { clickToggle(); });
    on(bar.backwards, [this] { goBackward(); });
    on(bar.forwards, [this] { goForward(); });
    on(bar.history, [this, &bar] { historyPressed(bar.history); });
    on(bar.settings, [this, &bar] { settingsBtnPressed(bar.settings); });
    on(bar.route, [this] { route(); });
    on(bar.sequencerGuide, [this] { sequencerGuidePressed(); });
    on(bar.createDevice,
       [this, &bar]
       {
           bar.createDevice.setSelected(!bar.createDevice.isSelected());
           if (auto* root = orvane())
               root->newDevice();
       });
    on(bar.swipe,
       [this, &bar]
       {
           if (auto* root = orvane())
               root->swipeModeToggle(bar.swipe);
       });
    // The switch reports a changed value rather than a press, so it does not go through the helper
    // above.
    if (bar.loopWrite != nullptr)
        barTargets.push_back(bar.loopWrite->addTarget(
            [this](Control&, Control::Event) { loopWriteModeToggle(); }, Control::valueChanged));
    // Hands the base the buttons it keeps up to date. The last pointer is null in the plain
    // layout.
    setBarViews({ &bar.play, &bar.record, &bar.loop, &bar.click, bar.loopWrite.get() });
}

// Sets the pictures and states that depend on the layout. The mode must be the one the current bar
// was built with, because the loop-cell branch uses the switch without checking that it exists.
void TransportBarViewController::setupViewForMode(int mode)
{
    auto* bar = mTransportControlView.get();
    if (bar == nullptr)
        return;
    const bool cells = mode == loopCellMode;
    setPictures(bar->play, "transport-btn-play-idle",
                cells ? "transport-btn-play-on" : "transport-btn-play-notrig-on", true);
    setPictures(bar->record, "transport-btn-rec-idle",
                cells ? "transport-btn-rec-on" : "transport-btn-rec-notrig-on", true);
    if (cells)
    {
        // Only the pressed and selected state gets the lit face; in the other states the idle one
        // set by the bar remains.
        bar->loop.setBackgroundImage(barPicture("transport-btn-narrow-bkg-on"),
                                     Control::selected | Control::highlighted);
        auto& slider = *bar->loopWrite;
        slider.setBackgroundColour(juce::Colours::transparentBlack);
        slider.setThumbView(
            std::make_unique<platform::ui::ImageView>(barPicture("transport-btn-mode-slider.png")));
        slider.setBackgroundView(std::make_unique<ModeTray>());
        slider.setEnabled(true);
        // A new bar knows nothing of the transport, so the loop button takes its state from the
        // processor.
        bar->loop.setSelected(transportProcessor().isLooping());
    }
    bar->click.setBackgroundImage(barPicture("transport-btn-narrow-bkg-on"),
                                  Control::selected | Control::highlighted);
    updateTimeDisplay();
}

// Brings the buttons in line with the real state. Route and swipe are read from the machine
// surface, which also corrects a route button that was flipped ahead of the actual change.
void TransportBarViewController::updateButtonStates(bool animated)
{
    updateButtons(animated);
    auto* bar = mTransportControlView.get();
    if (bar == nullptr)
        return;
    if (auto* routes = surface())
    {
        bar->route.setSelected(routes->isRouting());
        bar->swipe.setSelected(routes->isSwipeModeEnabled());
    }
}

// Gives the session button one of three roles: the piano roll's device icon, which closes the
// roll; the zoom picture; or the session's title. It is called whenever the roll, the zoom or the
// bar changes, and starts from a blank button each time.
void TransportBarViewController::updateSessionButton()
{
    auto* bar = mTransportControlView.get();
    if (bar == nullptr)
        return;
    auto& button = bar->sessions;
    // These are the states that the branches below fill in. Without clearing them, a picture or
    // title from the previous role would show through in the new one.
    for (const unsigned state : { unsigned(Control::normal), unsigned(Control::highlighted),
                                  unsigned(Control::selected | Control::highlighted) })
    {
        button.setTitle({}, state);
        button.setImage({}, state);
        button.setBackgroundImage({}, state);
    }
    // Takes off the previous role's action, or one press would run both the old and the new one.
    button.removeTargets(Control::touchUpInside);
    mSequencerDeviceIcon.reset();

    // An open piano roll with a machine takes precedence over the zoom state.
    if (mSequencerMachine != nullptr)
    {
        button.setBackgroundImage(barPicture("transport-btn-sessions-bkg"));
        const auto record = mSequencerMachine->deviceData();
        mSequencerDeviceIcon = std::make_unique<platform::ui::ImageView>(
            ImageLibrary::shared().image(record != nullptr ? record->iconName() : juce::String()));
        mSequencerDeviceIcon->setFrame(
            Rect(sessionIconSize, sessionIconSize).withCentre(button.bounds().getCentre()));
        // The icon lies on top of the button, so it must not take touches, or presses on it would
        // never reach the button.
        mSequencerDeviceIcon->setUserInteractionEnabled(false);
        button.addSubview(*mSequencerDeviceIcon);
        barTargets.push_back(button.addTarget(
            // The piano roll closes itself through its panel; here the bar leaves its mode.
            [this](Control&, Control::Event)
            {
                if (auto* root = orvane(); root != nullptr && root->sequencerController() != nullptr)
                    root->sequencerController()->done();
                removeSequencer();
            },
            Control::touchUpInside));
        return;
    }
    if (mIsZoomed)
    {
        button.setImage(barPicture("transport-btn-zoom-idle"));
        button.setImage(barPicture("transport-btn-zoom-press"), Control::highlighted);
        button.setImage(barPicture("transport-btn-zoom-press"), Control::selected | Control::highlighted);
    }
    else
    {
        button.setTitle(sessionTitle);
        button.setBackgroundImage(barPicture("transport-btn-sessions-bkg"));
    }
    barTargets.push_back(button.addTarget(
        [this](Control& sender, Control::Event)
        {
            if (auto* root = orvane())
            {
                // Routing is ended before the zoom changes, because a zoomed bar hides the route
                // button that would otherwise end it.
                if (auto* routes = surface(); routes != nullptr && routes->isRouting())
                    route();
                root->didZoom(sender);
            }
        },
        Control::touchUpInside));
}

//==============================================================================
// Labels and the display timer

void TransportBarViewController::updateTimeDisplay()
{
    TransportViewController::updateTimeDisplay();
    auto& clock = transportProcessor();
    const auto position = clock.getPositionString();
    // Loaded once into a local, so the comparison and the label use the same value even if the
    // sequence changes in between.
    const auto loop = loopLabelText(clock.currentSequence.load());
    const bool changed = position != shownPosition || loop != shownLoop;
    // Remembered even when there is no bar; timerFired compares these two to see whether the
    // display still moves.
    shownPosition = position;
    shownLoop = loop;
    if (auto* bar = mTransportControlView.get())
    {
        // Set even when nothing has changed, since a newly installed bar has empty labels.
        bar->positionLabel.setText(position);
        bar->cellLabel.setText(loop);
    }
    // Idle, nothing ticks: the timer runs while the transport plays and for one pass after a change.
    if ((changed || clock.isPlaying()) && !mTimer.isRunning() && isViewLoaded())
        mTimer.start(displayInterval, true);
}

// One tick of the display. The old texts are saved first, because updateTimeDisplay overwrites
// them.
void TransportBarViewController::timerFired()
{
    const auto before = shownPosition + shownLoop;
    updateTimeDisplay();
    // A peer's transport may arm or disarm recording with no message: the bar follows it here.
    updateButtons(false);
    // The timer ends only on a tick that finds the transport stopped and the texts unchanged. If
    // the position still moves after a stop, that tick shows it and the next one, finding no
    // difference, stops the timer.
    if (!transportProcessor().isPlaying() && shownPosition + shownLoop == before)
        mTimer.stop();
}

//==============================================================================
// Trash

void TransportBarViewController::showTrashView(bool show, bool)
{
    // Without a bar nothing happens, and the showing flag keeps its value too.
    auto* bar = mTransportControlView.get();
    if (bar == nullptr)
        return;
    auto& panelView = view();
    if (show)
    {
        mTrashView.setFrame(panelView.bounds());
        // The trash goes in at the bottom of the container, and the bar moves up by its own height
        // to uncover it. The bar is moved rather than hidden, so its buttons keep their own hidden
        // states.
        panelView.insertSubview(mTrashView, 0);
        bar->setFrame(panelView.bounds().translated(0.0f, -bar->frame().getHeight()));
        mTrashView.setHidden(false);
        mTrashIconImage.setHidden(false);
        mTrashView.bringSubviewToFront(mTrashIconImage);
    }
    else
    {
        // The bar returns to its place and the trash leaves the view tree; being a member, it can
        // be put back later.
        bar->setFrame(panelView.bounds());
        mTrashView.removeFromSuperview();
    }
    mIsTrashShowing = show;
}

//==============================================================================
// Popovers

void TransportBarViewController::historyPressed(Button& sender)
{
    // Routing is switched off first, through route(), so that the route button follows.
    if (auto* routes = surface(); routes != nullptr && routes->isRouting())
        route();
    sender.setSelected(!sender.isSelected());
    // The controller is made before the popover that shows it. A history list set on this bar is
    // preferred to the shared one.
    if (mHistoryPopover == nullptr)
    {
        mHistoryController = std::make_unique<HistoryViewController>(
            mHistoryList != nullptr ? *mHistoryList : HistoryManager::sharedHistoryManager());
        mHistoryPopover = std::make_unique<platform::ui::Popover>(*mHistoryController);
        mHistoryPopover->setBackgroundFactory([] { return std::make_unique<OVPopoverBackgroundView>(); });
        mHistoryPopover->setDelegate(this);
        mHistoryPopover->setPopoverContentSize(mHistoryController->preferredContentSize());
    }
    mHistoryPopover->presentFromRect(sender.bounds(), sender, platform::ui::ArrowDirection::up, false);
}

void TransportBarViewController::settingsBtnPressed(Button& sender)
{
    auto* settings = settingsController();
    // A root that gets its hub after the bar has loaded (the host program's) has no settings made yet.
    if (settings == nullptr && orvane() != nullptr && orvane()->midiManager() != nullptr)
        settings = &makeSettingsController(*orvane()->midiManager());
    // Leaves before the button is selected, or it would stay lit with no popover whose dismissal
    // could clear it.
    if (settings == nullptr || settings->popover() == nullptr)
        return;
    sender.setSelected(!sender.isSelected());
    // The link's about page opens over the root once the popover has gone.
    settings->setPresenter(orvane());
    // Set on each press, so that popoverDidDismiss is called and unselects the button.
    settings->popover()->setDelegate(this);
    settings->popover()->presentFromRect(sender.bounds(), sender, platform::ui::ArrowDirection::up, false);
}

bool TransportBarViewController::popoverShouldDismiss(platform::ui::Popover&)
{
    return true;
}

void TransportBarViewController::popoverDidDismiss(platform::ui::Popover& popover)
{
    auto* bar = mTransportControlView.get();
    // Both popovers report here and are told apart by address; one that is not the history popover
    // is taken to be the settings one.
    if (&popover == mHistoryPopover.get())
    {
        if (bar != nullptr)
            bar->history.setSelected(false);
        // Made anew on the next press, so it lists the history as it is then.
        auto doneWith = std::move(mHistoryPopover);
        mHistoryController.reset();
        juce::ignoreUnused(doneWith);
        return;
    }
    if (bar != nullptr)
        bar->settings.setSelected(false);
}

//==============================================================================
// Piano roll, screenshot, links

void TransportBarViewController::setSequencer(MachineViewController* machine)
{
    // The machine is not owned and must stay alive until removeSequencer. The separate flag
    // records that the roll is open even when the machine is null, in which case the session
    // button keeps its usual role. Both are set before the updates that read them.
    mSequencerMachine = machine;
    mSequencerShown = true;
    updateSessionButton();
    showSequencerButtons();
}

// Applies the roll's set of buttons: the guide shows, loop and swipe do not. It is kept apart from
// setSequencer because a bar built or zoomed under the open roll needs it again.
void TransportBarViewController::showSequencerButtons()
{
    if (auto* bar = mTransportControlView.get())
    {
        bar->sequencerGuide.setHidden(false);
        bar->loop.setHidden(true);
        bar->swipe.setHidden(true);
    }
}

// Undoes setSequencer. Loop comes back in any case, swipe only if the bar is zoomed.
void TransportBarViewController::removeSequencer()
{
    mSequencerMachine = nullptr;
    mSequencerShown = false;
    updateSessionButton();
    if (auto* bar = mTransportControlView.get())
    {
        bar->sequencerGuide.setHidden(true);
        bar->loop.setHidden(false);
        bar->swipe.setHidden(!mIsZoomed);
    }
}

void TransportBarViewController::sequencerGuidePressed()
{
    auto* root = orvane();
    // A press while the guide is on screen is ignored; going on would replace, and so destroy, the
    // controller being shown.
    if (root == nullptr || (mSequencerGuide != nullptr && mSequencerGuide->presentingController() != nullptr))
        return;
    mSequencerGuide = std::make_unique<WebViewController>(LinkOpener::system(), nullptr,
                                                          std::make_unique<WebPageFetcher>());
    root->present(*mSequencerGuide, platform::ui::ViewController::PresentationStyle::sheet, true);
    mSequencerGuide->startLoadingGuide(sequencerGuidePage);
}

// Takes the lit look off these buttons for the picture. Only the buttons change; the transport and
// the surface keep their state, which endScreenshot reads back.
void TransportBarViewController::beginScreenshot()
{
    if (auto* bar = mTransportControlView.get())
        for (auto* button :
             { &bar->play, &bar->record, &bar->click, &bar->route, &bar->swipe, &bar->createDevice })
            button->setSelected(false);
}

void TransportBarViewController::endScreenshot()
{
    updateButtonStates(false);
}

void TransportBarViewController::updateMidiLearnSources()
{
    // The settings may not have been made yet, in which case there is nothing to refresh.
    if (auto* settings = settingsController())
        settings->updateViews();
}

// Flips the button first and then tells the root. The history and session buttons also call this
// to leave routing, so they check that it is on beforehand; otherwise the call would turn it on.
void TransportBarViewController::route()
{
    if (auto* bar = mTransportControlView.get())
        bar->route.setSelected(!bar->route.isSelected());
    if (auto* root = orvane())
        root->toggleRoute();
}

//==============================================================================
// Machines coming and going

void TransportBarViewController::didAddMachine(const platform::ui::Notification& notice)
{
    // Only a loop-cell machine changes the layout. When a second one arrives, mode and zoom are
    // unchanged, and showTransportMode returns without building a bar.
    if (notice.payload[kMachineClass].toString() == loopCellClassName)
        showTransportMode(loopCellMode, mIsZoomed, false);
}

void TransportBarViewController::didRemoveMachine(const platform::ui::Notification& notice)
{
    if (notice.payload[kMachineClass].toString() != loopCellClassName)
        return;
    // The notice comes while the leaving machine is still listed: it is the last when it is the only one.
    int cellMachines = 0;
    if (auto* root = orvane())
        for (const auto& panel : root->machines())
            if (panel->machineClassName() == loopCellClassName)
                ++cellMachines;
    // The leaving machine is included in the count. With two listed the count is 2 and the layout
    // stays; with one it is 1 and the bar goes back to plain. Without a root the count stays 0,
    // which also leads to the plain bar.
    if (cellMachines > 1)
        return;
    showTransportMode(plainMode, mIsZoomed, false);
    // Looping is switched on here whatever it was before, so the plain layout starts with the
    // transport looping.
    transportProcessor().setLooping(true);
}

} // namespace orvane
