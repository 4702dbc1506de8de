#pragma once

#include "engine/MidiMessageCollector.h"
#include "platform/MessageThreadWaker.h"
#include "platform/ui/ToolkitTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace orvane
{

class MachineAudioProcessor;
class MachinePanel;

/** Carries every machine processor's engine-to-interface messages to its registered panels.

    A pass runs as soon as the message loop is woken after a watched collector got messages (the audio
    thread wakes it without a lock), and on a 5 ms toolkit timer while messages keep coming: a pass that
    drains nothing puts the timer to sleep, so an idle program does no passes at all. The first pass only
    records the time; each later pass drains, from every machine processor of the graph in node order, a
    block of trunc(elapsed x 44,100) frames, elapsed being the time since the previous pass, so that messages
    queued within one main-loop cycle share one block. After a longer sleep the block is one second long and
    the collectors count their time afresh: what they hold arrived just now, however long the pump slept. A
    processor's buffer goes only to the panels registered with that processor, in registration order. A
    processor the pump does not watch is drained only while the timer runs.

    A pass takes nothing from the heap: the scratch buffer holds a full collector and the panel list is
    copied to a fixed array. Message thread only, apart from the collectors' arrival calls. */
class MachineMessagePump final : private MidiMessageCollector::ArrivalListener
{
public:
    /** Panels of one processor a pass serves; more are served at the next pass. */
    static constexpr int maxPanelsPerProcessor = 32;
    static constexpr double passInterval = 0.005;
    static constexpr double messageRate = 44100.0;
    /** The longest block a pass drains, however long the pump slept. */
    static constexpr int longestBlock = 44100;

    /** Drains the machine processors of this graph, reading time from the toolkit clock in use now, and
        watches those already in it. */
    explicit MachineMessagePump(juce::AudioProcessorGraph& graph);
    ~MachineMessagePump() override;

    MachineMessagePump(const MachineMessagePump&) = delete;
    MachineMessagePump& operator=(const MachineMessagePump&) = delete;

    /** Starts and stops the passes on the timer; started, the timer runs while messages come. */
    void start();
    void stop();
    bool isRunning() const { return started; }
    /** Whether the timer runs now; a started pump sleeps while there is nothing to drain. */
    bool isTimerRunning() const { return timer.isRunning(); }

    /** Asks for a pass as soon as the processor's collector gets messages, and makes room for its full
        collector. The processor must be a node of the graph; the pump leaves every collector it watches when
        destroyed. */
    void watch(MachineAudioProcessor& processor);

    /** One pass, now. */
    void pass();

    /** The frames a pass drains after this many seconds: truncated toward zero, never negative, at most
        longestBlock. */
    static int blockSizeFor(double elapsedSeconds) noexcept;

    /** Absolute time of the previous pass; 0 before the first. */
    double lastMidiReceived() const { return lastPassTime; }
    void setLastMidiReceived(double time) { lastPassTime = time; }

    /** Whether a collector's wake-up waits for the message loop. */
    bool isWakeUpPending() const { return waker.isPending(); }
    /** Runs a waiting wake-up's pass now (tests, and a loop that must not wait). */
    void deliverPendingWakeUp() { waker.deliverNow(); }

private:
    void messagesArrived() noexcept override;
    void deliver(MachineAudioProcessor& processor);

    juce::AudioProcessorGraph& graph;
    platform::ui::ToolkitTimer timer;
    platform::MessageThreadWaker waker{ [this] { pass(); } };
    juce::MidiBuffer scratch;
    std::array<MachinePanel*, maxPanelsPerProcessor> panels{};
    double lastPassTime = 0.0;
    bool started = false;
};

} // namespace orvane
