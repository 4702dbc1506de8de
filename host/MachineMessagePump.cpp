#include "host/MachineMessagePump.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessageQueue.h"
#include "platform/ui/ToolkitClock.h"

#include <cmath>

namespace orvane
{

namespace
{
/** A MidiBuffer entry's header: position and size. */
constexpr int bufferEventHeaderBytes = 6;

size_t bytesForFullCollector(int capacity)
{
    return static_cast<size_t>(capacity) * (MidiMessageQueue::bytesPerSlot + bufferEventHeaderBytes);
}
} // namespace

MachineMessagePump::MachineMessagePump(juce::AudioProcessorGraph& graphToDrain)
    : graph(graphToDrain), timer([this] { pass(); })
{
    // Room for a full collector, so that no pass grows the buffer.
    scratch.ensureSize(bytesForFullCollector(MidiMessageCollector::queueCapacity));
    for (auto* node : graph.getNodes())
        if (auto* processor = dynamic_cast<MachineAudioProcessor*>(node->getProcessor()))
            watch(*processor);
}

MachineMessagePump::~MachineMessagePump()
{
    for (auto* node : graph.getNodes())
        if (auto* processor = dynamic_cast<MachineAudioProcessor*>(node->getProcessor()))
            if (processor->getEngineToInterfaceQueue().getArrivalListener() == this)
                processor->getEngineToInterfaceQueue().setArrivalListener(nullptr);
}

void MachineMessagePump::start()
{
    started = true;
    timer.start(passInterval, true);
}

void MachineMessagePump::stop()
{
    started = false;
    timer.stop();
}

void MachineMessagePump::watch(MachineAudioProcessor& processor)
{
    auto& collector = processor.getEngineToInterfaceQueue();
    scratch.ensureSize(bytesForFullCollector(collector.getCapacity()));
    collector.setArrivalListener(this);
}

int MachineMessagePump::blockSizeFor(double elapsedSeconds) noexcept
{
    if (!(elapsedSeconds > 0.0))
        return 0;
    // Compared before the cast: a pump that slept for hours would overflow an int.
    const double frames = std::trunc(elapsedSeconds * messageRate);
    return frames < longestBlock ? static_cast<int>(frames) : longestBlock;
}

void MachineMessagePump::pass()
{
    const double now = platform::ui::ToolkitClock::get().now();
    if (lastPassTime == 0.0)
    {
        lastPassTime = now;
        return;
    }

    // One elapsed count for every processor: what was queued in one loop cycle lands in one block.
    const int numSamples = blockSizeFor(now - lastPassTime);
    // Otherwise a collector would squeeze the whole sleep into the block and judge its news stale.
    const bool sleptLong = numSamples == longestBlock;
    bool delivered = false;
    for (auto* node : graph.getNodes())
    {
        auto* processor = dynamic_cast<MachineAudioProcessor*>(node->getProcessor());
        if (processor == nullptr)
            continue;

        scratch.clear();
        if (numSamples >= 1)
        {
            auto& collector = processor->getEngineToInterfaceQueue();
            if (sleptLong)
                collector.restartElapsedTime();
            collector.removeNextBlockOfMessages(scratch, numSamples);
        }
        if (!scratch.isEmpty())
        {
            deliver(*processor);
            delivered = true;
        }
    }
    scratch.clear();
    lastPassTime = now;

    // Drained and found nothing: the next arrival wakes the loop. Under a frame drains nothing, so the
    // timer has to come back for what is queued.
    if (numSamples >= 1 && !delivered)
        timer.stop();
    else if (started && !timer.isRunning())
        timer.start(passInterval, true);
}

void MachineMessagePump::deliver(MachineAudioProcessor& processor)
{
    const int count = processor.copyRegisteredPanels(panels.data(), maxPanelsPerProcessor);
    for (int i = 0; i < count; ++i)
        // A panel may take another off the list (or destroy it) while handling its messages.
        if (processor.isPanelRegistered(panels[static_cast<size_t>(i)]))
            panels[static_cast<size_t>(i)]->handleMessagesFromProcessor(scratch, processor);
}

void MachineMessagePump::messagesArrived() noexcept
{
    waker.wake();
}

} // namespace orvane
