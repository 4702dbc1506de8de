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
    timer.start(passInterval, true);
}

void MachineMessagePump::stop()
{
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
    return static_cast<int>(std::trunc(elapsedSeconds * messageRate));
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
    for (auto* node : graph.getNodes())
    {
        auto* processor = dynamic_cast<MachineAudioProcessor*>(node->getProcessor());
        if (processor == nullptr)
            continue;

        scratch.clear();
        if (numSamples >= 1)
            processor->getEngineToInterfaceQueue().removeNextBlockOfMessages(scratch, numSamples);
        if (!scratch.isEmpty())
            deliver(*processor);
    }
    scratch.clear();
    lastPassTime = now;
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
