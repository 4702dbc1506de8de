#pragma once

#include "host/MidiManagerMonitorDelegate.h"
#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Label;
class Popover;
class ScrollView;
} // namespace platform::ui

namespace orvane
{

class MidiManager;
class StartMidiLearnDelegate;

/** The popover that opens MIDI learn: what MIDI control does, the connected sources with a switch each to
    ignore one, the channel the instrument listens on (OMNI or 01 to 16) and the "MIDI Learn" button.

    Hears the hub's source changes from its view's load until it is destroyed; the hub must outlive it.
    Main thread. */
class StartMidiLearnViewController final : public platform::ui::ViewController,
                                           public MidiManagerMonitorDelegate
{
public:
    static constexpr int channelCount = 17; // OMNI and 1 to 16
    static constexpr float rowSpacing = 38.0f, rowHeight = 30.0f, switchWidth = 50.0f, labelGap = 60.0f;
    /** From this height on the popover keeps its size and the source list scrolls. */
    static constexpr float maximumHeight = 500.0f;
    static constexpr float width = 340.0f;

    explicit StartMidiLearnViewController(MidiManager& hub);
    ~StartMidiLearnViewController() override;

    /** The program's name, which the blurb names twice. */
    void setAppName(const juce::String& name) { mAppName = name; }
    const juce::String& appName() const { return mAppName; }
    void setDelegate(StartMidiLearnDelegate* newDelegate) { delegate = newDelegate; }

    /** A popover around a new start screen, sized to its view; the caller keeps both. */
    static std::unique_ptr<StartMidiLearnViewController> startMidiLearn(MidiManager& hub,
                                                                        const juce::String& appName);
    std::unique_ptr<platform::ui::Popover> makePopover();
    platform::ui::Popover* containingPopover() const { return mContainingPopover; }

    void midiLearnPressed();
    /** OMNI, 01, ..., 16, OMNI, ... */
    void midiChannelSelectorChanged();
    /** Switches the source of the row whose switch has the tag (row + 1) between heard and ignored; a
        source the platform wires in (on JACK) is wired in or out instead. */
    void ignoreDevice(int tag);
    void refreshSourceList();
    int midiChannel() const { return mMidiChannel; }

    // MidiManagerMonitorDelegate
    void didReceiveMidi(const MidiMessage&, const juce::String&) override {}
    void midiSourceAdded(platform::MidiClient&, const platform::MidiEndpoint&) override
    {
        refreshSourceList();
    }
    void midiSourceRemoved(platform::MidiClient&, const platform::MidiEndpoint&) override
    {
        refreshSourceList();
    }
    void midiSourceConnectionChanged(platform::MidiClient&, const platform::MidiEndpoint&) override
    {
        refreshSourceList();
    }

    // The layout's parts, read by tests.
    platform::ui::Label* midiLearnBlurb() const { return mMidiLearnBlurb; }
    platform::ui::Button* midiLearnButton() const { return mMidiLearnButton; }
    platform::ui::Button* midiChannelSelector() const { return mMidiChannelSelector; }
    platform::ui::ScrollView* midiDevicesScrollView() const { return mMidiDevicesScrollView; }
    platform::ui::Label* midiLearnSourcesLabel() const { return mMidiLearnSourcesLabel; }
    platform::ui::Label* midiLearnSourcesTextLabel() const { return mMidiLearnSourcesTextLabel; }
    const std::vector<std::unique_ptr<platform::ui::View>>& items() const { return mItems; }
    /** The switch of row r (tag r + 1), or nullptr. */
    platform::ui::Button* sourceSwitch(int row) const;
    /** Whether row r's switch shows its source as heard. */
    bool isSourceHeard(int row) const;

    /** The blurb with the program's name in it. */
    static juce::String blurbText(const juce::String& appName);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void showSwitchState(platform::ui::Button& button, bool heard);
    /** Sources listed but not playing into the program (on JACK: not wired in). */
    juce::StringArray unconnectedSourceNames() const;

    MidiManager& hub;
    juce::String mAppName;
    StartMidiLearnDelegate* delegate = nullptr;
    platform::ui::Popover* mContainingPopover = nullptr;
    int mMidiChannel = 0;
    bool monitoring = false;

    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<std::unique_ptr<platform::ui::View>> mItems;
    std::vector<bool> heardRows;
    std::vector<std::unique_ptr<platform::ui::View>> itemParts;
    std::vector<platform::ui::Control::TargetAttachment> actions, itemActions;
    platform::ui::Label* mMidiLearnBlurb = nullptr;
    platform::ui::Button* mMidiLearnButton = nullptr;
    platform::ui::Button* mMidiChannelSelector = nullptr;
    platform::ui::ScrollView* mMidiDevicesScrollView = nullptr;
    platform::ui::Label* mMidiLearnSourcesLabel = nullptr;
    platform::ui::Label* mMidiLearnSourcesTextLabel = nullptr;
};

} // namespace orvane
