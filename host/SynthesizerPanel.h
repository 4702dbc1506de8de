#pragma once

#include "host/DefaultControllerMap.h"

#include "engine/MidiMessage.h"
#include "host/MachineViewController.h"
#include "host/MidiLearnTargetDelegate.h"
#include "host/MidiMap.h"

namespace orvane
{

class MidiLearnTarget;

/** What the stand-alone root controller needs of the synthesizer's panel beyond a machine panel's own: the
    notes and wheels of external keyboards, the MIDI light, learn mode and the stored map. Main thread. */
class SynthesizerPanel : public MachineViewController, public DefaultControllerMap::Panel
{
public:
    using MachineViewController::MachineViewController;

    /** A note, the pitch wheel or the modulation wheel of an external source. */
    virtual void noteMidiReceived(const MidiMessage& message) = 0;
    virtual void flashMidiLED() = 0;

    virtual void beginMidiLearn() = 0;
    virtual void endMidiLearn() = 0;
    /** Restores the ignored sources and the learned bindings; `stored` is null when nothing is stored. */
    virtual void setMidiLearnDict(const MidiMap* stored) = 0;
    /** The panel's own number for a learned control, as the stored map keeps it. */
    virtual int localControlNumOf(const MidiLearnTarget& binding) const = 0;

    /** Selects the last factory preset chosen (or the first-run one). */
    virtual void doInitialize() = 0;
};

} // namespace orvane
