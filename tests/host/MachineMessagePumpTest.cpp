/*
 * Drives the message pump by hand under a manual clock and checks which messages reach which
 * panel, when, and at what frame. The fixture owns a graph of three processors; a test registers
 * recording panels, posts controller messages and lets the pump carry them across. A pass drains a
 * block as long as the time since the previous pass, so most tests run one pass to set that time,
 * post, advance the clock and pass again. Later tests leave the passes to the timer or to the
 * wake-up that an arriving message queues on the message loop. Panels live on the test's stack or
 * heap, so each is taken off its processor before it dies.
 */
#include "host/MachineMessagePump.h"

#include "engine/MachineAudioProcessor.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace orvane
{
namespace
{

/** Records what the pump hands over; counts only, so that it allocates nothing itself once reserved. */
struct RecordingPanel final : MachinePanel
{
    // PassAllocatesNothing counts allocations while a panel is being filled, so the vectors must
    // not grow there. That test gives each panel 3 rounds of 1000 controllers, well inside the
    // 10000 reserved.
    RecordingPanel()
    {
        controllers.reserve(10000);
        senders.reserve(16);
    }

    void handleMessages(const juce::MidiBuffer& messages) override
    {
        ++calls;
        // Raw bytes: a long message would take a MidiMessage to the heap.
        for (const auto metadata : messages)
        {
            // The mask drops the channel, so a controller change on any channel matches. Its
            // number, data[1], is what the tests use to tell one message from another; the value
            // is ignored.
            if (metadata.numBytes == 3 && (metadata.data[0] & 0xf0) == 0xb0)
                controllers.push_back(metadata.data[1]);
            else
                ++otherMessages;
            lastPosition = metadata.samplePosition;
        }
    }

    void handleMessagesFromProcessor(const juce::MidiBuffer& messages, MachineAudioProcessor& from) override
    {
        // Notes the sender and then forwards, so calls and controllers count the same whichever of
        // the two handlers is used.
        senders.push_back(&from);
        handleMessages(messages);
    }

    std::vector<const MachineAudioProcessor*> senders;
    int calls = 0;
    int otherMessages = 0;
    // No frame has position -1, so this value means that no message has arrived yet.
    int lastPosition = -1;
    std::vector<int> controllers;
};

class MachineMessagePumpTest : public ::testing::Test
{
protected:
    MachineMessagePumpTest()
    {
        // Processors reset their collectors on the clock installed when they are made.
        for (int i = 0; i < 3; ++i)
        {
            // The graph takes ownership in addNode and leaves this pointer empty, so the raw
            // pointer is saved before the move. It stays good for as long as the graph keeps the
            // node.
            auto processor = std::make_unique<MachineAudioProcessor>();
            processors.push_back(processor.get());
            graph.addNode(std::move(processor));
        }
    }

    /** The engine's way of telling its panels: stamped now, as the block does. */
    void post(int processor, int controller)
    {
        auto message = MidiMessage::controllerEvent(1, controller, 64);
        message.setTimeStamp(platform::absoluteTime());
        processors[static_cast<size_t>(processor)]->postMessageToUI(message);
    }

    // Moves the time alone. Tests that want the pump's timer to fire call clock.advance instead.
    void advanceTime(double seconds) { clock.time().advance(seconds); }

    // Members are built in this order and destroyed in reverse: the clocks are in place before the
    // constructor body makes the processors, and the pump goes before the graph it refers to.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    juce::AudioProcessorGraph graph;
    std::vector<MachineAudioProcessor*> processors;
    MachineMessagePump pump{ graph };
};

TEST_F(MachineMessagePumpTest, FirstPassOnlyRecordsTheTime)
{
    RecordingPanel panel;
    processors[0]->registerPanel(&panel);
    post(0, 7);

    pump.pass();
    EXPECT_EQ(panel.calls, 0);
    EXPECT_EQ(pump.lastMidiReceived(), clock.now());

    // What was queued before it waits for the next pass.
    advanceTime(0.01);
    pump.pass();
    EXPECT_EQ(panel.controllers, std::vector<int>{ 7 });
    EXPECT_EQ(pump.lastMidiReceived(), clock.now());
    processors[0]->unregisterPanel(&panel);
}

TEST_F(MachineMessagePumpTest, BlockIsElapsedTimesRateTruncated)
{
    // A stamped message lands at the end of the block, so its position tells the block's length.
    struct Case
    {
        double elapsed;
        int blockSize;
    };
    // 0.25 s gives 11025 frames, so a second has 44100. 0.0107 s is 471.87 frames and must give
    // 471, which rounding would make 472; 0.0001 s is 4.41 and gives 4.
    for (const Case c : { Case{ 0.25, 11025 }, Case{ 0.0105, 463 }, Case{ 0.0001, 4 }, Case{ 0.001, 44 },
                          Case{ 0.0107, 471 } })
    {
        SCOPED_TRACE(c.elapsed);
        RecordingPanel panel;
        processors[1]->registerPanel(&panel);
        // Every round clears the time and passes once, so that the second pass measures exactly
        // c.elapsed and nothing left from the round before.
        pump.setLastMidiReceived(0.0);
        pump.pass();
        post(1, 20);
        advanceTime(c.elapsed);
        pump.pass();
        EXPECT_EQ(panel.calls, 1);
        // Positions count from 0, so a block of 463 frames ends at 462.
        EXPECT_EQ(panel.lastPosition, c.blockSize - 1);
        processors[1]->unregisterPanel(&panel);
    }
}

TEST_F(MachineMessagePumpTest, BlockAfterALongSleepIsOneSecond)
{
    struct Case
    {
        double elapsed;
        int blockSize;
    };
    constexpr double hour = 3600.0;
    // 13.6 hours is 48960 s, or 2159136000 frames, just past the largest 32-bit int, so the limit
    // has to apply before the conversion to int. 0.999 s is 44055.9 frames and is still truncated.
    // NaN compares false with every limit and must come out as 0.
    for (const Case c :
         { Case{ 1.0, 44100 }, Case{ 0.999, 44055 }, Case{ 2.0, MachineMessagePump::longestBlock },
           Case{ 13.6 * hour, MachineMessagePump::longestBlock },
           Case{ 20.0 * hour, MachineMessagePump::longestBlock },
           Case{ 1.0e12, MachineMessagePump::longestBlock },
           Case{ std::numeric_limits<double>::infinity(), MachineMessagePump::longestBlock },
           Case{ std::numeric_limits<double>::quiet_NaN(), 0 } })
        EXPECT_EQ(MachineMessagePump::blockSizeFor(c.elapsed), c.blockSize) << c.elapsed;
}

TEST_F(MachineMessagePumpTest, LessThanOneFrameDrainsNothing)
{
    RecordingPanel panel;
    processors[0]->registerPanel(&panel);
    pump.pass();
    post(0, 9);

    // Half a frame truncates to a block of 0. The message has to stay queued through that pass and
    // come out with the next one.
    advanceTime(0.5 / MachineMessagePump::messageRate);
    pump.pass();
    EXPECT_EQ(panel.calls, 0);

    advanceTime(0.01);
    pump.pass();
    EXPECT_EQ(panel.controllers, std::vector<int>{ 9 });
    processors[0]->unregisterPanel(&panel);
}

TEST_F(MachineMessagePumpTest, PanelGetsOnlyItsOwnProcessorsMessages)
{
    RecordingPanel first, second, idle;
    processors[0]->registerPanel(&first);
    processors[1]->registerPanel(&second);
    processors[2]->registerPanel(&idle);
    pump.pass();

    // The posts alternate between processors, so the first panel must get 1 and 3 in order without
    // the 2 that came between them.
    post(0, 1);
    post(1, 2);
    post(0, 3);
    advanceTime(0.01);
    pump.pass();

    EXPECT_EQ(first.controllers, (std::vector<int>{ 1, 3 }));
    EXPECT_EQ(second.controllers, std::vector<int>{ 2 });
    // An empty block costs its panels nothing.
    EXPECT_EQ(idle.calls, 0);

    for (size_t i = 0; i < 3; ++i)
        processors[i]->unregisterPanel(i == 0 ? &first : i == 1 ? &second : &idle);
}

TEST_F(MachineMessagePumpTest, PanelOnTwoProcessorsIsToldWhichOneSpoke)
{
    RecordingPanel panel;
    processors[0]->registerPanel(&panel);
    processors[2]->registerPanel(&panel);
    pump.pass();

    // The later node speaks first, so order of arrival and order of nodes differ: by arrival the
    // panel would read 4, 6.
    post(2, 4);
    post(0, 6);
    advanceTime(0.01);
    pump.pass();

    // Node order, one buffer per processor.
    EXPECT_EQ(panel.senders, (std::vector<const MachineAudioProcessor*>{ processors[0], processors[2] }));
    EXPECT_EQ(panel.controllers, (std::vector<int>{ 6, 4 }));
    processors[0]->unregisterPanel(&panel);
    processors[2]->unregisterPanel(&panel);
}

TEST_F(MachineMessagePumpTest, PanelTakenOffByAnotherPanelIsNotCalled)
{
    RecordingPanel removed;
    // Takes another panel off the same processor from inside its own callback, which changes the
    // list of panels while the pump is delivering to it.
    struct RemovingPanel final : MachinePanel
    {
        void handleMessages(const juce::MidiBuffer&) override { processor->unregisterPanel(other); }
        MachineAudioProcessor* processor = nullptr;
        MachinePanel* other = nullptr;
    } remover;
    remover.processor = processors[0];
    remover.other = &removed;
    // The remover is registered first, so that its callback comes before the other panel's turn.
    processors[0]->registerPanel(&remover);
    processors[0]->registerPanel(&removed);
    pump.pass();

    post(0, 5);
    advanceTime(0.01);
    pump.pass();
    EXPECT_EQ(removed.calls, 0);
    // The other panel is already off, taken away during the pass.
    processors[0]->unregisterPanel(&remover);
}

TEST_F(MachineMessagePumpTest, PassAllocatesNothing)
{
    // Held by pointer, so a panel keeps its address when the vector grows after it was registered.
    std::vector<std::unique_ptr<RecordingPanel>> panels;
    for (auto* processor : processors)
    {
        panels.push_back(std::make_unique<RecordingPanel>());
        processor->registerPanel(panels.back().get());
        pump.watch(*processor);
    }
    pump.pass();
    // The first machine also sends long messages, more than a default collector holds: the pump makes
    // room for the larger collectors of the machines it watches.
    const std::vector<int> perPass{ 1000, 1000, 1000 };
    constexpr int longMessages = 4000;
    // 26 bytes from 0xf0 to 0xf7 with zeros between. Not being three bytes long, they land in
    // otherMessages.
    std::uint8_t sysex[26]{};
    sysex[0] = 0xf0;
    sysex[25] = 0xf7;
    for (int round = 0; round < 3; ++round)
    {
        // The remainder keeps the controller number at 119 or below; i itself runs to 999, which
        // no data byte can hold.
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < perPass[static_cast<size_t>(p)]; ++i)
                post(p, i % 120);
        for (int i = 0; i < longMessages; ++i)
            processors[0]->postBytesToUI(sysex, static_cast<int>(sizeof(sysex)), platform::absoluteTime());
        advanceTime(0.01);

        // Counting starts after the posts, so what queueing allocates is left out and just the
        // pass is measured.
        testsupport::AllocationCounter allocations;
        pump.pass();
        EXPECT_EQ(allocations.count(), 0);
    }
    // A pass that dropped messages could also allocate nothing, so the totals must add up: 3000
    // controllers a panel and 12000 long messages for the first.
    for (size_t p = 0; p < panels.size(); ++p)
        EXPECT_EQ(panels[p]->controllers.size(), static_cast<size_t>(3 * perPass[p]));
    EXPECT_EQ(panels[0]->otherMessages, 3 * longMessages);
    for (size_t i = 0; i < processors.size(); ++i)
        processors[i]->unregisterPanel(panels[i].get());
}

TEST_F(MachineMessagePumpTest, TimerPassesEveryFiveMilliseconds)
{
    RecordingPanel panel;
    processors[2]->registerPanel(&panel);
    pump.start();

    // The first timed pass just records the time, so the time is the sign that it ran.
    clock.advance(MachineMessagePump::passInterval);
    EXPECT_EQ(pump.lastMidiReceived(), clock.now());

    post(2, 11);
    clock.advance(MachineMessagePump::passInterval);
    EXPECT_EQ(panel.controllers, std::vector<int>{ 11 });
    EXPECT_EQ(pump.lastMidiReceived(), clock.now());

    pump.stop();
    // This pump does not watch the processor, so once the timer is off nothing fetches controller
    // 12.
    post(2, 12);
    clock.advance(0.1);
    EXPECT_EQ(panel.controllers.size(), 1u);
    processors[2]->unregisterPanel(&panel);
}

TEST_F(MachineMessagePumpTest, ArrivingMessagesWakeThePumpOncePerPass)
{
    RecordingPanel panel;
    processors[1]->registerPanel(&panel);
    pump.watch(*processors[1]);
    pump.pass();
    EXPECT_FALSE(pump.isWakeUpPending());

    post(1, 30);
    EXPECT_TRUE(pump.isWakeUpPending());
    // The second message arrives while a wake-up is pending, and the one pass must deliver both.
    // The 2 ms that follow make a block of 88 frames; with no time gone the block would be empty.
    post(1, 31);
    advanceTime(0.002);
    // The message loop runs the pass; no timer is due.
    platform::MessageManagerQueue::dispatchPendingMessages();
    EXPECT_EQ(panel.controllers, (std::vector<int>{ 30, 31 }));
    EXPECT_FALSE(pump.isWakeUpPending());

    // Drained: the next message wakes it again.
    post(1, 32);
    EXPECT_TRUE(pump.isWakeUpPending());
    processors[1]->unregisterPanel(&panel);
}

TEST_F(MachineMessagePumpTest, IdleItSleepsAndAnArrivalWakesItAndIsDelivered)
{
    RecordingPanel panel;
    processors[1]->registerPanel(&panel);
    pump.watch(*processors[1]);
    pump.start();
    clock.advance(MachineMessagePump::passInterval);
    EXPECT_TRUE(pump.isTimerRunning()); // the first pass has not looked at the queues yet

    // Nothing queued: the timer stops, though the pump stays on.
    clock.advance(MachineMessagePump::passInterval);
    EXPECT_FALSE(pump.isTimerRunning());
    EXPECT_TRUE(pump.isRunning());

    for (int round = 0; round < 2; ++round)
    {
        post(1, 40 + round);
        // The timer is asleep and time moves without it, so the delivery below can come from the
        // queued wake-up alone.
        advanceTime(0.5);
        platform::MessageManagerQueue::dispatchPendingMessages();
        EXPECT_EQ(panel.controllers.back(), 40 + round);
        // Messages came: the timer runs for the ones that follow, and sleeps again after an empty pass.
        EXPECT_TRUE(pump.isTimerRunning());
        clock.advance(MachineMessagePump::passInterval);
        EXPECT_FALSE(pump.isTimerRunning());
    }
    EXPECT_EQ(panel.controllers, (std::vector<int>{ 40, 41 }));

    // A stopped pump is still served by its wake-ups, but its timer stays off.
    pump.stop();
    post(1, 42);
    advanceTime(0.01);
    platform::MessageManagerQueue::dispatchPendingMessages();
    EXPECT_EQ(panel.controllers.back(), 42);
    EXPECT_FALSE(pump.isTimerRunning());
    processors[1]->unregisterPanel(&panel);
}

TEST_F(MachineMessagePumpTest, TheFirstMessageAfterSleepingAllDayIsDelivered)
{
    RecordingPanel panel;
    processors[0]->registerPanel(&panel);
    pump.watch(*processors[0]);
    pump.start();
    // Two intervals are needed: the first pass records the time, the second finds the queue empty
    // and puts the timer to sleep.
    clock.advance(MachineMessagePump::passInterval);
    clock.advance(MachineMessagePump::passInterval);
    ASSERT_FALSE(pump.isTimerRunning());

    advanceTime(20.0 * 3600.0);
    post(0, 50);
    advanceTime(0.001);
    // More than 20 hours have gone since the last pass, over 3.1 billion frames and too many for
    // an int. The block is held to longestBlock, and the message sits on its last frame.
    platform::MessageManagerQueue::dispatchPendingMessages();
    EXPECT_EQ(panel.controllers, std::vector<int>{ 50 });
    EXPECT_EQ(panel.lastPosition, MachineMessagePump::longestBlock - 1);
    processors[0]->unregisterPanel(&panel);
}

TEST(MachineMessagePumpLifetime, DestroyedPumpLeavesItsCollectors)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::AudioProcessorGraph graph;
    auto* processor = static_cast<MachineAudioProcessor*>(
        graph.addNode(std::make_unique<MachineAudioProcessor>())->getProcessor());
    RecordingPanel panel;
    processor->registerPanel(&panel);
    {
        MachineMessagePump pump(graph);
        pump.watch(*processor);
        EXPECT_NE(processor->getEngineToInterfaceQueue().getArrivalListener(), nullptr);
    }
    EXPECT_EQ(processor->getEngineToInterfaceQueue().getArrivalListener(), nullptr);
    // A listener left behind would be called here after its pump is gone.
    processor->postMessageToUI(MidiMessage::controllerEvent(1, 1, 1));
    processor->unregisterPanel(&panel);
}

} // namespace
} // namespace orvane
