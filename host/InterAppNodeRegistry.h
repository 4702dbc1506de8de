#pragma once

#include "host/RemoteAU.h"
#include "host/RemoteUnit.h"
#include "platform/JackPatchbay.h"
#include "platform/MainThreadQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace orvane
{

/** The installed inter-app programs: the other clients of the JACK server, each taken as the kind its
    ports say (audio out with MIDI in: an instrument; audio out alone: a generator; audio in and out: an
    effect, a music effect when it also takes MIDI). Clients of the machine's own ports, the host itself and
    clients without audio output are not programs to connect.

    The registry opens its JACK client when first asked and again after the server went away, so a server
    started later is found. News of clients coming and going reaches the change callback on the main queue,
    once per burst. Main thread only. */
class InterAppNodeRegistry
{
public:
    /** How making an instance ended. */
    enum class Status
    {
        ok,
        /** The program's ports already feed or take another program. */
        alreadyHosted,
        failed
    };

    static constexpr const char* clientName = "ivs-interapp";
    static constexpr std::uint32_t manufacturerCode = AudioOutput::fourCharCode("jack");

    InterAppNodeRegistry(platform::MainThreadQueue& mainQueue, std::function<void()> callback);
    ~InterAppNodeRegistry();

    /** Whether a JACK server answers (opening the client when it is not open). */
    bool isAvailable();

    /** Every program but the host itself, by client name. */
    std::vector<RemoteAU> components(const juce::String& hostClient);

    /** The kind of program a client is, 0 when it is none. */
    static std::uint32_t componentType(const platform::JackPatchbay::Client& client);
    /** The description a client's program gets: its kind, a subtype made from its name, our manufacturer. */
    static RemoteAU::Description describe(const platform::JackPatchbay::Client& client);
    /** A 32-point icon: the name's first letter on a tile coloured by kind. */
    static juce::Image iconFor(const juce::String& name, std::uint32_t type);

    /** Wires the program to the host's JACK client: an effect's inputs from the host's outputs and its
        outputs to the host's inputs; an instrument's or generator's outputs to the host's inputs and, for
        programs that take MIDI, the host's MIDI outputs to its MIDI inputs. Fails when the program or the
        host is gone or no audio wire can be made (the host without inputs), and undoes what it made. */
    std::unique_ptr<RemoteUnit> createInstance(const RemoteAU& remote, const juce::String& hostClient,
                                               Status& status);

    const platform::JackPatchbay* patchbay() const { return bay.get(); }

private:
    bool ensureOpen();

    platform::MainThreadQueue& queue;
    std::function<void()> onChange;
    std::shared_ptr<platform::JackPatchbay> bay;
    /** One notice waits on the main queue; JACK's thread posts no other until it ran. */
    std::shared_ptr<std::atomic<bool>> noticePending = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<InterAppNodeRegistry*> alive = std::make_shared<InterAppNodeRegistry*>(this);
};

} // namespace orvane
