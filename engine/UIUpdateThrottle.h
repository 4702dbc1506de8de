#pragma once

#include "engine/MidiMessage.h"

namespace orvane
{

class MachineAudioProcessor;

/** Paces messages to the interface by audio time: at most one per period of processed audio, whatever the
    block size. While the audio does not run, nothing is posted.

    Each throttle starts at a random phase within its period, so that several of them do not all fire in the
    same block. Audio thread only. */
class UIUpdateThrottle
{
public:
    /** Seconds between messages: about 33 a second. */
    static constexpr float defaultPeriod = 1.0f / 33.0f;

    /** Starts at a random phase, seeded from the clock. */
    UIUpdateThrottle();

    /** Starts at the given phase, a fraction of the period in [0, 1); for callers that need repeatable
        timing. */
    explicit UIUpdateThrottle(float startPhase);

    /** Counts processed audio. */
    void advance(double seconds) noexcept { elapsed += seconds; }

    /** A full period of audio has passed since the last message. */
    bool isDue() const noexcept { return enabled && static_cast<double>(period) <= elapsed - last; }

    /** Posts the message through the processor when one is due and restarts the period; returns whether it
        did. The processor drops it when no panel listens, yet the period restarts all the same. */
    bool post(MachineAudioProcessor& processor, const MidiMessage& message);

    void setEnabled(bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }
    float getPeriod() const noexcept { return period; }
    double getElapsed() const noexcept { return elapsed; }

private:
    bool enabled = true;
    // Audio time keeps growing for as long as the machine runs; in single precision a block would stop
    // counting after a few days and the meter would freeze.
    double elapsed = 0.0;
    float period = defaultPeriod;
    double last = static_cast<double>(defaultPeriod);
};

} // namespace orvane
