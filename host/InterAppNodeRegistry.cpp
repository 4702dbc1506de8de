/*
 * Lists the clients of a JACK server as inter-app programs and wires a chosen one to the host's
 * own client. The listing, the availability check and the wiring first go through ensureOpen,
 * which opens the shared patchbay connection on demand and replaces it once its server has
 * stopped. A client's ports decide its type, and its name is hashed into its description, by which
 * createInstance looks the program up again. Change notices from the patchbay are merged and
 * passed to onChange through the queue.
 */
#include "host/InterAppNodeRegistry.h"

#include "platform/ui/Fonts.h"

#include <algorithm>

namespace orvane
{

namespace
{
using JackClient = platform::JackPatchbay::Client;

/** Wires each source to a destination in order; a side with fewer ports repeats its last one, so a mono
    port feeds (or takes) both ports of a pair. */
void pairUp(const juce::StringArray& sources, const juce::StringArray& destinations,
            std::vector<RemoteUnit::Wire>& wires)
{
    // With an empty side the index size() - 1 below would be -1, so no wires are made.
    if (sources.isEmpty() || destinations.isEmpty())
        return;
    // The longer side sets the number of wires: one source and two destinations give two wires,
    // both from source 0.
    const int count = std::max(sources.size(), destinations.size());
    for (int i = 0; i < count; ++i)
        wires.emplace_back(sources[std::min(i, sources.size() - 1)],
                           destinations[std::min(i, destinations.size() - 1)]);
}

juce::String ownerOf(const juce::String& port)
{
    return port.upToFirstOccurrenceOf(":", false, false);
}
} // namespace

InterAppNodeRegistry::InterAppNodeRegistry(platform::MainThreadQueue& mainQueue,
                                           std::function<void()> callback)
    : queue(mainQueue), onChange(std::move(callback))
{
}

InterAppNodeRegistry::~InterAppNodeRegistry()
{
    // Dropping the token first makes notices still waiting in the queue fail their lock, so they
    // never reach a destroyed registry.
    alive.reset();
    bay.reset();
}

bool InterAppNodeRegistry::ensureOpen()
{
    // A connection whose server has stopped is dropped here, so that the open below can reach a
    // restarted one.
    if (bay != nullptr && !bay->isServerRunning())
        bay.reset();
    if (bay != nullptr)
        return true;

    // The callback holds these copies instead of this, because a queued notice can outlive the
    // registry.
    std::weak_ptr<InterAppNodeRegistry*> token = alive;
    auto pending = noticePending;
    auto* target = &queue;
    bay = platform::JackPatchbay::open(clientName,
                                       [token, pending, target]
                                       {
                                           // A notice is already queued and will cover this change
                                           // too, so a burst of changes posts one task.
                                           if (pending->exchange(true))
                                               return;
                                           target->post(
                                               [token, pending]
                                               {
                                                   // Cleared before onChange runs: a change arriving
                                                   // during the callback then posts a new notice
                                                   // instead of being lost. It is cleared even if the
                                                   // registry has gone.
                                                   pending->store(false);
                                                   if (auto self = token.lock())
                                                       if ((*self)->onChange)
                                                           (*self)->onChange();
                                               });
                                       });
    return bay != nullptr;
}

bool InterAppNodeRegistry::isAvailable()
{
    return ensureOpen();
}

std::uint32_t InterAppNodeRegistry::componentType(const JackClient& client)
{
    // Zero marks a client that components must not list: hardware, or a program with no sound to
    // give back.
    if (client.physical || client.audioOutputs.isEmpty())
        return 0;
    const bool takesAudio = !client.audioInputs.isEmpty();
    const bool takesMidi = !client.midiInputs.isEmpty();
    // Audio inputs decide first, then MIDI: audio and MIDI in make a music effect, MIDI alone an
    // instrument, neither a generator.
    if (takesAudio)
        return takesMidi ? RemoteAU::musicEffectType : RemoteAU::effectType;
    return takesMidi ? RemoteAU::instrumentType : RemoteAU::generatorType;
}

RemoteAU::Description InterAppNodeRegistry::describe(const JackClient& client)
{
    RemoteAU::Description description;
    description.type = componentType(client);
    // FNV-1a of the name: the same program keeps its description from one start to the next.
    std::uint32_t hash = 2166136261u;
    // The cast keeps UTF-8 bytes above 127 from being sign-extended, which would alter the hash
    // where char is signed.
    for (const char* c = client.name.toRawUTF8(); *c != 0; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    description.subtype = hash;
    description.manufacturer = manufacturerCode;
    return description;
}

juce::Image InterAppNodeRegistry::iconFor(const juce::String& name, std::uint32_t type)
{
    // The bitmap has twice the icon's size in pixels, and the transform lets the drawing below
    // keep to icon units.
    constexpr int scale = 2;
    juce::Image image(juce::Image::ARGB, RemoteAU::iconSize * scale, RemoteAU::iconSize * scale, true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(static_cast<float>(scale)));
    const auto tile =
        juce::Rectangle<float>(0.0f, 0.0f, RemoteAU::iconSize, RemoteAU::iconSize).reduced(1.0f);

    const juce::Colour colour = type == RemoteAU::instrumentType    ? juce::Colour(0xff2f7fb8)
                                : type == RemoteAU::generatorType   ? juce::Colour(0xff3c9a5b)
                                : type == RemoteAU::musicEffectType ? juce::Colour(0xff9a5bb8)
                                                                    : juce::Colour(0xffc07a2c);
    g.setGradientFill(juce::ColourGradient(colour.brighter(0.3f), tile.getX(), tile.getY(),
                                           colour.darker(0.4f), tile.getX(), tile.getBottom(), false));
    g.fillRoundedRectangle(tile, 7.0f);
    g.setColour(juce::Colours::white.withAlpha(0.25f));
    g.drawRoundedRectangle(tile.reduced(0.5f), 7.0f, 1.0f);

    g.setColour(juce::Colours::white);
    g.setFont(platform::ui::Fonts::boldSystem(18.0f));
    g.drawText(name.substring(0, 1).toUpperCase(), tile, juce::Justification::centred);
    return image;
}

std::vector<RemoteAU> InterAppNodeRegistry::components(const juce::String& hostClient)
{
    std::vector<RemoteAU> found;
    if (!ensureOpen())
        return found;
    // The host's own client is skipped, so it cannot be picked and wired to itself.
    for (const auto& client : bay->clients())
        if (const auto type = componentType(client); type != 0 && client.name != hostClient)
            found.emplace_back(describe(client), client.name, 0.0, iconFor(client.name, type), client.name);
    return found;
}

std::unique_ptr<RemoteUnit>
InterAppNodeRegistry::createInstance(const RemoteAU& remote, const juce::String& hostClient, Status& status)
{
    // Preset so that each early return below reports failure unless it sets a more exact status.
    status = Status::failed;
    JackClient program;
    JackClient host;
    if (!ensureOpen() || !bay->findClient(remote._comp, program) || !bay->findClient(hostClient, host))
        return nullptr;

    // Another program already takes this one's sound or feeds it: it has a host.
    for (const auto* ports : { &program.audioOutputs, &program.audioInputs, &program.midiInputs })
        for (const auto& port : *ports)
            for (const auto& other : bay->connections(port))
            {
                // Links to this host or to hardware do not count as being hosted: a program
                // playing straight to the sound card can still be connected, and that link is left
                // in place.
                const auto owner = ownerOf(other);
                JackClient peer;
                if (owner != hostClient && bay->findClient(owner, peer) && !peer.physical)
                {
                    status = Status::alreadyHosted;
                    return nullptr;
                }
            }

    std::vector<RemoteUnit::Wire> audio;
    const auto type = componentType(program);
    // Effects are fed from the host's audio outputs; the other types have no audio inputs to feed.
    if (type == RemoteAU::effectType || type == RemoteAU::musicEffectType)
        pairUp(host.audioOutputs, program.audioInputs, audio);
    pairUp(program.audioOutputs, host.audioInputs, audio);
    // The host's inputs are tested separately because for an effect the sending wires alone
    // already make the list non-empty, although no sound could come back.
    if (host.audioInputs.isEmpty() || audio.empty())
        return nullptr;

    // MIDI wires join only after the check above, so a missing MIDI port on either side does not
    // prevent a connection.
    std::vector<RemoteUnit::Wire> wires = audio;
    pairUp(host.midiOutputs, program.midiInputs, wires);

    std::vector<RemoteUnit::Wire> made;
    // All or nothing: if the third wire fails, the first two are disconnected again and the caller
    // gets nullptr.
    for (const auto& wire : wires)
    {
        if (!bay->connect(wire.first, wire.second))
        {
            // A port already gone took its wire with it.
            for (const auto& undo : made)
                (void)bay->disconnect(undo.first, undo.second);
            return nullptr;
        }
        made.push_back(wire);
    }

    status = Status::ok;
    // The unit receives exactly the wires made here.
    return std::make_unique<RemoteUnit>(bay, remote._comp, std::move(made));
}

} // namespace orvane
