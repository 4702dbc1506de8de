/*
 * Runs the popover page where MIDI sources are switched on and off, MIDI learn is started and a
 * channel is picked. Loading the view builds the fixed controls, then fills the scroll list with
 * one row per source the hub names and registers the page as a monitor of the hub. A tap on a
 * row's switch changes the hub's connection or ignore list first and then the picture. Rows and
 * switches are tied together by tag, which is the row index plus one, so both sides must keep that
 * offset.
 */
#include "host/StartMidiLearnViewController.h"

#include "host/MidiManager.h"
#include "host/StartMidiLearnDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ScrollView.h"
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
constexpr const char* heardPicture = "popover-btn-on";
constexpr const char* ignoredPicture = "popover-btn-off";
constexpr float listGap = 8.0f;
constexpr float startHeight = 300.0f;
} // namespace

// The hub is held by reference and used again in the destructor, so it has to outlive the
// controller.
StartMidiLearnViewController::StartMidiLearnViewController(MidiManager& midiHub) : hub(midiHub)
{
    setPreferredContentSize({ width, startHeight });
}

StartMidiLearnViewController::~StartMidiLearnViewController()
{
    // Registration happens in viewDidLoad, so a controller whose view never loaded has nothing to
    // remove.
    if (monitoring)
        hub.removeMonitorDelegate(this);
    // The button callbacks capture this; their handles are dropped here, before any member is
    // destroyed.
    itemActions.clear();
    actions.clear();
}

std::unique_ptr<StartMidiLearnViewController>
StartMidiLearnViewController::startMidiLearn(MidiManager& hub, const juce::String& appName)
{
    auto controller = std::make_unique<StartMidiLearnViewController>(hub);
    controller->setAppName(appName);
    return controller;
}

std::unique_ptr<platform::ui::Popover> StartMidiLearnViewController::makePopover()
{
    auto popover = std::make_unique<platform::ui::Popover>(*this);
    // The caller owns the popover; this only notes which one holds the page. Its size comes from
    // the view's frame, which refreshSourceList may have made taller or shorter than the starting
    // height.
    mContainingPopover = popover.get();
    const auto frame = view().frame();
    popover->setPopoverContentSize({ frame.getWidth(), frame.getHeight() });
    return popover;
}

juce::String StartMidiLearnViewController::blurbText(const juce::String& appName)
{
    return "Connect external midi keyboards, devices, or sequencers to remotely control your " + appName +
           "! Tap MIDI Learn to manually map hardware controls to " + appName + " knobs and parameters.";
}

void StartMidiLearnViewController::loadView()
{
    auto root = std::make_unique<View>(Rect(0, 0, width, startHeight));
    auto& page = *root;

    // The text is left out here because it needs the app name, which viewWillAppear fills in.
    mMidiLearnBlurb = &platform::ui::addOwnedSubview<Label>(parts, page, Rect(20, 4, 300, 60));
    mMidiLearnBlurb->setNumberOfLines(4);
    mMidiLearnBlurb->setFont(platform::ui::Fonts::system(11.0f));
    mMidiLearnBlurb->setTextColour(platform::ui::Style::text);

    mMidiLearnSourcesLabel = &platform::ui::addOwnedSubview<Label>(parts, page, Rect(20, 66, 300, 14));
    mMidiLearnSourcesLabel->setText("MIDI SOURCES");
    mMidiLearnSourcesLabel->setFont(platform::ui::Fonts::boldSystem(11.0f));
    mMidiLearnSourcesLabel->setTextColour(platform::ui::Style::accent);
    mMidiLearnSourcesTextLabel = &platform::ui::addOwnedSubview<Label>(parts, page, Rect(20, 81, 300, 14));
    mMidiLearnSourcesTextLabel->setText("Switch a source off to ignore it.");
    mMidiLearnSourcesTextLabel->setFont(platform::ui::Fonts::system(10.0f));
    mMidiLearnSourcesTextLabel->setTextColour(platform::ui::Style::dimText);

    mMidiLearnButton = &platform::ui::addOwnedSubview<Button>(parts, page, Button::Type::roundedRect,
                                                              Rect(20, 100, 140, 40));
    mMidiLearnButton->setTitle("MIDI Learn");
    mMidiLearnButton->setComponentID("start-midi-learn");
    actions.push_back(mMidiLearnButton->addTarget([this](Control&, Control::Event) { midiLearnPressed(); },
                                                  Control::touchUpInside));

    mMidiChannelSelector =
        &platform::ui::addOwnedSubview<Button>(parts, page, Button::Type::custom, Rect(180, 100, 140, 40));
    mMidiChannelSelector->setTitle("OMNI");
    actions.push_back(mMidiChannelSelector->addTarget(
        [this](Control&, Control::Event) { midiChannelSelectorChanged(); }, Control::touchUpInside));

    // The list takes what is left below the buttons: the learn button ends at 140, the gap makes
    // the top 148, and 300 - 148 leaves 152 until refreshSourceList fits it to the rows.
    const auto listTop = mMidiLearnButton->frame().getBottom() + listGap;
    mMidiDevicesScrollView = &platform::ui::addOwnedSubview<platform::ui::ScrollView>(
        parts, page, Rect(0, listTop, width, startHeight - listTop));
    setView(std::move(root));
}

void StartMidiLearnViewController::viewDidLoad()
{
    mMidiChannelSelector->setBorderWidth(1.0f);
    mMidiChannelSelector->setBorderColour(juce::Colours::white);
    mMidiChannelSelector->setCornerRadius(3.0f);
    mMidiChannelSelector->setClipsToBounds(true);
    // Needs the labels, button and scroll view from loadView, as rows copy their position and font
    // from them.
    refreshSourceList();
    hub.addMonitorDelegate(this);
    monitoring = true;
}

void StartMidiLearnViewController::viewWillAppear(bool)
{
    mMidiLearnBlurb->setText(blurbText(mAppName));
}

Button* StartMidiLearnViewController::sourceSwitch(int row) const
{
    if (row < 0 || size_t(row) >= mItems.size())
        return nullptr;
    // Row 0 carries tag 1, row 1 tag 2. The result is null if the tagged view is not a button.
    return dynamic_cast<Button*>(mItems[size_t(row)]->viewWithTag(row + 1));
}

bool StartMidiLearnViewController::isSourceHeard(int row) const
{
    return row >= 0 && size_t(row) < heardRows.size() && heardRows[size_t(row)];
}

juce::StringArray StartMidiLearnViewController::unconnectedSourceNames() const
{
    juce::StringArray names;
    for (const auto& source : hub.sources())
        if (!source.connected)
            names.add(source.name);
    return names;
}

void StartMidiLearnViewController::showSwitchState(Button& button, bool heard)
{
    // The button must be tagged before this call. A tag of 0 wraps to a huge index, fails the
    // range test and leaves heardRows alone.
    const auto row = size_t(button.tag() - 1);
    if (row < heardRows.size())
        heardRows[row] = heard;
    const auto picture = platform::ui::ImageLibrary::shared().image(heard ? heardPicture : ignoredPicture);
    // One picture for all three states, so pressing the switch does not change what it shows.
    for (const auto state : { Control::normal, Control::highlighted, Control::selected })
        button.setImage(picture, state);
}

void StartMidiLearnViewController::refreshSourceList()
{
    if (viewIfLoaded() == nullptr)
        return;
    // Handles go first, then the buttons and labels, then the rows that held them, so no callback
    // handle outlasts its button.
    itemActions.clear();
    itemParts.clear();
    mItems.clear();

    auto& page = view();
    const auto names = hub.sourceNames();
    const auto ignored = hub.ignoreSources();
    const auto unconnected = unconnectedSourceNames();
    // Sized before the loop, because showSwitchState skips rows beyond the end and their state
    // would be lost.
    heardRows.assign(size_t(names.size()), false);
    const float x = mMidiLearnButton->frame().getX();
    const float pageWidth = page.bounds().getWidth();
    for (int r = 0; r < names.size(); ++r)
    {
        auto row = std::make_unique<View>(Rect(x, rowSpacing * float(r), pageWidth - 2.0f * x, rowHeight));
        row->setBackgroundColour(juce::Colours::transparentBlack);
        auto& button = platform::ui::addOwnedSubview<Button>(itemParts, *row, Button::Type::custom,
                                                             Rect(0, 0, switchWidth, rowHeight));
        button.setTag(r + 1);
        // A source counts as heard only when it is both connected and absent from the ignore list.
        showSwitchState(button, !ignored.contains(names[r]) && !unconnected.contains(names[r]));
        itemActions.push_back(button.addTarget(
            [this, tag = r + 1](Control&, Control::Event) { ignoreDevice(tag); }, Control::touchUpInside));
        auto& label = platform::ui::addOwnedSubview<Label>(
            itemParts, *row, Rect(labelGap, 0, pageWidth - switchWidth, rowHeight));
        label.setText(names[r]);
        label.setTextColour(mMidiLearnBlurb->textColour());
        label.setFont(mMidiLearnBlurb->font());
        label.setBackgroundColour(juce::Colours::transparentBlack);
        mMidiDevicesScrollView->addSubview(*row);
        mItems.push_back(std::move(row));
    }

    const float n = float(names.size());
    mMidiDevicesScrollView->setContentSize({ mMidiDevicesScrollView->bounds().getWidth(), rowSpacing * n });
    const auto learnFrame = mMidiLearnButton->frame();
    // The height covers everything down to the list, the rows plus one spare, and a bottom margin
    // equal to the button's left edge: 140 + 8 + rowHeight x (n + 1) + 20. With no sources there
    // is still room for one row.
    const float height = learnFrame.getBottom() + listGap + rowHeight * (n + 1.0f) + learnFrame.getX();
    // At the maximum or above, the frames stay as they are and the rows are reached by scrolling.
    if (height < maximumHeight)
    {
        page.setFrame(page.frame().withHeight(height));
        mMidiDevicesScrollView->setFrame(mMidiDevicesScrollView->frame().withHeight(rowHeight * (n + 1.0f)));
        setPreferredContentSize({ page.frame().getWidth(), page.frame().getHeight() });
    }
}

void StartMidiLearnViewController::ignoreDevice(int tag)
{
    // The names are read afresh, so a tag from a list that has since become shorter is caught by
    // the range check.
    const auto names = hub.sourceNames();
    if (tag < 1 || tag > names.size())
        return;
    const auto& name = names[tag - 1];
    auto ignored = hub.ignoreSources();
    const bool wired = !unconnectedSourceNames().contains(name);
    // The tap asks for the opposite of the present state. A connected source that is not ignored
    // goes off; one that is disconnected, ignored or both goes on.
    bool heard = !(wired && !ignored.contains(name));
    if (heard)
    {
        // A source that is not wired in is wired in first.
        if (!wired)
            heard = hub.connectSource(name, true);
        // If connecting failed, heard is now false: the ignore list keeps the name if it had it,
        // and the switch shows off.
        if (heard)
            ignored.removeString(name);
    }
    else if (!hub.connectSource(name, false))
        ignored.add(name); // what cannot be wired out is ignored
    hub.setIgnoreSources(ignored);
    // Only this row is redrawn; the list is not rebuilt, so the button being tapped survives its
    // own callback.
    if (auto* button = sourceSwitch(tag - 1))
        showSwitchState(*button, heard);
}

void StartMidiLearnViewController::midiLearnPressed()
{
    hub.beginMidiLearn();
}

void StartMidiLearnViewController::midiChannelSelectorChanged()
{
    // Steps through 0 to channelCount - 1 and wraps: from 0 a tap gives 1, shown as "01", and the
    // last channel leads back to 0, shown as "OMNI". The delegate, if set, hears of it after the
    // title has changed.
    mMidiChannel = (mMidiChannel + 1) % channelCount;
    mMidiChannelSelector->setTitle(mMidiChannel == 0 ? juce::String("OMNI")
                                                     : juce::String::formatted("%02d", mMidiChannel));
    if (delegate != nullptr)
        delegate->midiChannelChangedTo(mMidiChannel);
}

} // namespace orvane
