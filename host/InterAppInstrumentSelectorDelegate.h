#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

class RemoteAU;
class RemoteUnit;

/** What the controller embedding the inter-app picker does with a connected program. Main thread. */
struct InterAppInstrumentSelectorDelegate
{
    virtual ~InterAppInstrumentSelectorDelegate() = default;

    /** A program is wired to the host: take it into the audio graph. */
    virtual void remoteInstrumentConnected(const RemoteAU& remote, RemoteUnit& unit) = 0;
    /** The program is about to be unwired: stop using it. */
    virtual void remoteInstrumentDisconnected() = 0;

    /** Whether the delegate installs its own listeners on a new connection (addAudioUnitPropertyListeners).
     */
    virtual bool answersAddAudioUnitPropertyListeners() const { return false; }
    virtual void addAudioUnitPropertyListeners(RemoteUnit& unit) { juce::ignoreUnused(unit); }

    /** Whether the delegate records from the program when it asks to record (interAppSamplingMode). */
    virtual bool answersInterAppSamplingMode() const { return false; }
    virtual void interAppSamplingMode(bool sampling) { juce::ignoreUnused(sampling); }
};

} // namespace orvane
