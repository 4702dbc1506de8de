#pragma once

#include "engine/VSTMachine.h"

#include <memory>

namespace orvane
{

/** The synthesizer's machine: hosts the instrument, owns it, tells it which machine it belongs to, and
    silences it whenever the transport starts or stops. */
class VorthelVMachine : public VSTMachine
{
public:
    /** The factory makes the instrument; the operations reach the instrument object directly. */
    VorthelVMachine(PluginFactory factory, InstrumentOperations operations);
    ~VorthelVMachine() override;

    /** The base's handling, then all notes off on the instrument, for a start as well as a stop. */
    void playStateChanged(bool playing) override;

    /** The hosted instrument, or nullptr when the factory made none. */
    platform::AudioEffect* getSynth() const noexcept { return synth.get(); }

private:
    std::unique_ptr<platform::AudioEffect> synth;

    JUCE_DECLARE_NON_COPYABLE(VorthelVMachine)
};

} // namespace orvane
