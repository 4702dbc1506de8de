#pragma once

#include "host/MidiTarget.h"

#include "engine/MidiMessage.h"

#include <atomic>

namespace orvane
{

class MidiLearnTargetDelegate;

/** A learned binding of one source's controller, note or pitch-wheel messages to a control of a machine
    panel. The hub owns it; the panel (its delegate) receives its messages. */
class MidiLearnTarget : public MidiTarget
{
public:
    /** The panel told of messages; a plain reference. */
    MidiLearnTargetDelegate* delegate = nullptr;
    /** The bound control, as an identity only. */
    const void* control = nullptr;
    /** An on-screen keyboard takes every note of its source, not only the learned one. */
    bool controlTakesEveryNote = false;
    int controlNumRange = 0;

    /** Whether this binding answers the message from that source. */
    bool respondsToMidi(const MidiMessage& message, const juce::String& source) const;

    /** False once the hub has let the binding go: calls queued before that are dropped. */
    bool isRegistered() const { return registered.load(); }

private:
    friend class MidiManager;
    std::atomic<bool> registered{ true };
};

} // namespace orvane
