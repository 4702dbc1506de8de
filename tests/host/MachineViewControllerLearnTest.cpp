/*
 * Drives a machine panel, a MIDI hub and a few mapped controls through the life of a learned
 * binding: made from a hardware message, moved, used, echoed, removed, saved and restored.
 * Hardware messages enter through the panel's learn methods or the hub's dispatch, and what the
 * controls then send ends up in a recording processor. Echoes run the other way, from
 * handleMessages to the fake client's sent list. Time and the main thread are driven by hand, so a
 * test decides when a timeout or queued work happens. Bindings in the hub refer to controls and to
 * the panel's delegate, so they are removed before those go.
 */
#include "host/MachineViewController.h"

#include "host/MidiLearnMarker.h"
#include "host/MidiManager.h"
#include "host/MidiMap.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/host/FakeMidiClient.h"
#include "ui/controls/Knob.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::View;
using Rect = juce::Rectangle<float>;
using Bytes = std::vector<std::uint8_t>;

struct LearnPosted
{
    Bytes bytes;
    double timeStamp = 0.0;
};

// Stands in for the engine: a posted message is copied into a list at once, so a test can read its
// bytes and stamp without running an audio block.
struct LearnProcessor : MachineAudioProcessor
{
    void postMessageToEngine(const MidiMessage& message) override
    {
        posted.push_back({ { message.getRawData(), message.getRawData() + message.getRawDataSize() },
                           message.getTimeStamp() });
    }
    std::vector<LearnPosted> posted;
};

// The channel and number are the panel's own mapping, not those of the learned hardware
// controller; the tests rely on that difference.
juce::MidiBuffer engineEcho(int channel, int number, int value)
{
    juce::MidiBuffer buffer;
    buffer.addEvent(juce::MidiMessage::controllerEvent(channel, number, value), 0);
    return buffer;
}

/** A panel with a knob on controller 20 (channel 1), a knob on 20 of channel 2, a button on 5, a hidden knob
    on 30 and one note control. */
struct Learn : ::testing::Test
{
    // Members are destroyed in reverse order, so JUCE, declared first, is still up while the views
    // and the panel go.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ManualClock clock{ 800000123.25 };
    // Installs the clock above it for the length of the test, so it has to be declared after that
    // clock and be gone before it.
    platform::ScopedClock scopedClock{ clock };
    platform::ui::ManualToolkitClock toolkitClock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ toolkitClock };
    // The hub keeps using this queue, so it is declared before the hub and outlives it.
    platform::ManualMainThreadQueue mainThread;
    // Borrowed: the hub owns the client, and this pointer is good only while the hub lives.
    test::FakeMidiClient* client = nullptr;
    std::unique_ptr<MidiManager> hub;
    LearnProcessor processor;
    View root{ Rect(0, 0, 600, 400) };
    Knob cutoff{ Rect(10, 10, 60, 60) };
    Knob resonance{ Rect(100, 10, 60, 60) };
    platform::ui::Button hold{ platform::ui::Button::Type::roundedRect, Rect(200, 10, 60, 30) };
    Knob hidden{ Rect(300, 10, 60, 60) };
    View keys{ Rect(0, 300, 600, 100) };
    // Declared last and so destroyed first, while the controls it maps, the processor and the hub
    // still exist.
    std::unique_ptr<MachineViewController> panel;

    Learn()
    {
        auto fake = std::make_unique<test::FakeMidiClient>();
        // Sources and destinations list the two keyboards in opposite order and with different
        // ids, so an echo can reach the right one by name but not by position or id.
        fake->sourceList = { { "Keys A", "a" }, { "Keys B", "b" } };
        fake->destinationList = { { "Keys B", "ob" }, { "Keys A", "oa" } };
        // Taken before the move below, after which the unique_ptr no longer gives access to the
        // client.
        client = fake.get();
        hub = std::make_unique<MidiManager>(std::move(fake), mainThread, "iVorthelVS");
        panel = makePanel(*hub);
        hidden.setHidden(true);
        for (auto* view : std::initializer_list<View*>{ &cutoff, &resonance, &hold, &hidden, &keys })
            root.addSubview(*view);
    }

    ~Learn() override
    {
        // Overlay animations may still be running when a test ends; they are finished here while
        // the panel and its controls exist.
        platform::ui::Animator::finishAll();
        // Takes the panel's bindings out of the hub before the controls they point at are
        // destroyed. It reads the panel, so a test that replaces the panel has to leave one in
        // place.
        hub->removeMidiLearnTargetsForMachine(&panel->midiLearnDelegate());
    }

    // Also makes the second panel of the restart and song tests. Such panels share the fixture's
    // controls and processor, and differ in their hub at most.
    std::unique_ptr<MachineViewController> makePanel(MidiManager& withHub)
    {
        auto made = std::make_unique<MachineViewController>();
        made->setMidiManager(&withHub);
        made->setAudioProcessor(&processor);
        // The controls are mapped out of number order on purpose, and the channel 2 knob before
        // the channel 1 knob, so that a list sorted by number can be told from one in mapping
        // order.
        made->mapControl(&hidden, 30);
        made->mapControl(&resonance, 20, 2);
        made->mapControl(&cutoff, 20);
        made->mapControl(&hold, 5);
        made->setupMidiLearn();
        return made;
    }

    std::vector<std::shared_ptr<MidiLearnTarget>> bindingsOf(const View& control) const
    {
        return hub->midiLearnTargetsForControl(&control);
    }

    static MidiMessage cc(int channel, int number, int value)
    {
        return MidiMessage::controllerEvent(channel, number, value);
    }
};

//==================================================================================================
// Lists of learnable controls

TEST_F(Learn, ControlsComeFromTheControlMapInNumberOrderAndNumbersLeadBackToThem)
{
    panel->addMidiLearnNoteControl(keys);
    std::vector<View*> listed;
    for (const auto& control : panel->midiLearnControls())
        listed.push_back(control.getComponent());
    // Sorted by number: 5, 20, 20, 30. The two knobs on 20 keep their mapping order, which puts
    // channel 2 first. The hidden knob is listed, while the note control is not.
    EXPECT_EQ(listed, (std::vector<View*>{ &hold, &resonance, &cutoff, &hidden }));

    struct Case
    {
        View* control;
        int type, number;
    };
    // Types are MIDI status bytes without the channel: 176 is 0xB0, a controller, and 144 is 0x90,
    // a note-on. The one note control has number 0, and a view the panel doesn't know gives -1 for
    // both.
    const Case cases[] = { { &cutoff, 176, 20 }, { &hold, 176, 5 }, { &keys, 144, 0 }, { &root, -1, -1 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ(panel->midiLearnControlType(*c.control), c.type);
        EXPECT_EQ(panel->midiLearnNumberForControl(*c.control), c.number);
    }
    EXPECT_EQ(panel->controlForMidiLearnNumber(5, 176), &hold);
    EXPECT_EQ(panel->controlForMidiLearnNumber(0, 144), &keys);
    EXPECT_EQ(panel->controlForMidiLearnNumber(0, 128), &keys) << "a note-off binding is a note binding";
    EXPECT_EQ(panel->controlForMidiLearnNumber(1, 144), nullptr);
    EXPECT_EQ(panel->controlForMidiLearnNumber(99, 176), nullptr);
    // 224 is 0xE0, the pitch wheel. The note control holds number 0, but a pitch wheel type
    // doesn't lead to it.
    EXPECT_EQ(panel->controlForMidiLearnNumber(0, 224), nullptr);
}

//==================================================================================================
// Binding rules

TEST_F(Learn, LearningAControllerAnotherControlHasMovesItAndItsCheckMark)
{
    // Check marks sit on the overlays, which exist only while the panel is learning, so learn mode
    // has to start before they are asked for.
    panel->beginMidiLearn();
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(3, 74, 10), cutoff));
    ASSERT_TRUE(panel->midiLearnOverlayForControl(cutoff)->hasCheckmark());

    // Same source, channel and number as above, so this is the same hardware controller. One
    // controller drives one control of the panel: the button gains the binding and the knob loses
    // it.
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(3, 74, 10), hold));
    EXPECT_TRUE(bindingsOf(cutoff).empty());
    EXPECT_FALSE(panel->midiLearnOverlayForControl(cutoff)->hasCheckmark());
    ASSERT_EQ(bindingsOf(hold).size(), 1u);
    EXPECT_EQ(bindingsOf(hold)[0]->controlNum, 74);
    EXPECT_EQ(bindingsOf(hold)[0]->channel, 3);
    EXPECT_TRUE(panel->midiLearnOverlayForControl(hold)->hasCheckmark());
}

TEST_F(Learn, ASecondControllerReplacesTheControlsFirstAndTheSameOneOnlyMovesIt)
{
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(1, 74, 10), cutoff));
    // A control keeps one controller per learn: 71 pushes out 74, and the hub still holds a single
    // binding.
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(1, 71, 20), cutoff));
    ASSERT_EQ(hub->midiLearnTargets().size(), 1u);
    EXPECT_EQ(bindingsOf(cutoff)[0]->controlNum, 71);

    processor.posted.clear();
    // False means that no new binding was made, not that the message was dropped: its value 99 is
    // still applied to the knob.
    EXPECT_FALSE(panel->midiLearnFromSource("Keys A", cc(1, 71, 99), cutoff));
    EXPECT_EQ(hub->midiLearnTargets().size(), 1u);
    ASSERT_EQ(processor.posted.size(), 1u) << "the bound controller still turns the knob";
    // The engine gets the knob's mapped number 20 on channel 1 (0xB0), not the hardware's 71.
    EXPECT_EQ(processor.posted[0].bytes, (Bytes{ 0xB0, 20, 99 }));

    // The same controller from another source is another binding.
    EXPECT_TRUE(panel->midiLearnFromSource("Keys B", cc(1, 71, 20), resonance));
    EXPECT_EQ(bindingsOf(cutoff).size(), 1u);
}

TEST_F(Learn, ANoteLearnAddsItsPitchWheelCompanionAndAMessageOfTheWrongKindBindsNothing)
{
    panel->addMidiLearnNoteControl(keys);
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", MidiMessage::noteOn(4, 60, std::uint8_t(100)), keys));
    const auto bound = bindingsOf(keys);
    // One learned note gives two bindings, the note itself and the pitch wheel (224, number 0) of
    // the same channel, so bending works without learning it separately.
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(std::make_pair(bound[0]->controlType, bound[0]->controlNum), std::make_pair(144, 60));
    EXPECT_EQ(std::make_pair(bound[1]->controlType, bound[1]->controlNum), std::make_pair(224, 0));
    EXPECT_EQ(bound[1]->channel, 4);

    struct Case
    {
        MidiMessage message;
        View* control;
    };
    // The kinds have to match: notes for note controls, controllers for mapped controls. The pitch
    // wheel and program changes can't be learned by a knob, and root is known to the panel as
    // neither kind of control.
    const Case wrong[] = { { MidiMessage::noteOn(1, 62, std::uint8_t(90)), &cutoff },
                           { cc(1, 7, 1), &keys },
                           { MidiMessage::pitchWheel(1, 9000), &cutoff },
                           { MidiMessage::programChange(1, 3), &cutoff },
                           { cc(1, 7, 1), &root } };
    for (const auto& c : wrong)
        EXPECT_FALSE(panel->midiLearnFromSource("Keys A", c.message, *c.control));
    // The two bindings of the note control are still there, so a refused message removes nothing
    // either.
    EXPECT_EQ(hub->midiLearnTargets().size(), 2u);

    // Another note control taking the note takes the companion along.
    View pads{ Rect(0, 0, 10, 10) };
    panel->addMidiLearnNoteControl(pads);
    // The velocity is 1 here and was 100 before. A note is recognised by its source, channel and
    // pitch, so this is the same note and it moves.
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", MidiMessage::noteOn(4, 60, std::uint8_t(1)), pads));
    EXPECT_TRUE(bindingsOf(keys).empty());
    EXPECT_EQ(bindingsOf(pads).size(), 2u);
    // This view is local to the test and dies before the fixture's destructor runs, so its
    // bindings leave the hub here.
    hub->removeMidiLearnTargetsForControl(&pads);
}

//==================================================================================================
// Learned controllers

TEST_F(Learn, ABurstTouchesTheControlOnceAndReleasesItHalfASecondAfterTheLast)
{
    // Learning also applies the message that was learned, so the knob is touched and one message
    // is posted before the burst begins.
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(1, 74, 0), cutoff));
    auto binding = bindingsOf(cutoff)[0];
    // The key is built from the panel's number and channel, 20 on 1, since the processor knows
    // nothing of the hardware's 74.
    const auto key = makeKey(20, 1);
    EXPECT_TRUE(processor.isTouchedControl(key));
    for (int value : { 30, 60, 90 })
    {
        // Three steps of 0.2 s make 0.6 s since the learn, more than the half second of the hold.
        // The knob is still touched because each message starts the wait again.
        toolkitClock.advance(0.2);
        panel->midiLearnTargetDidReceiveMidi(*binding, cc(1, 74, value), "Keys A");
        EXPECT_TRUE(processor.isTouchedControl(key)) << value;
    }
    EXPECT_FLOAT_EQ(cutoff.value(), 90.0f / 127.0f);
    // One message from the learn and three from the burst.
    ASSERT_EQ(processor.posted.size(), 4u);
    EXPECT_EQ(processor.posted.back().bytes, (Bytes{ 0xB0, 20, 90 }));

    toolkitClock.advance(0.49);
    EXPECT_TRUE(processor.isTouchedControl(key)) << "0.5 s counts from the last message, not the first";
    EXPECT_TRUE(panel->isHeldByMidiLearn(cutoff));
    // 0.49 + 0.02 = 0.51 s after the last message, just past the limit. The processor's touch and
    // the panel's own hold end together.
    toolkitClock.advance(0.02);
    EXPECT_FALSE(processor.isTouchedControl(key));
    EXPECT_FALSE(panel->isHeldByMidiLearn(cutoff));
}

TEST_F(Learn, ALearnedButtonTakesTheValueWithoutTogglingFirst)
{
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(1, 64, 127), hold));
    EXPECT_TRUE(hold.isSelected());
    // A finger landing on a button toggles it and sends a message of its own. A single message
    // here shows that the learned value 127 was set directly, without that toggle.
    ASSERT_EQ(processor.posted.size(), 1u);
    EXPECT_EQ(processor.posted[0].bytes, (Bytes{ 0xB0, 5, 127 }));
}

TEST_F(Learn, NotesAndBindingsWithoutAControlMoveNothing)
{
    MidiLearnTarget orphan;
    orphan.controlType = 176;
    // The type is a controller's, but the binding has no control to set, so the message has to be
    // dropped without touching a null pointer.
    panel->midiLearnTargetDidReceiveMidi(orphan, cc(1, 7, 3), "Keys A");
    MidiLearnTarget note;
    // This binding does have a knob, but its type is a note. The type decides, so the velocity 3
    // isn't taken for a controller value.
    note.controlType = 144;
    note.control = &cutoff;
    panel->midiLearnTargetDidReceiveMidi(note, MidiMessage::noteOn(1, 60, std::uint8_t(3)), "Keys A");
    EXPECT_TRUE(processor.posted.empty());
}

//==================================================================================================
// Echo to the hardware

TEST_F(Learn, AnEngineEchoGoesToTheBindingsSourceOnTheChannelItWasLearnedOn)
{
    ASSERT_TRUE(panel->midiLearnFromSource("Keys B", cc(9, 74, 0), resonance));
    // Forgets whatever the learn itself sent, so that the count below is the echo's alone.
    client->sent.clear();
    // The engine speaks in the panel's terms, channel 2 and number 20, which is how the knob is
    // found. The binding then gives the hardware's channel and number.
    panel->handleMessages(engineEcho(2, 20, 55));
    ASSERT_EQ(client->sent.size(), 1u);
    EXPECT_EQ(client->sent[0].first, "Keys B");
    // 0xB0 + 9 - 1 = 0xB8. Channel and number are translated, while the value 55 passes through
    // unchanged.
    EXPECT_EQ(client->sent[0].second, (Bytes{ 0xB8, 74, 55 })) << "channel 9, the hardware's number";

    // A control without a binding echoes nothing.
    panel->handleMessages(engineEcho(1, 20, 55));
    EXPECT_EQ(client->sent.size(), 1u);
}

//==================================================================================================
// Removal while learning

TEST_F(Learn, RemovingWhileLearningSilencesChannelsOneToFifteenStampedByTheClock)
{
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(1, 74, 0), cutoff));
    processor.posted.clear();
    panel->clearMidiLearnControl(cutoff);
    EXPECT_TRUE(processor.posted.empty()) << "outside learn mode nothing is sent";

    // Learning succeeds again, which shows that the clear above removed the binding; a controller
    // still bound to the knob would answer false.
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(1, 74, 0), cutoff));
    // The hub and the panel are each put into learn mode. The hub's is ended at the bottom of the
    // test.
    hub->beginMidiLearn();
    panel->beginMidiLearn();
    processor.posted.clear();
    // Moves the clock away from the fixture's starting time, so a stamp taken earlier than the
    // clear would show.
    clock.setTime(800000200.5);
    panel->clearMidiLearnControl(cutoff);
    // Controller 123 is All Notes Off. It goes to channels 1 to 15 in order, from 0xB0 to 0xBE,
    // and channel 16 gets none.
    ASSERT_EQ(processor.posted.size(), 15u);
    for (int channel = 1; channel <= 15; ++channel)
    {
        EXPECT_EQ(processor.posted[size_t(channel - 1)].bytes,
                  (Bytes{ std::uint8_t(0xB0 + channel - 1), 123, 0 }));
        EXPECT_EQ(processor.posted[size_t(channel - 1)].timeStamp, 800000200.5);
    }
    EXPECT_FALSE(panel->midiLearnOverlayForControl(cutoff)->hasCheckmark());
    hub->endMidiLearn();
}

//==================================================================================================
// Overlays

TEST_F(Learn, OverlaysCoverTheShownControlsCheckedWhenLearnedAndLeaveAfterTheirAnimation)
{
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(1, 74, 0), resonance));
    // Counted before learning, because an overlay is added as a subview of its control and has to
    // be gone again at the end.
    const auto knobParts = resonance.subviews().size();
    panel->beginMidiLearn();
    const auto overlays = panel->midiLearnOverlays();
    ASSERT_EQ(overlays.size(), 3u) << "the hidden knob gets none";
    // The overlays follow the order of the learnable controls, 5 then 20 on channel 2 then 20 on
    // channel 1, with the hidden knob left out.
    EXPECT_EQ(overlays[0]->control(), &hold);
    EXPECT_EQ(overlays[1]->control(), &resonance);
    EXPECT_TRUE(overlays[1]->hasCheckmark());
    EXPECT_FALSE(overlays[2]->hasCheckmark());
    EXPECT_EQ(overlays[1]->superview(), &resonance);
    EXPECT_EQ(overlays[1]->alpha(), 1.0f);

    panel->endMidiLearn();
    // Ending learn mode starts an animation and doesn't remove the overlays at once: they are
    // still there after 0.2 s and gone after 0.4 s.
    toolkitClock.advance(0.2);
    EXPECT_EQ(panel->midiLearnOverlays().size(), 3u);
    toolkitClock.advance(0.2);
    EXPECT_TRUE(panel->midiLearnOverlays().empty());
    EXPECT_EQ(resonance.subviews().size(), knobParts);
}

//==================================================================================================
// The learn dictionary

TEST_F(Learn, APanelWithoutBindingsWritesTheIgnoredSourcesAlone)
{
    hub->setIgnoreSources({ "Keys B" });
    // The dictionary is a shared object that the panel fills in, so the caller has to supply the
    // object and not an empty var.
    juce::var dict(new juce::DynamicObject());
    panel->getMidiLearnDict(dict);
    EXPECT_EQ(dict["ignoreSources"].size(), 1);
    // With nothing bound the key is left out altogether, not written as an empty list.
    EXPECT_FALSE(dict.hasProperty("midiLearn"));
}

TEST_F(Learn, TheDictionarySurvivesARestartThroughTheUserDefaults)
{
    panel->addMidiLearnNoteControl(keys);
    hub->setIgnoreSources({ "Keys B" });
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(7, 74, 0), resonance));
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", MidiMessage::noteOn(2, 48, std::uint8_t(9)), keys));
    // This is a fresh name in the temp directory with nothing behind it yet, used as a folder for
    // the defaults file.
    const auto folder = juce::File::createTempFile("learnmap");
    const auto file = folder.getChildFile("UserDefaults.plist");
    {
        // The inner scope ends these defaults before others are opened on the same file, so the
        // bindings travel through the file and not through a live object.
        juce::var dict(new juce::DynamicObject());
        panel->getMidiLearnDict(dict);
        platform::UserDefaults defaults(file);
        ASSERT_TRUE(MidiMap::fromVar(dict).write(defaults).wasOk());
    }

    // A new process: a new hub, a new panel.
    platform::ManualMainThreadQueue otherThread;
    MidiManager freshHub(std::make_unique<test::FakeMidiClient>(), otherThread, "iVorthelVS");
    auto fresh = makePanel(freshHub);
    // A saved note binding finds its control through the note control's number, so the keys are
    // registered before the dictionary is read.
    fresh->addMidiLearnNoteControl(keys);
    platform::UserDefaults reopened(file);
    fresh->setMidiLearnDict(MidiMap::read(reopened).toVar());
    folder.deleteRecursively();

    EXPECT_EQ(freshHub.ignoreSources(), juce::StringArray({ "Keys B" }));
    const auto restored = freshHub.midiLearnTargets();
    // The knob's controller, the note and the note's pitch wheel, in the order they were learned.
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored[0]->control, &resonance) << "found again by its number";
    EXPECT_EQ(restored[0]->channel, 7);
    EXPECT_EQ(restored[1]->control, &keys);
    EXPECT_EQ(restored[1]->controlNum, 48);
    // While freshly learned, the companion was listed under the note control. After a restore it
    // has no control, and its delegate is what ties it to the panel.
    EXPECT_EQ(restored[2]->controlType, 224);
    EXPECT_EQ(restored[2]->control, nullptr) << "the companion binds to no control";
    EXPECT_EQ(restored[2]->delegate, &fresh->midiLearnDelegate());

    juce::var again(new juce::DynamicObject());
    fresh->getMidiLearnDict(again);
    EXPECT_EQ(MidiMap::fromVar(again).midiLearn.size(), 3u) << "and is saved again";
    // The fixture's destructor cleans up its own hub only. Removing by machine also catches the
    // companion, which a removal by control couldn't find.
    freshHub.removeMidiLearnTargetsForMachine(&fresh->midiLearnDelegate());
}

TEST_F(Learn, APanelTakenOffTheTableTakesItsBindingsWithItAndTheKnobThenReachesNothing)
{
    ASSERT_TRUE(panel->midiLearnFromSource("Keys A", cc(1, 21, 100), cutoff));
    // Lets any work queued by the learn finish first, so that the message count taken further down
    // can't shift because of it.
    mainThread.runPending();

    // A song closed: the machine leaves the surface, then its panel goes.
    panel->removeFromTable();
    EXPECT_TRUE(hub->midiLearnTargets().empty());
    // The new panel is built before the old one is destroyed. It maps the same knob again but has
    // no binding, and the fixture's destructor needs a panel to read.
    panel = makePanel(*hub);
    const auto sent = processor.posted.size();

    // Enters through the hub as a hardware message would, and the queue is then run so that a
    // delayed delivery would be seen. Value 0 differs from the learned 100, so a leftover binding
    // would move the knob.
    hub->dispatchMidiMessage(cc(1, 21, 0), "Keys A");
    mainThread.runPending();
    EXPECT_EQ(processor.posted.size(), sent) << "the knob of a closed song moves nothing";
}

} // namespace
} // namespace orvane
