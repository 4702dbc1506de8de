#pragma once

#include "engine/io/CycleMidiRoute.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace platform::ui
{
class ToolkitTimer;
}

namespace orvane
{

class AudioOutput;
class MidiManager;
class SynthesizerPanel;

/** Keeps the audio output's cycle MIDI route in step with the main thread's rules for inter-app MIDI: the
    hub's full level and translations, the root's filter of the notes its synthesizer panel takes, and that
    panel's keys and channel. Publishes when made, whenever asked, and a few times a second (the panel's keys
    scroll and its channel changes without telling anyone); clears the route when it goes. Main thread. */
class CycleMidiPublisher
{
public:
    static constexpr double republishSeconds = 0.2;

    /** The panel is looked for at every publication (null: no synthesizer plays). */
    CycleMidiPublisher(AudioOutput& audioOutput, MidiManager& midiHub,
                       std::function<SynthesizerPanel*()> panelFinder, int lowest, int highest);
    ~CycleMidiPublisher();

    void publish();

private:
    AudioOutput& output;
    MidiManager& hub;
    std::function<SynthesizerPanel*()> findPanel;
    const int lowestPanelNote;
    const int highestPanelNote;
    std::unique_ptr<platform::ui::ToolkitTimer> timer;

    JUCE_DECLARE_NON_COPYABLE(CycleMidiPublisher)
};

} // namespace orvane
