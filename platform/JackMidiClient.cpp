/*
 * Adds the MIDI outputs of a JACK server's clients to the sources of another MIDI client and
 * leaves destinations, sending and the virtual endpoint to that client. A notice from the patchbay
 * is posted to the main-thread queue, where the JACK sources are read afresh and compared with
 * knownJackSources, so the delegate hears of the differences. Wiring runs the other way:
 * connectSource() only asks the patchbay, and the changed wiring comes back to the delegate
 * through a later rescan.
 */
#include "platform/JackMidiClient.h"

#include <algorithm>

namespace platform
{

namespace
{
/** Lists nothing and opens nothing, for when there is no other client. */
class NoOtherClient final : public MidiClient
{
public:
    void setDelegate(MidiClientDelegate*) override {}
    std::vector<MidiEndpoint> sources() const override { return {}; }
    std::vector<MidiEndpoint> destinations() const override { return {}; }
    bool subscribeToSource(const MidiEndpoint&) override { return false; }
    bool setVirtualDestinationEnabled(bool) override { return false; }
    bool isVirtualDestinationEnabled() const override { return false; }
    juce::String virtualEndpointName() const override { return {}; }
    bool send(const MidiEndpoint&, const std::uint8_t*, int) override { return false; }
    void rescan() override {}
    bool needsWatching() const override { return false; }
};

// The result points into the list, so it holds only while that vector lives unchanged; nullptr
// when nothing matches.
const MidiEndpoint* findByIdentifier(const std::vector<MidiEndpoint>& list, const juce::String& identifier)
{
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const MidiEndpoint& e) { return e.identifier == identifier; });
    return found != list.end() ? &*found : nullptr;
}
} // namespace

// The callback is needed to make the patchbay, and the patchbay to make the client, so the
// callback reaches the client through a shared slot that holds nullptr until the end of this
// function. The queue is kept as a plain pointer and must outlive the patchbay.
std::unique_ptr<JackMidiClient> JackMidiClient::open(const juce::String& clientName,
                                                     std::function<juce::String()> inputPort,
                                                     std::unique_ptr<MidiClient> others,
                                                     MainThreadQueue& notices)
{
    // A burst of notices (a program registering its ports) is read once.
    auto alive = std::make_shared<JackMidiClient*>(nullptr);
    auto pending = std::make_shared<std::atomic<bool>>(false);
    auto onChange = [token = std::weak_ptr<JackMidiClient*>(alive), pending, queue = &notices]
    {
        // Only the notice that turns the flag from false to true posts work: five ports registered
        // before the main thread gets round to it cause one post and one rescan.
        if (pending->exchange(true))
            return;
        queue->post(
            [token, pending]
            {
                // Cleared before the server is read, so a change that comes during the rescan
                // posts another one; cleared afterwards, that change would be lost.
                pending->store(false);
                // Work may still be queued when the client is destroyed; the token has expired by
                // then and the work does nothing.
                if (auto self = token.lock(); self != nullptr && *self != nullptr)
                    (*self)->rescanJackSources();
            });
    };
    // The last argument asks for notices of connections too, since each source's connected flag
    // depends on them.
    auto patchbay = JackPatchbay::open(clientName, std::move(onChange), true);
    if (patchbay == nullptr)
        return nullptr;
    // Keeps others non-null, which the forwarding methods rely on without checking.
    if (others == nullptr)
        others = std::make_unique<NoOtherClient>();
    std::unique_ptr<JackMidiClient> client(
        new JackMidiClient(std::move(patchbay), std::move(inputPort), std::move(others)));
    // Sources present at opening form the baseline and are not announced as added. They are read
    // once the patchbay is active, so a port that appears later brings a notice of its own.
    client->knownJackSources = client->jackSources();
    *alive = client.get();
    // The client now holds the only lasting strong reference, so the callback's token expires with
    // it.
    client->alive = std::move(alive);
    return client;
}

JackMidiClient::JackMidiClient(std::unique_ptr<JackPatchbay> bay, std::function<juce::String()> input,
                               std::unique_ptr<MidiClient> otherClient)
    : patchbay(std::move(bay)), inputPort(std::move(input)), others(std::move(otherClient))
{
}

bool JackMidiClient::isJackSource(const MidiEndpoint& endpoint)
{
    return endpoint.identifier.startsWith(identifierPrefix);
}

// Without an input port the sources are still listed, but as neither connected nor wirable.
std::vector<MidiEndpoint> JackMidiClient::jackSources() const
{
    const auto input = inputPort != nullptr ? inputPort() : juce::String();
    const auto owner = input.upToFirstOccurrenceOf(":", false, false);
    const auto wired = input.isNotEmpty() ? patchbay->connections(input) : juce::StringArray();

    std::vector<MidiEndpoint> list;
    for (const auto& client : patchbay->clients())
    {
        // The program's own outputs are left out: with the input "synth:in" the owner is "synth",
        // and that client's ports are skipped.
        if (client.name == owner)
            continue;
        for (const auto& port : client.midiOutputs)
        {
            MidiEndpoint source;
            source.name = port;
            // The full port name serves as identity, "keys:out" becoming "jack:keys:out", so a
            // renamed port counts as one source removed and another added.
            source.identifier = identifierPrefix + port;
            source.connected = wired.contains(port);
            source.wirable = input.isNotEmpty();
            list.push_back(source);
        }
    }
    return list;
}

void JackMidiClient::setDelegate(MidiClientDelegate* newDelegate)
{
    delegate = newDelegate;
    others->setDelegate(newDelegate);
}

std::vector<MidiEndpoint> JackMidiClient::sources() const
{
    auto list = others->sources();
    const auto jack = jackSources();
    list.insert(list.end(), jack.begin(), jack.end());
    return list;
}

std::vector<MidiEndpoint> JackMidiClient::destinations() const
{
    return others->destinations();
}

// For a JACK source the answer comes from the caller's copy of the endpoint, not from the server,
// so it is as old as that copy.
bool JackMidiClient::subscribeToSource(const MidiEndpoint& source)
{
    // A JACK source is heard through the program's input while it is wired there.
    return isJackSource(source) ? source.connected : others->subscribeToSource(source);
}

bool JackMidiClient::setVirtualDestinationEnabled(bool enabled)
{
    return others->setVirtualDestinationEnabled(enabled);
}

bool JackMidiClient::isVirtualDestinationEnabled() const
{
    return others->isVirtualDestinationEnabled();
}

juce::String JackMidiClient::virtualEndpointName() const
{
    return others->virtualEndpointName();
}

bool JackMidiClient::send(const MidiEndpoint& destination, const std::uint8_t* bytes, int size)
{
    return others->send(destination, bytes, size);
}

bool JackMidiClient::connectSource(const MidiEndpoint& source, bool connect)
{
    if (!isJackSource(source))
        return others->connectSource(source, connect);
    const auto input = inputPort != nullptr ? inputPort() : juce::String();
    if (input.isEmpty())
        return false;
    // This relies on the name being the full port name, as jackSources() sets it. The delegate is
    // not told here; the port connection notice leads to the rescan that does so.
    return connect ? patchbay->connect(source.name, input) : patchbay->disconnect(source.name, input);
}

void JackMidiClient::rescan()
{
    others->rescan();
    rescanJackSources();
}

void JackMidiClient::rescanJackSources()
{
    const auto now = jackSources();
    // The known list is replaced before any delegate call, so a rescan started from within one
    // compares with the new state. It is replaced without a delegate too; one set later hears
    // nothing of earlier changes.
    const auto before = std::exchange(knownJackSources, now);
    if (delegate == nullptr)
        return;
    for (const auto& source : before)
        if (findByIdentifier(now, source.identifier) == nullptr)
            delegate->midiSourceRemoved(*this, source);
    for (const auto& source : now)
    {
        const auto* old = findByIdentifier(before, source.identifier);
        // A new source that is already wired is announced once, as added, with its connected flag
        // set; no connection change follows.
        if (old == nullptr)
            delegate->midiSourceAdded(*this, source);
        else if (old->connected != source.connected)
            delegate->midiSourceConnectionChanged(*this, source);
    }
}

} // namespace platform
