/*
 * Offers the MIDI devices that JUCE finds and passes their bytes to the delegate. The known lists
 * are a snapshot: a device must be in it before its port is opened, and rescan() replaces it,
 * closes the ports of vanished devices and reports the differences. Outputs are opened at the
 * first send and kept in a map under outputMutex, which send() and rescan() share. Incoming bytes
 * take a separate path through deliver(), which touches neither the snapshot nor the maps.
 */
#include "platform/MidiDeviceClient.h"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace platform
{

namespace
{
// Only name and identifier are filled in; the defaults leave each endpoint connected and not
// wirable.
std::vector<MidiEndpoint> toEndpoints(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    std::vector<MidiEndpoint> endpoints;
    for (const auto& device : devices)
        endpoints.push_back({ device.name, device.identifier });
    return endpoints;
}

// JUCE loses a port object each time it fails to make one, so nothing is attempted without the sequencer.
bool sequencerAvailable()
{
    return juce::File("/dev/snd/seq").exists();
}

// Compares identifiers alone, unlike MidiEndpoint's own operator, so a device that only changed
// its name is neither new nor gone.
bool contains(const std::vector<MidiEndpoint>& list, const MidiEndpoint& endpoint)
{
    return std::find_if(list.begin(), list.end(),
                        [&](const MidiEndpoint& e)
                        { return e.identifier == endpoint.identifier; }) != list.end();
}
} // namespace

namespace
{
/** The system's MIDI library prints a line each time it cannot open its sequencer, and the device lists are
    read again every second; without a sequencer there are simply no devices, which is no news. */
void ignoreSystemMidiMessage(const char*, int, const char*, int, const char*, ...)
{
}

// Returns a value so that it can run in the constructor's initialiser list. Members are
// initialised in the order of their declaration, so the flag must be declared before the known
// lists for the handler to be set before the first device query. The handler applies to the whole
// process.
bool silenceSystemMidiMessages()
{
    ::snd_lib_error_set_handler(ignoreSystemMidiMessage);
    return true;
}
} // namespace

// The devices found here are the baseline for rescan() and are not announced as added.
MidiDeviceClient::MidiDeviceClient(juce::String name)
    : systemMessagesSilenced(silenceSystemMidiMessages()), endpointName(std::move(name)),
      knownSources(toEndpoints(juce::MidiInput::getAvailableDevices())),
      knownDestinations(toEndpoints(juce::MidiOutput::getAvailableDevices()))
{
}

MidiDeviceClient::~MidiDeviceClient()
{
    // The timer goes first, so that no rescan starts during the teardown.
    stopTimer();
    // Input ports may still be running; from here on deliver() finds no delegate and drops what
    // they bring.
    delegate = nullptr;
    for (auto& [identifier, input] : openInputs)
        input->stop();
    if (virtualInput != nullptr)
        virtualInput->stop();
}

void MidiDeviceClient::setDelegate(MidiClientDelegate* newDelegate)
{
    delegate = newDelegate;
}

std::vector<MidiEndpoint> MidiDeviceClient::sources() const
{
    return knownSources;
}

std::vector<MidiEndpoint> MidiDeviceClient::destinations() const
{
    return knownDestinations;
}

bool MidiDeviceClient::subscribeToSource(const MidiEndpoint& source)
{
    // Subscribing twice is harmless: the open port stays and the answer is true, even without a
    // look at the known list.
    if (openInputs.count(source.identifier) != 0)
        return true;
    if (!sequencerAvailable() || !contains(knownSources, source))
        return false;
    auto input = juce::MidiInput::openDevice(source.identifier, this);
    if (input == nullptr)
        return false;
    // A port delivers nothing until it is started. The first message may come before the port is
    // in the map, which does no harm as deliver() works from the port it is given.
    input->start();
    openInputs.emplace(source.identifier, std::move(input));
    return true;
}

// Both directions may be repeated: disabling what is already closed and enabling what is already
// open return true and change nothing.
bool MidiDeviceClient::setVirtualDestinationEnabled(bool enabled)
{
    if (!enabled)
    {
        if (virtualInput != nullptr)
            virtualInput->stop();
        virtualInput.reset();
        return true;
    }
    if (virtualInput != nullptr)
        return true;
    if (!sequencerAvailable())
        return false;
    virtualInput = juce::MidiInput::createNewDevice(endpointName, this);
    if (virtualInput == nullptr)
        return false;
    virtualInput->start();
    return true;
}

bool MidiDeviceClient::isVirtualDestinationEnabled() const
{
    return virtualInput != nullptr;
}

juce::String MidiDeviceClient::virtualEndpointName() const
{
    return endpointName;
}

bool MidiDeviceClient::send(const MidiEndpoint& destination, const std::uint8_t* bytes, int size)
{
    if (bytes == nullptr || size <= 0)
        return false;

    // Held until the message has been sent, so rescan() cannot close the output while it is in
    // use.
    const std::lock_guard<std::mutex> lock(outputMutex);
    auto found = openOutputs.find(destination.identifier);
    if (found == openOutputs.end())
    {
        if (!sequencerAvailable() || !contains(knownDestinations, destination))
            return false;
        auto output = juce::MidiOutput::openDevice(destination.identifier);
        if (output == nullptr)
            return false;
        // The port stays open for later sends until rescan() finds its device gone.
        found = openOutputs.emplace(destination.identifier, std::move(output)).first;
    }
    found->second->sendMessageNow(juce::MidiMessage(bytes, size));
    return true;
}

void MidiDeviceClient::rescan()
{
    const auto nowSources = toEndpoints(juce::MidiInput::getAvailableDevices());
    const auto nowDestinations = toEndpoints(juce::MidiOutput::getAvailableDevices());
    // The new lists are in place before the delegate is called, so sources() and destinations()
    // asked from within a notice already give the new state. With A and B known and B and C found,
    // A is reported removed, C added, and B not at all.
    const auto oldSources = std::exchange(knownSources, nowSources);
    const auto oldDestinations = std::exchange(knownDestinations, nowDestinations);

    for (const auto& source : oldSources)
        if (!contains(nowSources, source))
        {
            if (auto open = openInputs.find(source.identifier); open != openInputs.end())
            {
                // The port is closed before the delegate hears of the removal. A device that
                // returns is reported as added but not opened again, so it needs a new
                // subscribeToSource().
                open->second->stop();
                openInputs.erase(open);
            }
            // Loaded anew for each notice, since an earlier one may have changed the delegate.
            if (auto* d = delegate.load())
                d->midiSourceRemoved(*this, source);
        }
    for (const auto& source : nowSources)
        if (!contains(oldSources, source))
            if (auto* d = delegate.load())
                d->midiSourceAdded(*this, source);

    for (const auto& destination : oldDestinations)
        if (!contains(nowDestinations, destination))
        {
            {
                // The inner block releases the mutex before the delegate is called; a delegate
                // that called send() with it held would deadlock.
                const std::lock_guard<std::mutex> lock(outputMutex);
                openOutputs.erase(destination.identifier);
            }
            if (auto* d = delegate.load())
                d->midiDestinationRemoved(*this, destination);
        }
    for (const auto& destination : nowDestinations)
        if (!contains(oldDestinations, destination))
            if (auto* d = delegate.load())
                d->midiDestinationAdded(*this, destination);
}

void MidiDeviceClient::watchForChanges(int intervalMilliseconds)
{
    if (intervalMilliseconds > 0)
        startTimer(intervalMilliseconds);
    else
        stopTimer();
}

void MidiDeviceClient::timerCallback()
{
    rescan();
}

void MidiDeviceClient::handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message)
{
    deliver(source, message.getRawData(), message.getRawDataSize(), message.getTimeStamp());
}

// Each part of a long system-exclusive message goes out as a packet of its own; the parts are not
// joined here.
void MidiDeviceClient::handlePartialSysexMessage(juce::MidiInput* source, const std::uint8_t* data,
                                                 int numBytes, double timestamp)
{
    deliver(source, data, numBytes, timestamp);
}

void MidiDeviceClient::deliver(juce::MidiInput* source, const std::uint8_t* data, int numBytes,
                               double timestamp)
{
    // Loaded once, so the pointer that is tested is also the one called, even if setDelegate()
    // runs meanwhile on another thread.
    auto* d = delegate.load();
    if (d == nullptr || source == nullptr || data == nullptr || numBytes <= 0)
        return;
    MidiPacketList packets(1);
    packets[0].timeStamp = timestamp;
    // The data belongs to the caller, so the packet takes a copy. Each call delivers a list of
    // exactly one packet.
    packets[0].bytes.assign(data, data + numBytes);
    d->midiSourceReceived({ source->getName(), source->getIdentifier() }, packets);
}

} // namespace platform
