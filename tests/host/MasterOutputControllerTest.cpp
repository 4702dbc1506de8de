/*
 * Checks the master output panel from the meter rule up to its place in the root graph. The
 * fixture swaps both clocks for manual ones, writes levels straight into the processor's fields
 * and hands the panel message buffers itself, so a meter tick is an ordinary call with no running
 * pump. Readings pass through a scaling step and then the rise-and-fall rule, and the tests
 * compare the result with numbers worked out by hand. The last test takes the long way: it posts a
 * tick to the processor and lets the root controller's pump carry it to the panel.
 */
#include "host/MasterOutputController.h"

#include "app/orvaneViewController.h"
#include "engine/EngineMessage.h"
#include "engine/MasterAudioProcessor.h"
#include "host/MachineViewPictures.h"
#include "host/OVMachineView.h"
#include "platform/Clock.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "ui/controls/ZELMeter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using orvane::MasterOutputController;
using orvane::MidiMessage;

// A reading at or above the current value replaces it; a lower one subtracts 0.08 from the current
// value, whatever the gap. From 0.5, readings of 0.49 and 0.0 both give 0.42, so a small drop can
// pass below the reading for one tick.
TEST(MasterMeterRule, RisesAtOnceAndFallsByAFixedStepPerTick)
{
    struct Case
    {
        float current;
        float reading;
        float next;
    };
    const Case cases[] = {
        { 0.2f, 0.5f, 0.5f },   // above: taken at once
        { 0.5f, 0.5f, 0.5f },   // equal: taken
        { 0.5f, 0.49f, 0.42f }, // only slightly below: still the full fall
        { 0.5f, 0.0f, 0.42f },  // far below: no more than the fall
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MasterOutputController::nextMeterValue(c.current, c.reading), c.next, 1e-6f)
            << c.current << " reading " << c.reading;
}

// Members are built in this order and destroyed in reverse. The panel comes last, so both manual
// clocks are in place while it is built and are still there when it goes.
struct MasterPanel : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock toolkitClock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ toolkitClock };
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    // Read through the lambda at the time of asking, so a test changes the load simply by
    // assigning here before a tick.
    float load = 0.0f;
    MasterOutputController panel{ 1024 };

    MasterPanel()
    {
        // The pictures are registered before view() is called, so they are in the shared library
        // when the meters' images are looked up. The result of view() is dropped; the call is made
        // for its effect.
        orvane::registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        panel.setProcessorLoadSource([this] { return load; });
        panel.view();
    }

    // Sets what the next tick will read. Nothing on the panel moves until that tick is delivered.
    void levels(float left, float right)
    {
        panel.masterProcessor().rmsLeft = left;
        panel.masterProcessor().rmsRight = right;
    }

    /** A pass of the pump with the given messages. */
    void deliver(std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer buffer;
        int position = 0;
        // Rising positions keep the messages in list order, since a MidiBuffer is sorted by
        // position.
        for (const auto& message : messages)
            buffer.addEvent(message, position++);
        panel.handleMessages(buffer);
    }

    void tick() { deliver({ orvane::EngineMessage::meterReady() }); }
};

TEST_F(MasterPanel, EachTickShapesTheLevelsAndScalesTheLoad)
{
    levels(0.1f, 0.02f);
    load = 0.5f;
    tick();
    EXPECT_FLOAT_EQ(panel.outputLeftMeter().value(), std::tanh(0.5f));
    EXPECT_FLOAT_EQ(panel.outputRightMeter().value(), std::tanh(0.1f));
    EXPECT_FLOAT_EQ(panel.resourceMeter().value(), 0.65f);

    // Quieter: each meter falls 0.08 per tick, then a louder reading lifts it again.
    levels(0.0f, 0.0f);
    load = 0.0f;
    tick();
    EXPECT_NEAR(panel.outputLeftMeter().value(), std::tanh(0.5f) - 0.08f, 1e-6f);
    EXPECT_NEAR(panel.resourceMeter().value(), 0.57f, 1e-6f);
    tick();
    EXPECT_NEAR(panel.outputLeftMeter().value(), std::tanh(0.5f) - 0.16f, 1e-6f);
    // Two falls have brought the left meter to about 0.302. The new reading, tanh(1.0) or about
    // 0.762, lies above that and is taken whole.
    levels(0.2f, 0.0f);
    tick();
    EXPECT_FLOAT_EQ(panel.outputLeftMeter().value(), std::tanh(1.0f));
    // The right level fell to its floor and stays there.
    for (int i = 0; i < 5; ++i)
        tick();
    // The right meter started near 0.0997. One fall leaves about 0.0197 and a second would go
    // below zero, so an exact 0 shows that the value is held there.
    EXPECT_EQ(panel.outputRightMeter().value(), 0.0f);
}

TEST_F(MasterPanel, OnlyMeterTicksMoveTheMeters)
{
    levels(0.3f, 0.3f);
    deliver({ MidiMessage::controllerEvent(1, 7, 100),
              MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)),
              juce::MidiMessage::tempoMetaEvent(500000), juce::MidiMessage::textMetaEvent(1, "x") });
    // A level of 0.3 is already waiting in the processor, so a zero here means that none of the
    // four messages caused a reading.
    EXPECT_EQ(panel.outputLeftMeter().value(), 0.0f);

    tick();
    EXPECT_FLOAT_EQ(panel.outputLeftMeter().value(), std::tanh(1.5f));
    // Two ticks in one pass are two falls.
    levels(0.0f, 0.0f);
    deliver({ orvane::EngineMessage::meterReady(), MidiMessage::controllerEvent(1, 7, 100),
              orvane::EngineMessage::meterReady() });
    EXPECT_NEAR(panel.outputLeftMeter().value(), std::tanh(1.5f) - 0.16f, 1e-6f);
}

TEST_F(MasterPanel, IsAThreeTypeMachineWithTwelveCellMetersLitGreenToRed)
{
    auto& machine = panel.machineView();
    EXPECT_EQ(machine.type(), 3);
    EXPECT_EQ(machine.bounds(), juce::Rectangle<float>(0, 0, 468, 310));
    EXPECT_TRUE(panel.isAutoRouteDefault());
    EXPECT_EQ(panel.machineViewType(), 3);
    ASSERT_NE(machine.getPort(0, orvane::OVMachinePortView::input), nullptr);

    auto& library = platform::ui::ImageLibrary::shared();
    for (auto* meter : { &panel.outputLeftMeter(), &panel.outputRightMeter(), &panel.resourceMeter() })
    {
        // Stops the test before cells 0 and 11 are indexed. Cells count from the top down, so 11
        // is the bottom one.
        ASSERT_EQ(meter->cellCount(), 12);
        EXPECT_FALSE(meter->isHorizontal());
        // A cast to a reference throws if the cell is not an image view, which fails the test
        // instead of reading through a null pointer.
        const auto& bottom = dynamic_cast<const platform::ui::ImageView&>(meter->cell(11));
        const auto& top = dynamic_cast<const platform::ui::ImageView&>(meter->cell(0));
        EXPECT_EQ(bottom.highlightedImage(), library.image("led-green-on.png", 2.0f));
        EXPECT_EQ(top.highlightedImage(), library.image("led-red-on.png", 2.0f));
        EXPECT_EQ(meter->cell(1).frame().getY() - meter->cell(0).frame().getY(), 16.0f);
        // A low reading lights the bottom cell only.
        meter->setValue(0.1f);
        EXPECT_TRUE(meter->isCellLit(11));
        EXPECT_FALSE(meter->isCellLit(0));
    }
}

TEST_F(MasterPanel, SessionNameShowsInUpperCase)
{
    EXPECT_EQ(panel.lcdLabel().text(), "");
    juce::String name = "Night drive";
    // The lambda holds the variable by reference. Changing the name alone shows nothing; the label
    // follows when updateSessionName() or didSaveSession() asks for the name again.
    panel.setSessionNameSource([&name] { return name; });
    panel.updateSessionName();
    EXPECT_EQ(panel.lcdLabel().text(), "NIGHT DRIVE");
    name = "second";
    panel.didSaveSession();
    EXPECT_EQ(panel.lcdLabel().text(), "SECOND");
}

TEST_F(MasterPanel, StaysRegisteredWithItsProcessorOnlyWhileItLives)
{
    juce::AudioProcessorGraph graph;
    {
        // The inner scope ends the panel's life while the graph goes on, which is the order under
        // test.
        MasterOutputController another{ 1024 };
        another.addToGraph(graph);
        auto* processor = &another.masterProcessor();
        EXPECT_EQ(graph.getNumNodes(), 1);
        EXPECT_TRUE(processor->hasRegisteredPanels());
    }
    // The graph still owns the processor; the panel has left its list.
    ASSERT_EQ(graph.getNumNodes(), 1);
    // The processor is fetched again from the graph's node, which keeps it alive after the panel
    // is gone.
    auto* processor = dynamic_cast<orvane::MasterAudioProcessor*>(graph.getNodes()[0]->getProcessor());
    ASSERT_NE(processor, nullptr);
    EXPECT_FALSE(processor->hasRegisteredPanels());
}

TEST(MasterOutputMachine, JoinsTheRootsGraphAtTheOutputAndItsTicksReachItThroughThePump)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock toolkitClock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ toolkitClock };
    // The platform clock is taken from the toolkit clock, so one advance() moves both the pump's
    // timer and the time used for stamps.
    platform::ScopedClock scopedClock{ toolkitClock.time() };
    orvane::orvaneViewController root;

    auto& panel =
        dynamic_cast<MasterOutputController&>(root.addMachineOfClass(MasterOutputController::machineClass()));
    EXPECT_EQ(panel.audioProcessor(), &panel.masterProcessor());
    EXPECT_EQ(panel.node()->getProcessor(), &panel.masterProcessor());
    EXPECT_EQ(root.graph().getConnections().size(), 2u);
    panel.view();

    // One interval passes before the tick is posted, so the tick's stamp is taken at a time after
    // the start.
    toolkitClock.advance(orvane::orvaneViewController::pumpInterval());
    panel.masterProcessor().rmsLeft = 0.1f;
    auto tick = orvane::EngineMessage::meterReady();
    tick.setTimeStamp(platform::absoluteTime());
    // Posting only queues the tick. The meter is read after the next pump interval, when the root
    // has passed the message on to the panel.
    panel.masterProcessor().postMessageToUI(tick);
    toolkitClock.advance(orvane::orvaneViewController::pumpInterval());
    EXPECT_FLOAT_EQ(panel.outputLeftMeter().value(), std::tanh(0.5f));
}

} // namespace
