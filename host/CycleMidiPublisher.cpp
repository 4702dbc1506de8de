/*
 * Collects the hub's level, destination and note translations, the two note limits and the current
 * panel into one Routing value and publishes it whole to the audio output's route. The
 * constructor, the repeating timer and outside callers share publish(), so an unannounced change
 * waits at most until the next tick.
 */
#include "host/CycleMidiPublisher.h"

#include "host/MidiManager.h"
#include "host/SynthesizerPanel.h"

#include "engine/io/AudioOutput.h"
#include "platform/ui/ToolkitTimer.h"
#include "protocol/ParameterIds.h"

namespace orvane
{

CycleMidiPublisher::CycleMidiPublisher(AudioOutput& audioOutput, MidiManager& midiHub,
                                       std::function<SynthesizerPanel*()> panelFinder, int lowest,
                                       int highest)
    : output(audioOutput), hub(midiHub), findPanel(std::move(panelFinder)), lowestPanelNote(lowest),
      highestPanelNote(highest)
{
    publish();
    timer = std::make_unique<platform::ui::ToolkitTimer>([this] { publish(); });
    timer->start(republishSeconds, true);
}

CycleMidiPublisher::~CycleMidiPublisher()
{
    // The timer's callback calls publish(), so the timer goes first; a tick after clear() would
    // fill the route again.
    timer.reset();
    output.cycleMidiRoute().clear();
}

void CycleMidiPublisher::publish()
{
    CycleMidiRoute::Routing routing;
    routing.fullLevel = hub.fullLevel();
    routing.directDestination = hub.midiDestination();
    routing.noteMap = hub.noteTranslations();
    routing.lowestPanelNote = lowestPanelNote;
    routing.highestPanelNote = highestPanelNote;
    routing.modWheelNumber = vrtx::MidiController::kModWheel;
    // With no finder or no panel, the panel fields keep a new Routing's defaults, so nothing of an
    // earlier panel is carried over.
    if (auto* panel = findPanel != nullptr ? findPanel() : nullptr)
    {
        routing.panel = panel->cycleMidiPanel();
        routing.keepAlive = panel->node().get();
    }
    output.cycleMidiRoute().publish(routing);
}

} // namespace orvane
