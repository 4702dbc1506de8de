#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace platform
{

/** A MIDI source or destination as the system lists it. */
struct MidiEndpoint
{
    juce::String name;
    juce::String identifier;
    /** Whether the source plays into the program. A client that hears every source it lists says so of
        each; on JACK a source plays only while it is wired to the program's MIDI input. */
    bool connected = true;
    /** Whether the client can wire the source in and out (connectSource()). */
    bool wirable = false;

    /** The same endpoint, whatever its wiring. */
    bool operator==(const MidiEndpoint& other) const
    {
        return identifier == other.identifier && name == other.name;
    }
    bool operator!=(const MidiEndpoint& other) const { return !operator==(other); }
};

/** Bytes that arrived together from one source, with their arrival time in seconds. A packet may hold several
    messages, running status, or part of a system-exclusive message. */
struct MidiPacket
{
    double timeStamp = 0.0;
    std::vector<std::uint8_t> bytes;
};

using MidiPacketList = std::vector<MidiPacket>;

class MidiClient;

/** Told of what happens at the client. Source and destination changes arrive on the main thread; received
    packets arrive on the MIDI input thread. */
class MidiClientDelegate
{
public:
    virtual ~MidiClientDelegate() = default;

    virtual void midiSourceAdded(MidiClient& client, const MidiEndpoint& source) = 0;
    virtual void midiSourceRemoved(MidiClient& client, const MidiEndpoint& source) = 0;
    virtual void midiDestinationAdded(MidiClient& client, const MidiEndpoint& destination) = 0;
    virtual void midiDestinationRemoved(MidiClient& client, const MidiEndpoint& destination) = 0;
    /** A listed source was wired into the program or out of it (its `connected` changed). */
    virtual void midiSourceConnectionChanged(MidiClient& /*client*/, const MidiEndpoint& /*source*/) {}

    /** Packets from a subscribed source or from the virtual destination (whose endpoint name is the client's
        virtualEndpointName()). */
    virtual void midiSourceReceived(const MidiEndpoint& source, const MidiPacketList& packets) = 0;
};

/** The application's MIDI client: the lists of sources and destinations, subscription to sources, the virtual
    destination other programs can play into, and sending bytes out. */
class MidiClient
{
public:
    virtual ~MidiClient() = default;

    /** Not owned; set before anything is subscribed. */
    virtual void setDelegate(MidiClientDelegate* delegate) = 0;

    /** Device sources in the order the system lists them; the virtual destination is not among them. */
    virtual std::vector<MidiEndpoint> sources() const = 0;
    virtual std::vector<MidiEndpoint> destinations() const = 0;

    /** Starts delivering the source's packets to the delegate; false when the source cannot be opened. */
    virtual bool subscribeToSource(const MidiEndpoint& source) = 0;

    /** Creates or closes the virtual destination; false when it cannot be created. */
    virtual bool setVirtualDestinationEnabled(bool enabled) = 0;
    virtual bool isVirtualDestinationEnabled() const = 0;

    /** The name under which the virtual destination is published; empty when the client has none. */
    virtual juce::String virtualEndpointName() const = 0;

    /** Sends bytes to a destination; false when it cannot be opened or the bytes are not a message. */
    virtual bool send(const MidiEndpoint& destination, const std::uint8_t* bytes, int size) = 0;

    /** Wires a wirable source into the program's MIDI input, or out of it; false when it cannot. */
    virtual bool connectSource(const MidiEndpoint& /*source*/, bool /*connect*/) { return false; }

    /** Compares the system's lists with the known ones and tells the delegate of every change. */
    virtual void rescan() = 0;

    /** Whether some of the lists change without the client hearing of it, so that a watch must rescan. */
    virtual bool needsWatching() const { return true; }
    /** What a watch runs: rescans the lists the client hears no notice of (all of them unless it says). */
    virtual void rescanUnannounced() { rescan(); }
};

} // namespace platform
