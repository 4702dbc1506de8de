/*
 * Runs the learn-mode layer: lays out the banner, turns a touch into a chosen control and an
 * incoming message into a binding. loadView builds the banner's parts, and viewDidLoad then puts
 * the current sources and zoom state into them. touchBeganAt finds a marker on the panels given to
 * setDevices and remembers its control and panel, and midiLearn and clearPressed act on that
 * choice. The panel does the binding itself; the hub is asked which bindings a control has and is
 * told when learning ends. Without a MIDI source, touches choose nothing.
 */
#include "host/MidiLearnViewController.h"

#include "host/MachineViewController.h"
#include "host/MidiLearnMarker.h"
#include "host/MidiLearnScreenView.h"
#include "host/MidiLearnTarget.h"
#include "host/MidiManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Label;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
// The two text rows fit the banner: the status row spans 8 to 32 and the control row 34 to 58,
// inside the height of 64.
constexpr float screenWidth = 1024.0f, screenHeight = 768.0f;
constexpr float labelX = 20.0f, statusY = 8.0f, controlY = 34.0f, labelWidth = 460.0f, labelHeight = 24.0f;
/** What the player reads for MIDI wired into the program's JACK input, which arrives merged under one name.
 */
constexpr const char* jackInputTitle = "JACK MIDI";

/** A source as the banner names it; bindings keep the name the messages carry. */
juce::String sourceTitle(const juce::String& sourceName)
{
    return sourceName == MidiManager::interAppSourceName ? juce::String(jackInputTitle) : sourceName;
}
} // namespace

MidiLearnViewController::MidiLearnViewController(MidiManager& midiHub, bool withSurfaceButtons)
    : hub(midiHub), surfaceButtons(withSurfaceButtons)
{
}

MidiLearnViewController::~MidiLearnViewController()
{
    // Goes first, so a slide's completion that runs from here on finds its weak pointer expired.
    // The button attachments follow while the buttons in parts still exist.
    alive.reset();
    actions.clear();
}

// Builds a view, adds it to the parent and keeps it in parts, which owns it for the layer's
// lifetime. The returned reference stays good when parts grows, because only the owning pointers
// move.
template <typename ViewType, typename... Args>
ViewType& MidiLearnViewController::make(View& parent, Args&&... args)
{
    auto owned = std::make_unique<ViewType>(std::forward<Args>(args)...);
    auto& made = *owned;
    parent.addSubview(made);
    parts.push_back(std::move(owned));
    return made;
}

void MidiLearnViewController::loadView()
{
    auto screen = std::make_unique<MidiLearnScreenView>(Rect(0, 0, screenWidth, screenHeight));
    mScreenView = screen.get();
    mScreenView->onTouchBegan = [this](juce::Point<float> point) { touchBeganAt(point); };

    auto& banner = make<View>(*mScreenView, Rect(0, 0, screenWidth, bannerHeight));
    banner.setBackgroundColour(platform::ui::Style::panel.withAlpha(0.95f));
    mBannerView = &banner;

    const auto label = [this, &banner](float y, float size)
    {
        auto& made = make<Label>(banner, Rect(labelX, y, labelWidth, labelHeight));
        made.setFont(platform::ui::Fonts::boldSystem(size));
        made.setTextColour(platform::ui::Style::text);
        return &made;
    };
    mStatusLabel = label(statusY, 17.0f);
    mControlLabel = label(controlY, 15.0f);
    mControlLabel->setTextColour(platform::ui::Style::accent);
    // Shares its row with the control label. updateMidiLearnSources hides this one when there is a
    // source and the other when there is none, so their texts do not overlap.
    mConnectMidiDeviceLabel = label(controlY, 15.0f);
    mConnectMidiDeviceLabel->setText("No MIDI source is connected.");
    mConnectMidiDeviceLabel->setTextColour(platform::ui::Style::dimText);

    const auto check = platform::ui::ImageLibrary::shared().image("midi-check.png");
    mCheckmark = &make<platform::ui::ImageView>(banner, check);
    // Sits just right of the control label: x is 20 + 460 + 8 = 488, and the square is 24 wide, so
    // it ends at 512, clear of the first button at 620.
    mCheckmark->setFrame(Rect(labelX + labelWidth + 8.0f, controlY, labelHeight, labelHeight));

    const auto button =
        [this, &banner](const juce::String& title, Rect frame, void (MidiLearnViewController::*pressed)())
    {
        auto& made = make<Button>(banner, Button::Type::roundedRect, frame);
        made.setTitle(title);
        // Each attachment is kept in actions, which the destructor empties. A null handler leaves
        // the button with no action from this class.
        if (pressed != nullptr)
            actions.push_back(made.addTarget(
                [this, pressed](Control&, Control::Event) { (this->*pressed)(); }, Control::touchUpInside));
        return &made;
    };
    if (surfaceButtons)
    {
        mZoomButton = button("ZOOM", Rect(620, 14, 70, 36), nullptr);
        mSwipeModeButton = button("SWIPE", Rect(700, 14, 70, 36), nullptr);
    }
    mClearButton = button("CLEAR", Rect(800, 14, 90, 36), &MidiLearnViewController::clearPressed);
    mDoneButton = button("DONE", Rect(904, 14, 100, 36), &MidiLearnViewController::donePressed);
    mDoneButton->setComponentID("midi-learn-done");
    mClearButton->setComponentID("midi-learn-clear");
    mClearButton->setHidden(true);

    // Ownership passes on here; mScreenView still points to the same object, since the move
    // changes the owner and not the address.
    setView(std::move(screen));
}

void MidiLearnViewController::viewDidLoad()
{
    mScreenView->mBannerView = mBannerView;
    updateMidiLearnSources();
    setIsZoomedOut(mIsZoomedOut);
}

bool MidiLearnViewController::hasSources() const
{
    // The program's own input counts: whatever is plugged into it plays. A source listed but not wired in
    // (on JACK) plays nothing.
    return interAppSource || !hub.connectedSourceNames().isEmpty();
}

// The order counts: touchBeganAt tries the panels from first to last and stops at the first with a
// marker under the point.
void MidiLearnViewController::setDevices(std::vector<MachineViewController*> devices)
{
    mDevices = std::move(devices);
}

void MidiLearnViewController::setInterAppSourceConnected(bool connected)
{
    interAppSource = connected;
    updateMidiLearnSources();
}

void MidiLearnViewController::updateMidiLearnSources()
{
    // Before the view is loaded the labels are still null. Nothing is lost by returning, as
    // viewDidLoad calls this again.
    if (viewIfLoaded() == nullptr)
        return;
    const bool sources = hasSources();
    // With no source the control line says so instead.
    mStatusLabel->setHidden(false);
    // An empty text means nothing has been bound or the binding was cleared, so a returning source
    // does not bring up a blank line.
    mControlLabel->setHidden(!sources || mControlLabel->text().isEmpty());
    mConnectMidiDeviceLabel->setHidden(sources);
    // The connect text is replaced only if it is still showing when a source appears. A prompt to
    // move a control therefore survives an update caused by a second device.
    if (!sources)
        mStatusLabel->setText(connectText);
    else if (mStatusLabel->text() == connectText)
        mStatusLabel->setText(mIsZoomedOut ? zoomedOutText : tapControlText);
}

void MidiLearnViewController::setIsZoomedOut(bool zoomedOut)
{
    // Stored before view(), because loading the view runs viewDidLoad, which calls this method
    // again with the stored value.
    mIsZoomedOut = zoomedOut;
    view();
    mScreenView->mIsZoomedOut = zoomedOut;
    for (auto* surfaceButton : { mZoomButton, mSwipeModeButton })
        if (surfaceButton != nullptr)
            surfaceButton->setHidden(zoomedOut);
    mStatusLabel->setText(!hasSources() ? connectText : zoomedOut ? zoomedOutText : tapControlText);
    mControlLabel->setHidden(true);
    mCheckmark->setHidden(true);
}

// Hidden means moved up by the banner's own height: 64 high gives y = -64, just above the screen.
Rect MidiLearnViewController::bannerFrame(bool shown) const
{
    const auto size = mBannerView->frame();
    return Rect(0, shown ? 0.0f : -size.getHeight(), size.getWidth(), size.getHeight());
}

void MidiLearnViewController::show(bool shown, bool animated, std::function<void()> completion)
{
    view();
    if (!animated)
    {
        mBannerView->setFrame(bannerFrame(shown));
        return;
    }
    // An animated slide starts from the opposite end, wherever the banner was before.
    mBannerView->setFrame(bannerFrame(!shown));
    View::animate(
        bannerDuration, [this, shown] { mBannerView->setFrame(bannerFrame(shown)); },
        [weak = std::weak_ptr<MidiLearnViewController*>(alive), done = std::move(completion)](bool)
        {
            if (weak.lock() != nullptr && done)
                done();
        });
}

// Null when no marker was chosen or the chosen one has since been deleted, as the SafePointer
// clears itself.
MidiLearnMarker* MidiLearnViewController::currentOverlay() const
{
    return dynamic_cast<MidiLearnMarker*>(mCurrentOverlay.getComponent());
}

std::optional<MidiLearnViewController::BindingInfo>
MidiLearnViewController::midiLearnInfoForControl(const View& control) const
{
    // The hub compares plain addresses, so a binding is found only if it was registered with this
    // same View address.
    const auto bindings = hub.midiLearnTargetsForControl(&control);
    if (bindings.empty())
        return std::nullopt;
    return BindingInfo{ bindings.front()->sourceName, bindings.front()->controlNum };
}

MidiLearnMarker* MidiLearnViewController::overlayAtPoint(juce::Point<float> point,
                                                         MachineViewController& device) const
{
    for (auto* overlay : device.midiLearnOverlays())
        if (overlay->bounds().contains(mScreenView->convertPointTo(point, overlay)))
            return overlay;
    return nullptr;
}

// Chooses the control under the point. Touches on the banner are left alone, and a marker whose
// control is gone or already chosen ends the search without trying further panels.
void MidiLearnViewController::touchBeganAt(juce::Point<float> point)
{
    if (!hasSources() || mBannerView->frame().contains(point))
        return;
    for (auto* device : mDevices)
    {
        auto* overlay = overlayAtPoint(point, *device);
        if (overlay == nullptr)
            continue;
        auto* control = overlay->control();
        if (control == nullptr || control == currentControl())
            return;
        // The old marker is deselected before mCurrentOverlay changes; afterwards there would be
        // no pointer left to reach it by.
        if (auto* previous = currentOverlay())
            previous->setSelected(false);
        overlay->setSelected(true);
        mCurrentOverlay = overlay;
        const int type = device->midiLearnControlType(*control);
        if (type == MachineViewController::noteLearnType ||
            type == MachineViewController::controllerLearnType)
            mStatusLabel->setText(moveControlText);
        mCurrentControl = control;
        mCurrentDevice = device;
        if (const auto info = midiLearnInfoForControl(*control))
        {
            mControlLabel->setText(sourceTitle(info->sourceName).toUpperCase() + ": Control #" +
                                   juce::String(info->number));
            mControlLabel->setHidden(false);
            mClearButton->setHidden(false);
        }
        else
        {
            mControlLabel->setHidden(true);
            mClearButton->setHidden(true);
        }
        // The tick belongs to a message learned for the earlier choice, so a new choice starts
        // without it, even if the control is already bound.
        mCheckmark->setHidden(true);
        return;
    }
}

// Offers the message to the chosen control's panel, which decides whether to bind it. If it
// refuses, the banner stays as it was. For example, controller 74 from a source named "Keys" shows
// "KEYS: Control #74".
void MidiLearnViewController::midiLearn(const MidiMessage& message, const juce::String& sourceName)
{
    auto* control = currentControl();
    if (control == nullptr || mCurrentDevice == nullptr || viewIfLoaded() == nullptr)
        return;
    if (!mCurrentDevice->midiLearnFromSource(sourceName, message, *control))
        return;
    const auto source = sourceTitle(sourceName).toUpperCase();
    if (message.isController())
        mControlLabel->setText(source + ": Control #" + juce::String(message.getControllerNumber()));
    else if (message.isNoteOnOrOff())
        mControlLabel->setText(source + ": Note #" + juce::String(message.getNoteNumber()));
    else
        mControlLabel->setText(source + ": Pitch Wheel");
    if (onLearned)
        onLearned(mControlLabel->text());
    mControlLabel->setHidden(false);
    mClearButton->setHidden(false);
    if (message.isController())
        mCheckmark->setHidden(false);
}

void MidiLearnViewController::donePressed()
{
    // The layer does not close itself; the hub tells its learn observers that learning ends.
    hub.endMidiLearn();
}

void MidiLearnViewController::clearPressed()
{
    auto* control = currentControl();
    if (control == nullptr || mCurrentDevice == nullptr)
        return;
    // The control stays chosen after clearing, so the next message the panel accepts binds it
    // again without another touch.
    mCurrentDevice->clearMidiLearnControl(*control);
    mControlLabel->setText({});
}

} // namespace orvane
