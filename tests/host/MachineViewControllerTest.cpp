/*
 * Checks a machine panel as the link between on-screen controls and an audio processor: a changed
 * control posts a controller message, and an echo from the engine sets the control without posting
 * again. A recording processor takes the place of the engine queue, so most tests map a control,
 * act on it or feed in an echo, and compare the posted bytes. The same bytes are also handed to
 * the engine's own decoder. Other tests cover registration with processors and the panel's
 * destruction, then presets, the device catalogue, low resolution drawing and sample names, which
 * use panels without the fixture or static functions.
 */
#include "host/MachineViewController.h"

#include "host/LowResolutionView.h"

#include "engine/PluginAutomation.h"
#include "platform/Clock.h"
#include "platform/StoragePaths.h"
#include "platform/ui/Button.h"
#include "ui/controls/Knob.h"
#include "ui/controls/OnOffSlideButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::Control;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

struct Posted
{
    std::vector<std::uint8_t> bytes;
    double timeStamp = 0.0;
};

/** A machine that keeps what the interface posts to it instead of queueing it for a block. */
struct RecordingProcessor : MachineAudioProcessor
{
    void postMessageToEngine(const MidiMessage& message) override
    {
        posted.push_back({ { message.getRawData(), message.getRawData() + message.getRawDataSize() },
                           message.getTimeStamp() });
    }
    std::vector<Posted> posted;
};

// Builds the expected bytes by hand and not through JUCE, so the comparison is independent of it.
// Channels count from 1: controller(2, 82, 2) is 0xB1, 82, 2.
std::vector<std::uint8_t> controller(int channel, int number, int value)
{
    return { std::uint8_t(0xB0 + channel - 1), std::uint8_t(number), std::uint8_t(value) };
}

// One controller event at sample 0, in the shape in which the engine's output reaches a panel.
juce::MidiBuffer echo(int channel, int number, int value)
{
    juce::MidiBuffer buffer;
    buffer.addEvent(juce::MidiMessage::controllerEvent(channel, number, value), 0);
    return buffer;
}

// The order of the members matters, as they are destroyed from the bottom up: the panel goes
// first, then the views, then the processors and the clock.
struct PanelBase : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ManualClock clock{ 800000123.25 };
    platform::ScopedClock scopedClock{ clock };
    RecordingProcessor processor;
    RecordingProcessor other; // a second machine a control may be mapped to
    View root{ Rect(0, 0, 400, 300) };
    std::vector<std::unique_ptr<View>> views; // made before the panel, so they outlive it
    std::unique_ptr<MachineViewController> panel = std::make_unique<MachineViewController>();

    PanelBase() { panel->setAudioProcessor(&processor); }

    Knob& addKnob()
    {
        auto& knob = add(std::make_unique<Knob>(Rect(10, 10, 40, 40)));
        // Gives the knob a known start without firing its actions, so nothing is posted by the
        // setup.
        knob.setValueNoEvent(0.0f);
        return knob;
    }

    // The parent view gets only a reference and the list keeps ownership. The reference is taken
    // before the move and stays good, because moving the pointer doesn't move the view.
    template <typename ViewType> ViewType& add(std::unique_ptr<ViewType> view)
    {
        auto& added = *view;
        root.addSubview(added);
        views.push_back(std::move(view));
        return added;
    }
};

//==================================================================================================
// Value to controller

struct ValueCase
{
    float value;
    int channel;
    int number;
    // The value times 127, rounded to the nearest whole number, as in 0.1 * 127 = 12.7, which
    // gives 13.
    int expected;
};

TEST_F(PanelBase, AValueChangeSendsRoundedControllerStampedByTheClock)
{
    const ValueCase cases[] = {
        { 0.0f, 1, 22, 0 },   { 0.5f, 1, 22, 64 },  // 63.5 goes up
        { 1.0f, 2, 10, 127 }, { 0.25f, 2, 66, 32 }, // 31.75
        { 0.1f, 1, 5, 13 },   { 0.003f, 1, 7, 0 },  // 0.381
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " on " << c.channel << "/" << c.number);
        // Knobs of earlier cases stay mapped, some on the same number and channel. The list is
        // emptied so that the count of one belongs to this case.
        processor.posted.clear();
        auto& knob = addKnob();
        panel->mapControl(&knob, c.number, c.channel);
        // Moves the clock for each case, so a stamp kept from an earlier message wouldn't match.
        clock.advance(0.5);
        // In the first case the knob is already at 0 and is set to 0, and one message is still
        // expected: setting a value sends even when nothing changes.
        knob.setValue(c.value);
        ASSERT_EQ(processor.posted.size(), 1u);
        EXPECT_EQ(processor.posted[0].bytes, controller(c.channel, c.number, c.expected));
        EXPECT_EQ(processor.posted[0].timeStamp, clock.now());
    }
}

TEST_F(PanelBase, MappingRecordsTheControlsValueAndAnswersItsNumberChannelAndProcessor)
{
    auto& knob = addKnob();
    auto& unmapped = addKnob();
    // Set before mapping, because mapping is the moment at which the panel records the control's
    // value.
    knob.setValueNoEvent(0.5f);
    panel->mapControl(&knob, 40, 2, &other);

    EXPECT_EQ(panel->numberForControl(static_cast<const KUIControl&>(knob)), 40);
    EXPECT_EQ(panel->channelForControl(static_cast<const KUIControl&>(knob)), 2);
    EXPECT_EQ(panel->controllerTableForControl(static_cast<const KUIControl&>(knob)), &other);
    EXPECT_EQ(knob.machineViewController(), panel.get());
    EXPECT_EQ(knob.getComponentID(), "control-2-40"); // the name scripts find it by
    // Number 0 and channel 0 mean not mapped, while the processor falls back to the panel's own.
    EXPECT_EQ(panel->numberForControl(static_cast<const KUIControl&>(unmapped)), 0);
    EXPECT_EQ(panel->channelForControl(static_cast<const KUIControl&>(unmapped)), 0);
    EXPECT_EQ(panel->controllerTableForControl(static_cast<const KUIControl&>(unmapped)), &processor);

    // The control's state is where the controller starts in every loop.
    const auto& events = other.getSequence(0).controls;
    ASSERT_GE(events.getNumEvents(), 1);
    const auto& first = events.getEventPointer(0)->message;
    EXPECT_TRUE(first.isControllerOfType(40));
    EXPECT_EQ(first.getChannel(), 2);
    // 0.5 * 127 = 63.5, which rounds up to 64, the same rounding as for a posted change.
    EXPECT_EQ(first.getControllerValue(), 64);

    // Mapping to another processor puts the panel in its list as well.
    EXPECT_TRUE(other.getRegisteredPanels().contains(panel.get()));
    // Recording the start value goes into the sequence and isn't posted to the engine as well.
    EXPECT_TRUE(processor.posted.empty());
}

//==================================================================================================
// Echoes from the engine

TEST_F(PanelBase, AnEchoSetsTheControlsOfItsNumberAndChannelWithoutSendingBack)
{
    auto& first = addKnob();
    auto& second = addKnob();
    auto& otherChannel = addKnob();
    auto& otherNumber = addKnob();
    // No channel is given here and channel 1 on the next line. The echo below sets both knobs, so
    // a missing channel means 1.
    panel->mapControl(&first, 22);
    panel->mapControl(&second, 22, 1);
    panel->mapControl(&otherChannel, 22, 2);
    panel->mapControl(&otherNumber, 23);

    panel->handleMessages(echo(1, 22, 127));

    EXPECT_EQ(first.value(), 1.0f);
    EXPECT_EQ(second.value(), 1.0f);
    EXPECT_EQ(otherChannel.value(), 0.0f);
    EXPECT_EQ(otherNumber.value(), 0.0f);
    // If setting a control from an echo posted a message, the engine would echo that one too and
    // the two would go round in a circle.
    EXPECT_TRUE(processor.posted.empty());

    // Integer division makes this 63 + 1 = 64. The knob lands on 64/127, about 0.504, so a value
    // of 0.5 comes back from the engine slightly changed.
    panel->handleMessages(echo(2, 22, 127 / 2 + 1));
    EXPECT_FLOAT_EQ(otherChannel.value(), 64.0f / 127.0f);
    EXPECT_EQ(first.value(), 1.0f);
    EXPECT_TRUE(processor.posted.empty());
}

TEST_F(PanelBase, AControlMappedTwiceIsListedTwiceAndSetTwice)
{
    auto& knob = addKnob();
    int drawn = 0;
    knob.setUpdateVisuals([&](KUIControl&) { ++drawn; });
    // Starts the count again after the callback is installed, in case installing it draws the
    // control.
    drawn = 0;
    panel->mapControl(&knob, 30);
    panel->mapControl(&knob, 30);
    ASSERT_NE(panel->controlsForNumber(30), nullptr);
    EXPECT_EQ(panel->controlsForNumber(30)->size(), 2u);

    panel->handleMessages(echo(1, 30, 10));
    // Each entry in the list is served, so one echo draws the knob twice.
    EXPECT_EQ(drawn, 2);

    // Its actions are installed once: one change sends one message.
    knob.setValue(0.5f);
    EXPECT_EQ(processor.posted.size(), 1u);
}

TEST_F(PanelBase, AControlMadeWhereAMappedOneWasIsNotTakenForIt)
{
    // The second knob is built in the first one's memory, as the allocator may well do.
    alignas(Knob) unsigned char storage[sizeof(Knob)];
    auto* first = ::new (storage) Knob(Rect(0, 0, 40, 40));
    panel->mapControl(first, 22, 2);
    // The panel isn't told that the knob is gone, so its entry for 22 on channel 2 now refers to a
    // dead control.
    first->~Knob();

    auto* second = ::new (storage) Knob(Rect(0, 0, 40, 40));
    // The address matches the old entry, yet the answer is 0: the panel has to tell a live control
    // from an earlier one at the same place.
    EXPECT_EQ(panel->channelForControl(*second), 0);
    EXPECT_EQ(panel->numberForControl(*second), 0);
    panel->mapControl(second, 23);
    second->setValue(1.0f);
    ASSERT_EQ(processor.posted.size(), 1u);
    EXPECT_EQ(processor.posted[0].bytes, controller(1, 23, 127));
    panel->handleMessages(echo(2, 22, 0)); // the first knob's number: nothing left to set
    EXPECT_EQ(second->value(), 1.0f);
    // Objects built with placement new are destroyed by hand. The panel outlives this knob as well
    // and is later destroyed with both entries stale.
    second->~Knob();
}

TEST_F(PanelBase, OnlyTheOwnProcessorsMessagesAreApplied)
{
    auto& knob = addKnob();
    panel->mapControl(&knob, 22);
    // The same echo is sent twice and only the sender differs, so it is the sender that decides.
    // The plain handleMessages makes no such check.
    panel->handleMessagesFromProcessor(echo(1, 22, 127), other);
    EXPECT_EQ(knob.value(), 0.0f);
    panel->handleMessagesFromProcessor(echo(1, 22, 127), processor);
    EXPECT_EQ(knob.value(), 1.0f);
}

//==================================================================================================
// Gestures

TEST_F(PanelBase, AGestureHoldsTheControlInTheTouchedListUntilItEnds)
{
    // A finger may land on the control or slide onto it, and may lift inside, lift outside or
    // slide off. The loops try all six pairs, since a missed ending would leave the control
    // touched.
    const Control::Events begins[] = { Control::touchDown, Control::touchDragEnter };
    const Control::Events ends[] = { Control::touchUpInside, Control::touchUpOutside,
                                     Control::touchDragExit };
    auto& knob = addKnob();
    panel->mapControl(&knob, 44, 2);
    const auto key = makeKey(44, 2);
    for (auto begin : begins)
        for (auto end : ends)
        {
            SCOPED_TRACE(testing::Message() << begin << " then " << end);
            knob.sendActions(begin);
            EXPECT_TRUE(processor.isTouchedControl(key));
            // The channel is part of the key: touching 44 on channel 2 leaves 44 on channel 1
            // untouched.
            EXPECT_FALSE(processor.isTouchedControl(makeKey(44, 1)));
            knob.sendActions(end);
            EXPECT_FALSE(processor.isTouchedControl(key));
        }
    // Touching by itself sends nothing; a knob posts when its value changes.
    EXPECT_TRUE(processor.posted.empty());
}

TEST_F(PanelBase, AButtonTogglesAndSendsWhenTheFingerLands)
{
    auto& button =
        add(std::make_unique<platform::ui::Button>(platform::ui::Button::Type::custom, Rect(0, 0, 30, 30)));
    panel->mapControl(&button, 50);

    // The toggle belongs to the landing of the finger. Lifting it ends the touch but neither
    // toggles nor sends, so two full presses make two messages.
    button.sendActions(Control::touchDown);
    EXPECT_TRUE(button.isSelected());
    button.sendActions(Control::touchUpInside);
    button.sendActions(Control::touchDown);
    EXPECT_FALSE(button.isSelected());
    button.sendActions(Control::touchUpInside);

    ASSERT_EQ(processor.posted.size(), 2u);
    // A selected button sends 127 and a deselected one 0, the ends of the controller range.
    EXPECT_EQ(processor.posted[0].bytes, controller(1, 50, 127));
    EXPECT_EQ(processor.posted[1].bytes, controller(1, 50, 0));

    // An echo selects it for any value but 0, sending nothing.
    panel->handleMessages(echo(1, 50, 3));
    EXPECT_TRUE(button.isSelected());
    panel->handleMessages(echo(1, 50, 0));
    EXPECT_FALSE(button.isSelected());
    EXPECT_EQ(processor.posted.size(), 2u);
}

//==================================================================================================
// Bypass

TEST_F(PanelBase, TheBypassSwitchSendsItsOwnValueAndTheEchoSwitchesItAndTheLamp)
{
    auto& bypass = add(std::make_unique<OnOffSlideButton>(Rect(0, 0, 94, 27)));
    auto& lamp = add(std::make_unique<View>(Rect(100, 0, 10, 10)));
    // Without a switch the processor's bypass controller stays at 0, so the switch has to be set
    // before the setup is called.
    panel->setupBypassWithControllerNumber(9); // nothing without a switch
    EXPECT_EQ(processor.bypassController.load(), 0);

    panel->setBypassSwitch(&bypass);
    panel->setBypassLed(&lamp);
    panel->setupBypassWithControllerNumber(9);
    EXPECT_EQ(processor.bypassController.load(), 9);

    bypass.setToggle(true, false);
    // The action is sent by hand, the way the switch reports a finished change, and that is what
    // makes the panel post.
    bypass.sendActions(Control::valueChanged);
    ASSERT_EQ(processor.posted.size(), 1u);
    // On is sent as 1, where an ordinary control at full value would send 127.
    EXPECT_EQ(processor.posted[0].bytes, controller(1, 9, 1));
    // The lamp shows the opposite of the switch: it is hidden while the bypass is on and visible
    // while it is off.
    EXPECT_FALSE(lamp.isVisible());

    panel->handleMessages(echo(1, 9, 0));
    EXPECT_FALSE(bypass.isOn());
    EXPECT_TRUE(lamp.isVisible());
    // The switch itself sends 1, but an echoed 127 turns it on just the same.
    panel->handleMessages(echo(1, 9, 127));
    EXPECT_TRUE(bypass.isOn());
    EXPECT_FALSE(lamp.isVisible());
    EXPECT_EQ(processor.posted.size(), 1u);
}

//==================================================================================================
// What the messages do at the engine

TEST_F(PanelBase, PresetSelectionSendsBankSubBankAndProgramInOrderStampedByTheClock)
{
    // Bank 2 goes out as controller 82 and sub bank 0 as controller 83, both on channel 2. Program
    // 65 follows as a program change on channel 1 (0xC0). It comes last, so the bank is already
    // chosen when the program arrives.
    panel->selectPreset(2, 0, 65);
    ASSERT_EQ(processor.posted.size(), 3u);
    EXPECT_EQ(processor.posted[0].bytes, controller(2, 82, 2));
    EXPECT_EQ(processor.posted[1].bytes, controller(2, 83, 0));
    EXPECT_EQ(processor.posted[2].bytes, (std::vector<std::uint8_t>{ 0xC0, 65 }));
    for (const auto& p : processor.posted)
        EXPECT_EQ(p.timeStamp, clock.now());

    using Action = PluginAutomation::Action;
    // Hands the posted bytes to the engine's own decoder, so the panel and the engine can't drift
    // apart in which controller selects a bank.
    EXPECT_EQ(PluginAutomation::changeForController(MidiBytes(processor.posted[0].bytes.data(), 3)).action,
              Action::bankSelect);
    EXPECT_EQ(PluginAutomation::changeForController(MidiBytes(processor.posted[1].bytes.data(), 3)).action,
              Action::subBankSelect);
    // A program change has two bytes, one less than a controller message, so the length differs
    // here.
    EXPECT_TRUE(PluginAutomation::isPluginEvent(MidiBytes(processor.posted[2].bytes.data(), 2)));
}

struct ProtocolCase
{
    int channel;
    int number;
    PluginAutomation::Action action;
    int parameter; ///< -1 where the action names none
};

TEST_F(PanelBase, AControlsControllerReachesTheEngineAsTheProtocolSays)
{
    using Action = PluginAutomation::Action;
    // On channel 1 the parameter equals the controller number, and on channel 2 it is 128 higher:
    // 10 gives 138, 38 gives 166 and 64 gives 192. The last three numbers lead to actions of their
    // own, without a parameter.
    const ProtocolCase cases[] = {
        { 1, 22, Action::setScaled, 22 },      { 2, 10, Action::setScaled, 138 },
        { 1, 5, Action::setStepped, 5 },       { 1, 14, Action::setStepped, 14 },
        { 2, 38, Action::setUnscaled, 166 },   { 2, 64, Action::setUnscaled, 192 },
        { 2, 66, Action::overdriveDrive, -1 }, { 2, 67, Action::overdriveGain, -1 },
        { 2, 85, Action::matrixAmounts, -1 },
    };
    // Whatever the action, the panel does the same thing and posts a plain controller message. Its
    // meaning is decided by number and channel in the decoder.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channel << "/" << c.number);
        processor.posted.clear();
        auto& knob = addKnob();
        panel->mapControl(&knob, c.number, c.channel);
        knob.setValue(1.0f);
        ASSERT_EQ(processor.posted.size(), 1u);
        const auto change =
            PluginAutomation::changeForController(MidiBytes(processor.posted[0].bytes.data(), 3));
        EXPECT_EQ(change.action, c.action);
        if (c.parameter >= 0)
        {
            EXPECT_EQ(change.parameter, c.parameter);
        }
    }
}

//==================================================================================================
// Registration

TEST_F(PanelBase, AReplacedProcessorLosesThePanelAndTheNewOneGainsItOnce)
{
    auto& next = other;
    auto& knob = addKnob();
    // Mapping to this processor already puts the panel in its list. Making it the panel's own
    // processor is then a second registration, which must not list the panel twice.
    panel->mapControl(&knob, 22, 1, &next);
    panel->setAudioProcessor(&next);
    EXPECT_FALSE(processor.getRegisteredPanels().contains(panel.get()));
    EXPECT_EQ(next.getRegisteredPanels().size(), 1);

    // Removal has to undo both ties, the one through the mapped knob and the one through the
    // panel's own processor.
    panel->removeFromTable();
    EXPECT_FALSE(next.hasRegisteredPanels());
    EXPECT_EQ(panel->audioProcessor(), nullptr);
}

TEST_F(PanelBase, APanelDestroyedWithMessagesQueuedForItIsNeverHandedThem)
{
    auto& knob = addKnob();
    // With the knob mapped to the second processor the panel is listed with both, and its
    // destructor has to leave both lists.
    panel->mapControl(&knob, 22, 1, &other);
    // The queue is given its sample rate before any message goes in, since it is drained further
    // down as a block of 512 samples.
    processor.getEngineToInterfaceQueue().reset(44100.0);
    processor.postMessageToUI(MidiMessage::controllerEvent(1, 22, 127));
    other.postMessageToUI(MidiMessage::controllerEvent(1, 22, 127));

    panel.reset();
    EXPECT_FALSE(processor.hasRegisteredPanels());
    EXPECT_FALSE(other.hasRegisteredPanels());

    // What the pump does with the queue now reaches no one, and the control outlives the panel unharmed.
    juce::MidiBuffer drained;
    processor.getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, 512);
    // The list is empty by now, so the loop body doesn't run; a panel left in the list would be
    // called here after its destruction.
    for (auto* registered : processor.getRegisteredPanels())
        registered->handleMessagesFromProcessor(drained, processor);
    // The knob belongs to the fixture and still lives. Its actions were installed by the panel, so
    // they must not reach for the destroyed panel or post to either processor.
    knob.setValue(0.3f);
    knob.sendActions(Control::touchDown | Control::touchUpInside);
    EXPECT_TRUE(processor.posted.empty());
    EXPECT_TRUE(other.posted.empty());
}

//==================================================================================================
// Presets and the catalogue

/** A panel whose machine preset is a record with a name and a factory flag. */
struct NamedPresetPanel : MachineViewController
{
    juce::var getPreset() const override
    {
        auto record = std::make_unique<juce::DynamicObject>();
        record->setProperty("presetName", "Warm Pad");
        record->setProperty("isFactory", true);
        record->setProperty("level", 3);
        // The record is reference counted, and release hands it over to the var, which keeps it
        // alive from here on.
        return juce::var(record.release());
    }
    // The key by which a panel is looked up in the device catalogue.
    juce::String machineClassName() const override { return "NamedPresetPanel"; }
};

TEST(MachinePanelPresets, SavingRenamesAndUnmarksFactoryAndTheContextSetsNameAndFlag)
{
    NamedPresetPanel panel;
    const auto saved = panel.getPresetForSaving("Mine");
    EXPECT_EQ(saved.getProperty("presetName", {}).toString(), "Mine");
    // The fallback is true, so a record that lost its flag would fail here and not pass as a user
    // preset.
    EXPECT_FALSE(static_cast<bool>(saved.getProperty("isFactory", true)));
    EXPECT_EQ(static_cast<int>(saved.getProperty("level", 0)), 3);
    EXPECT_EQ(panel.getPreset().getProperty("presetName", {}).toString(), "Warm Pad") << "the original stays";

    MachineViewController plain;
    // A plain panel has no preset record: it counts as a factory preset until told otherwise, and
    // saving gives a void value instead of an empty record.
    EXPECT_TRUE(plain.isPresetFactory());
    EXPECT_TRUE(plain.getPresetForSaving("Mine").isVoid());

    auto context = std::make_unique<juce::DynamicObject>();
    context->setProperty("presetName", "Bells");
    context->setProperty("isFactory", false);
    // The preset itself is empty, so the name and the flag can only have come from the context in
    // the second argument.
    plain.setPreset({}, juce::var(context.release()));
    EXPECT_EQ(plain.presetName(), "Bells");
    EXPECT_FALSE(plain.isPresetFactory());
}

TEST(MachinePanelPresets, TheNameComesFromTheCatalogueInUpperCase)
{
    // The catalogue is a property list holding an array of arrays of dictionaries. Its one entry
    // is tied to the panel through the class name, not through the display name.
    const auto catalogue = OVDeviceManager::fromText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><array><dict>"
        "<key>kDeviceNameKey</key><string>Warm Machine</string>"
        "<key>kDeviceClassKey</key><string>NamedPresetPanel</string>"
        "<key>kDeviceTypeKey</key><integer>0</integer></dict></array></array></plist>");
    NamedPresetPanel listed;
    MachineViewController unlisted;
    EXPECT_EQ(listed.getName(*catalogue), "WARM MACHINE");
    EXPECT_EQ(unlisted.getName(*catalogue), "Unknown Machine");
    EXPECT_EQ(unlisted.deviceData(*catalogue), nullptr);
}

//==================================================================================================
// Low resolution

struct SimpleView : View, LowResolutionView
{
    // The log is held by reference and shared by the views, so it has to be declared before them
    // and outlive them.
    SimpleView(std::string label, std::vector<std::string>& log) : label(std::move(label)), log(log) {}
    void setLowRes(bool lowRes) override { log.push_back(label + (lowRes ? "+" : "-")); }
    std::string label;
    std::vector<std::string>& log;
};

TEST(MachinePanelLowRes, TheEnclosureLightsAndEveryLowResViewHearsItDeepestFirstOncePerChange)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    std::vector<std::string> log;
    MachineViewController panel;
    platform::ui::ImageView enclosure;
    SimpleView outer("outer", log), inner("inner", log), sibling("sibling", log);
    // This view doesn't take part in low resolution. It sits between outer and inner, so the walk
    // has to go on through views of other kinds to reach the inner one.
    View plain;
    panel.view().addSubview(outer);
    outer.addSubview(plain);
    plain.addSubview(inner);
    panel.view().addSubview(sibling);
    panel.setEnclosure(&enclosure);

    panel.setLowRes(true);
    EXPECT_TRUE(panel.lowRes());
    EXPECT_TRUE(enclosure.isHighlighted());
    // Nothing changes here, so the views aren't told again and the log gains no entries.
    panel.setLowRes(true);
    panel.setLowRes(false);
    EXPECT_FALSE(enclosure.isHighlighted());
    // Children come before their parent and siblings in the order they were added. The two real
    // changes give three entries each.
    EXPECT_EQ(log,
              (std::vector<std::string>{ "inner+", "outer+", "sibling+", "inner-", "outer-", "sibling-" }));
}

//==================================================================================================
// Sample names

TEST(MachinePanelRootNote, ASampleNameEndingInSpaceLetterAndOctaveGivesItsNote)
{
    // Twelve times the octave plus one, plus the letter's step from C: E2 is 36 + 4 = 40 and G9 is
    // 120 + 7 = 127. A and B lie below the C of their octave number, so A3 is 48 - 3 = 45 and B0
    // is 12 - 1 = 11. A lower case letter, H, a missing space or a missing octave gives -1, and so
    // does D1.x, since only the last extension is dropped.
    const std::pair<const char*, int> cases[] = {
        { "Piano C3.wav", 48 }, { "Piano A3.wav", 45 }, { "Bass B0", 11 },    { "Pad G9.caf", 127 },
        { "Pad D1.x.wav", -1 }, { "Pad c3.wav", -1 },   { "Pad H3.wav", -1 }, { "PadC3.wav", -1 },
        { "Pad C.wav", -1 },    { "C3", -1 },           { "", -1 },           { "Pad E2.wav", 40 },
    };
    for (const auto& [name, note] : cases)
        EXPECT_EQ(MachineViewController::rootNoteForFile(name), note) << name;
}

TEST(MachinePanelSamples, OnlyTheBundlesSamplesWithThePrefixAreNamed)
{
    const juce::TemporaryFile root;
    // Points the storage folders at the temporary root for the length of the test, so that the
    // bundle folder below lies inside it.
    const platform::ScopedStoragePaths paths(root.getFile().getFullPathName().toStdString());
    EXPECT_TRUE(MachineViewController::samplesNamed("Piano").isEmpty()) << "no folder, no samples";

    const auto samples = juce::File(platform::StoragePaths::bundleFolder()).getChildFile("samples");
    ASSERT_TRUE(samples.createDirectory());
    // Two names match. Pad has another prefix, and the lower case piano shows that the prefix is
    // compared with its case.
    for (const char* name : { "Piano C3.wav", "Piano A3.wav", "Pad C3.wav", "piano E2.wav" })
        ASSERT_TRUE(samples.getChildFile(name).create());
    auto names = MachineViewController::samplesNamed("Piano");
    // The order in which a folder lists its files isn't fixed, so the names are sorted before they
    // are compared.
    names.sort(false);
    EXPECT_EQ(names, juce::StringArray({ "Piano A3.wav", "Piano C3.wav" }));
    // The root has become a folder with files in it, which TemporaryFile's own cleanup wouldn't
    // delete, so it is removed here with its contents.
    root.getFile().deleteRecursively();
}

} // namespace
} // namespace orvane
