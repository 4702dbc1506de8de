#pragma once

#include "engine/MachineAudioProcessor.h"
#include "engine/MachinePanel.h"

namespace orvane
{

/** Keeps a panel in a processor's registered-panel list while it lives, so a destroyed panel is never
    handed the engine's messages. Main thread. The processor must outlive the attachment (the root
    controller destroys its panels before the graph that owns the processors). */
class [[nodiscard]] MachinePanelAttachment
{
public:
    MachinePanelAttachment() = default;
    MachinePanelAttachment(MachineAudioProcessor& processor, MachinePanel& panel)
        : processor(&processor), panel(&panel)
    {
        processor.registerPanel(&panel);
    }
    ~MachinePanelAttachment() { reset(); }

    MachinePanelAttachment(MachinePanelAttachment&& other) noexcept
        : processor(other.processor), panel(other.panel)
    {
        other.processor = nullptr;
        other.panel = nullptr;
    }
    MachinePanelAttachment& operator=(MachinePanelAttachment&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            processor = other.processor;
            panel = other.panel;
            other.processor = nullptr;
            other.panel = nullptr;
        }
        return *this;
    }
    MachinePanelAttachment(const MachinePanelAttachment&) = delete;
    MachinePanelAttachment& operator=(const MachinePanelAttachment&) = delete;

    /** Unregisters now. */
    void reset()
    {
        if (processor != nullptr && panel != nullptr)
            processor->unregisterPanel(panel);
        processor = nullptr;
        panel = nullptr;
    }

    MachineAudioProcessor* getProcessor() const noexcept { return processor; }

private:
    MachineAudioProcessor* processor = nullptr;
    MachinePanel* panel = nullptr;
};

} // namespace orvane
