/*
 * Wraps one JACK client: calls go out through JackLibrary, and names come back copied into JUCE
 * strings. JACK's notices enter through static functions that get the object as a plain pointer
 * and end in changed(), which runs the owner's callback. A shutdown also sets serverGone, which
 * the methods check before they call the server; from then on they give empty results, return
 * false or do nothing.
 */
#include "platform/JackPatchbay.h"

#include <cerrno>
#include <map>

namespace platform
{

std::unique_ptr<JackPatchbay> JackPatchbay::open(const juce::String& name, ChangeCallback onChange,
                                                 bool connectionsToo)
{
    const auto* jack = JackLibrary::get();
    if (jack == nullptr)
        return nullptr;

    jack_status_t status{};
    // With this flag JACK fails instead of launching a server. The null client tells of the
    // failure; the status is not read.
    auto* client = jack->clientOpen(name.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
        return nullptr;

    // Made before the callbacks are registered, since its address is their argument. From here on
    // the destructor closes the client, so the early returns below need no cleanup.
    std::unique_ptr<JackPatchbay> result(new JackPatchbay(*jack, client, std::move(onChange)));
    // Notices only come to an active client; without ports it costs the server nothing per cycle.
    if (jack->setClientRegistrationCallback(client, clientRegistrationEntry, result.get()) != 0 ||
        jack->setPortRegistrationCallback(client, portRegistrationEntry, result.get()) != 0 ||
        (connectionsToo && jack->setPortConnectCallback(client, portConnectEntry, result.get()) != 0))
        return nullptr;
    jack->onShutdown(client, shutdownEntry, result.get());
    // Activation comes last because JACK takes these callbacks only from an inactive client.
    // Notices may arrive on JACK's thread from here on, even before open() has returned.
    if (jack->activate(client) != 0)
        return nullptr;
    return result;
}

bool JackPatchbay::serverReachable()
{
    const auto* jack = JackLibrary::get();
    if (jack == nullptr)
        return false;
    jack_status_t status{};
    auto* client = jack->clientOpen("ivs-probe", JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    // No JackPatchbay owns this client, so it is closed by hand.
    jack->clientClose(client);
    return true;
}

JackPatchbay::JackPatchbay(const JackLibrary& library, jack_client_t* openedClient, ChangeCallback callback)
    : jack(library), client(openedClient), onChange(std::move(callback))
{
    // JACK may alter the requested name when another client has it already. clients() needs the
    // real one to leave this client out.
    clientName = juce::String::fromUTF8(jack.getClientName(client));
}

JackPatchbay::~JackPatchbay()
{
    // Closing waits for the notification thread, so no notice reaches a destroyed object.
    jack.clientClose(client);
}

// The arguments of the notices are dropped: the callback only learns that something changed and
// has to read the state again.
void JackPatchbay::clientRegistrationEntry(const char*, int, void* self)
{
    static_cast<JackPatchbay*>(self)->changed();
}

void JackPatchbay::portRegistrationEntry(jack_port_id_t, int, void* self)
{
    static_cast<JackPatchbay*>(self)->changed();
}

void JackPatchbay::portConnectEntry(jack_port_id_t, jack_port_id_t, int, void* self)
{
    static_cast<JackPatchbay*>(self)->changed();
}

void JackPatchbay::shutdownEntry(void* self)
{
    auto& patchbay = *static_cast<JackPatchbay*>(self);
    // Set before the notice goes out, so whoever reads the lists in response already finds them
    // empty.
    patchbay.serverGone = true;
    patchbay.changed();
}

void JackPatchbay::changed()
{
    if (onChange)
        onChange();
}

// A null pattern or type matches every port, and a port must have all the given flags. JACK
// returns null when nothing matches, which gives an empty list here.
juce::StringArray JackPatchbay::portNames(const char* pattern, const char* type, unsigned long flags) const
{
    juce::StringArray names;
    if (serverGone.load())
        return names;
    const char** ports = jack.getPorts(client, pattern, type, flags);
    if (ports == nullptr)
        return names;
    for (const char** port = ports; *port != nullptr; ++port)
        names.add(juce::String::fromUTF8(*port));
    // JACK hands over the array with its names in one allocation, to be released by its own free
    // function; the names were copied above.
    jack.free(ports);
    return names;
}

std::vector<JackPatchbay::Client> JackPatchbay::clients() const
{
    std::map<juce::String, Client> byName;
    // Files each port under the part of its name before the first colon, so "system:capture_1"
    // goes to "system". The member pointer selects which of the four lists receives it.
    const auto sort = [&byName](const juce::StringArray& ports, juce::StringArray Client::*list)
    {
        for (const auto& port : ports)
        {
            const auto owner = port.upToFirstOccurrenceOf(":", false, false);
            auto& entry = byName[owner];
            entry.name = owner;
            (entry.*list).add(port);
        }
    };
    sort(portNames(nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput), &Client::audioInputs);
    sort(portNames(nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput), &Client::audioOutputs);
    sort(portNames(nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput), &Client::midiInputs);
    sort(portNames(nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput), &Client::midiOutputs);

    for (const auto& port : portNames(nullptr, nullptr, JackPortIsPhysical))
    {
        // Looks the client up without creating it, so a client with only ports of other types
        // stays out of the result. One physical port marks the whole client as physical.
        const auto found = byName.find(port.upToFirstOccurrenceOf(":", false, false));
        if (found != byName.end())
            found->second.physical = true;
    }

    std::vector<Client> result;
    for (auto& [name, entry] : byName)
        if (name != clientName)
            result.push_back(std::move(entry));
    return result;
}

// Reads all clients from the server on each call. When the name is not found, result stays as it
// was.
bool JackPatchbay::findClient(const juce::String& name, Client& result) const
{
    for (auto& entry : clients())
        if (entry.name == name)
        {
            result = std::move(entry);
            return true;
        }
    return false;
}

bool JackPatchbay::connect(const juce::String& source, const juce::String& destination) const
{
    if (serverGone.load())
        return false;
    const int status = jack.connect(client, source.toRawUTF8(), destination.toRawUTF8());
    // JACK answers EEXIST when the two ports are already connected, which is what the caller
    // wanted.
    return status == 0 || status == EEXIST;
}

bool JackPatchbay::disconnect(const juce::String& source, const juce::String& destination) const
{
    if (serverGone.load())
        return false;
    // Any nonzero status is a failure here; unlike connect(), no status is excused.
    return jack.disconnect(client, source.toRawUTF8(), destination.toRawUTF8()) == 0;
}

juce::StringArray JackPatchbay::connections(const juce::String& port) const
{
    juce::StringArray names;
    if (serverGone.load())
        return names;
    auto* handle = jack.portByName(client, port.toRawUTF8());
    // An unknown port and a port without connections both give an empty list, so a caller cannot
    // tell them apart.
    if (handle == nullptr)
        return names;
    const char** others = jack.portGetConnections(handle);
    if (others == nullptr)
        return names;
    for (const char** other = others; *other != nullptr; ++other)
        names.add(juce::String::fromUTF8(*other));
    jack.free(others);
    return names;
}

JackPatchbay::TransportState JackPatchbay::transport() const
{
    TransportState state;
    if (serverGone.load())
        return state;
    jack_position_t position{};
    const auto rolling = jack.transportQuery(client, &position);
    // Starting is the state in which JACK waits for slow clients to get ready before it rolls; it
    // counts as rolling since a start has been requested.
    state.rolling = rolling == JackTransportRolling || rolling == JackTransportStarting;
    state.frame = position.frame;
    return state;
}

void JackPatchbay::startTransport() const
{
    if (!serverGone.load())
        jack.transportStart(client);
}

void JackPatchbay::stopTransport() const
{
    if (!serverGone.load())
        jack.transportStop(client);
}

void JackPatchbay::locateTransport(std::uint32_t frame) const
{
    // Only a request: JACK moves in a later process cycle, so transport() called right afterwards
    // may still give the old frame.
    if (!serverGone.load())
        jack.transportLocate(client, frame);
}

} // namespace platform
