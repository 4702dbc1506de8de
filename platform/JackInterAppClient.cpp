/*
 * Runs a JACK client whose process cycle drives an audio callback, while a second thread passes on
 * news that the cycle must not handle itself. JACK's threads set atomic flags or fill the MIDI
 * queue and then post a semaphore; the delivery thread wakes, clears the flags, empties the queue
 * and calls the callback. The order is open, start, stop, with the destructor stopping and closing
 * whatever is left. Two atomics, cyclesAllowed and cyclesUnderWay, let stop make sure the callback
 * is idle before JACK ends its thread.
 */
#include "platform/JackInterAppClient.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace platform
{

namespace
{
// Gives the full length of a message from its status byte, or 0 for one to be skipped. 0x90 gives
// 3; 0xc0 and 0xd5 both leave 0xc0 under the mask and give 2; 0xe0 leaves 0xe0 and gives 3. A
// first byte below 0x80 is data without a status, so it gives 0.
int shortMessageLength(std::uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xf0)
        return (status & 0xe0) == 0xc0 ? 2 : 3;
    switch (status)
    {
    case 0xf1:
    case 0xf3:
        return 2;
    case 0xf2:
        return 3;
    case 0xf0: // system exclusive is not passed on
    case 0xf7:
        return 0;
    default:
        return 1;
    }
}
} // namespace

class JackInterAppClient::DeliveryThread final : public juce::Thread
{
public:
    explicit DeliveryThread(JackInterAppClient& owner) : juce::Thread("inter-app MIDI"), client(owner) {}

    void run() override
    {
        while (!threadShouldExit())
        {
            // Delivery comes before the wait, so whatever was flagged before the thread began is
            // handled in the first round. The semaphore counts posts, so one made during a
            // delivery is not lost: the next wait returns at once.
            client.rounds.fetch_add(1);
            client.deliverPending();
            // A signal can end the wait early; only a real post or another error leaves this loop.
            while (sem_wait(&client.deliveryWake) != 0 && errno == EINTR)
            {
            }
        }
    }

private:
    JackInterAppClient& client;
};

std::unique_ptr<JackInterAppClient> JackInterAppClient::open(const juce::String& name,
                                                             AudioDeviceCallback& callback, bool withInput)
{
    const auto* jack = JackLibrary::get();
    if (jack == nullptr)
        return nullptr;

    jack_status_t status{};
    auto* client = jack->clientOpen(name.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
        return nullptr;

    // From here on the object owns the client, so each early return below closes it through the
    // destructor. JACK keeps the raw pointer given to its callbacks, which stays good when the
    // unique_ptr is moved.
    std::unique_ptr<JackInterAppClient> result(new JackInterAppClient(*jack, client, callback));
    auto& self = *result;

    for (size_t i = 0; i < self.outputPorts.size(); ++i)
        self.outputPorts[i] = jack->portRegister(client, ("out_" + juce::String(i + 1)).toRawUTF8(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (withInput)
        self.inputPort = jack->portRegister(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    self.midiPort = jack->portRegister(client, midiInputName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);

    const bool portsMissing = self.outputPorts[0] == nullptr || self.outputPorts[1] == nullptr ||
                              self.midiPort == nullptr || (withInput && self.inputPort == nullptr);
    // The callbacks must be set before the client is activated, which is why this happens here and
    // not in start.
    if (portsMissing || jack->setProcessCallback(client, processEntry, &self) != 0 ||
        jack->setPortConnectCallback(client, portConnectEntry, &self) != 0)
        return nullptr;

    jack->onShutdown(client, shutdownEntry, &self);
    return result;
}

JackInterAppClient::JackInterAppClient(const JackLibrary& library, jack_client_t* jackClient,
                                       AudioDeviceCallback& callbackToUse)
    : jack(library), client(jackClient), callback(callbackToUse),
      clientName(juce::String::fromUTF8(library.getClientName(jackClient)))
{
    sem_init(&deliveryWake, 0, 0);
}

JackInterAppClient::~JackInterAppClient()
{
    stop();
    // Closing waits for JACK's threads, so nothing posts the semaphore after it.
    jack.clientClose(client);
    sem_destroy(&deliveryWake);
}

bool JackInterAppClient::start()
{
    if (active.load())
        return true;
    // The process thread of an earlier start has been ended by JACK, wherever it was.
    cyclesUnderWay = 0;
    // Set before activating, because JACK may run the first cycle before activate returns, and
    // that cycle would otherwise give silence.
    cyclesAllowed = true;
    if (serverGone.load() || jack.activate(client) != 0)
    {
        cyclesAllowed = false;
        return false;
    }

    active = true;
    // JACK connects ports only for an active client, so this has to follow activate.
    connectToPhysicalPorts();
    deliveryThread = std::make_unique<DeliveryThread>(*this);
    deliveryThread->startThread();
    connectionsChanged = true;
    return true;
}

void JackInterAppClient::stop()
{
    // The delivery thread may be the caller (a restart from a notice), so it is only stopped from outside.
    if (deliveryThread != nullptr && juce::Thread::getCurrentThread() != deliveryThread.get())
    {
        // The exit flag goes up before the post, so the woken thread finds it when it tests its
        // loop condition.
        deliveryThread->signalThreadShouldExit();
        wakeDelivery();
        deliveryThread->stopThread(2000);
        deliveryThread.reset();
    }
    // The exchange lets a single call do the shutdown, so the destructor can call stop again
    // without harm. A client whose server has gone is not deactivated.
    if (active.exchange(false) && !serverGone.load())
    {
        // JACK ends the process thread wherever it stands, so no cycle may be under way then: one cut off
        // in the engine leaves its buffers half made, and its unwinding ends the program.
        waitForCyclesToEnd();
        jack.deactivate(client);
    }
    cyclesAllowed = false;
}

// The flag is cleared before the count is read, the mirror image of process, which counts itself
// before reading the flag. Swapping either pair would let a cycle slip through unseen. The count
// is polled about every 200 microseconds for at most two seconds.
void JackInterAppClient::waitForCyclesToEnd()
{
    cyclesAllowed = false;
    // A cycle lasts a block; one that takes seconds is stuck, and waiting longer would hang the program.
    const auto bound = std::chrono::steady_clock::now() + maxCycleWait;
    while (cyclesUnderWay.load() > 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

double JackInterAppClient::getSampleRate() const
{
    return static_cast<double>(jack.getSampleRate(client));
}

// When the server has gone, this returns false and leaves state as the caller passed it.
bool JackInterAppClient::queryHostTransport(HostTransportState& state) const
{
    if (serverGone.load())
        return false;

    jack_position_t position{};
    const auto transport = jack.transportQuery(client, &position);
    state.playing = transport == JackTransportRolling || transport == JackTransportStarting;
    state.recording = false; // JACK's transport has no record state
    state.currentSampleInTimeLine = static_cast<double>(position.frame);
    return true;
}

void JackInterAppClient::sendRemoteControlEvent(RemoteControlEvent event)
{
    if (serverGone.load())
        return;

    switch (event)
    {
    case RemoteControlEvent::togglePlayPause:
        // Only a stopped transport is started; one that is rolling or still starting is stopped.
        if (jack.transportQuery(client, nullptr) == JackTransportStopped)
            jack.transportStart(client);
        else
            jack.transportStop(client);
        break;
    case RemoteControlEvent::rewind:
        jack.transportLocate(client, 0);
        break;
    case RemoteControlEvent::toggleRecord: // nothing records on the JACK transport
        break;
    }
}

int JackInterAppClient::processEntry(jack_nframes_t numFrames, void* self)
{
    return static_cast<JackInterAppClient*>(self)->process(numFrames);
}

void JackInterAppClient::portConnectEntry(jack_port_id_t, jack_port_id_t, int, void* self)
{
    // JACK's notification thread may not call back into the server: the delivery thread looks.
    auto& client = *static_cast<JackInterAppClient*>(self);
    client.connectionsChanged = true;
    client.wakeDelivery();
}

void JackInterAppClient::shutdownEntry(void* self)
{
    auto& client = *static_cast<JackInterAppClient*>(self);
    // serverGone is set before connectionsChanged, so the delivery thread that picks up the change
    // already knows not to ask the server about ports. Nothing clears it, so start fails from then
    // on.
    client.serverGone = true;
    client.connectionsChanged = true;
    client.wakeDelivery();
}

void JackInterAppClient::wakeDelivery()
{
    sem_post(&deliveryWake);
}

int JackInterAppClient::process(jack_nframes_t numFrames)
{
    // The buffers are fetched anew in each cycle, as JACK may hand out different ones.
    std::array<float*, numOutputs> outputs{};
    for (size_t i = 0; i < outputs.size(); ++i)
        outputs[i] = static_cast<float*>(jack.portGetBuffer(outputPorts[i], numFrames));

    // Counted before the check, so a stop either sees this cycle under way or this cycle sees the stop.
    const CycleCount counted(cyclesUnderWay);
    if (!cyclesAllowed.load())
    {
        // JACK does not clear output buffers, so leaving them alone could play leftover sound.
        for (auto* output : outputs)
            if (output != nullptr)
                std::fill(output, output + numFrames, 0.0f);
        return 0;
    }

    const float* input =
        inputPort != nullptr ? static_cast<const float*>(jack.portGetBuffer(inputPort, numFrames)) : nullptr;
    const float* const inputs[] = { input };

    // Must come before audioDeviceCycle, so that notes offered to the callback can sound in the
    // block it is about to fill.
    bool news = queueMidi(numFrames);

    const int state = static_cast<int>(jack.transportQuery(client, nullptr));
    // The stored state begins at -1, which matches no JACK state, so the first cycle to get here
    // reports a change. The flag is set before the post, so the woken thread finds it.
    if (lastTransportState.exchange(state) != state)
    {
        transportChanged = true;
        news = true;
    }
    // Only a cycle that brought something wakes the delivery thread.
    if (news)
        wakeDelivery();

    callback.audioDeviceCycle(inputs, input != nullptr ? 1 : 0, outputs.data(), numOutputs,
                              static_cast<int>(numFrames));
    return 0;
}

bool JackInterAppClient::queueMidi(jack_nframes_t numFrames)
{
    void* buffer = jack.portGetBuffer(midiPort, numFrames);
    const auto count = jack.midiGetEventCount(buffer);
    bool queuedAny = false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event{};
        if (jack.midiEventGet(&event, buffer, i) != 0 || event.size == 0)
            continue;

        // An event shorter than its status calls for is dropped: a 0x90 with only 2 bytes fails
        // against 3. Of a longer one, just the first length bytes are taken.
        const int length = shortMessageLength(event.buffer[0]);
        if (length == 0 || static_cast<int>(event.size) < length)
            continue;

        // Copied because JACK's event memory is only good during this cycle, while the delivery
        // thread reads the event later. Unused bytes stay 0.
        std::array<std::uint8_t, 3> bytes{};
        std::memcpy(bytes.data(), event.buffer, static_cast<size_t>(length));
        const int offset = static_cast<int>(event.time);
        // Played here, it sounds in this cycle at its frame; the delivery thread still tells the interface.
        const bool played = callback.interAppMidiInCycle(bytes[0], bytes[1], bytes[2], offset);

        // The slot becomes visible to the reader when scope ends with this pass of the loop, after
        // it has been filled. AbstractFifo keeps one slot free, so 1024 slots hold at most 1023
        // waiting events.
        const auto scope = midiFifo.write(1);
        if (scope.blockSize1 == 0)
            continue; // full: the delivery thread is behind, the interface misses this event

        auto& queued = midiEvents[static_cast<size_t>(scope.startIndex1)];
        queued.bytes = bytes;
        queued.sampleOffset = offset;
        queued.playedInCycle = played;
        queuedAny = true;
    }
    return queuedAny;
}

void JackInterAppClient::connectToPhysicalPorts()
{
    auto patch =
        [this](unsigned long direction, std::initializer_list<jack_port_t*> ours, bool oursAreOutputs)
    {
        // Direction is seen from JACK: physical inputs are where our outputs go, and physical
        // outputs feed our input. The list ends with a null and must be released with JACK's own
        // free.
        const char** physical =
            jack.getPorts(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | direction);
        if (physical == nullptr)
            return;
        auto** next = physical;
        for (auto* port : ours)
        {
            if (port == nullptr || *next == nullptr)
                break;
            if (jack.portConnected(port) == 0)
            {
                if (oursAreOutputs)
                    jack.connect(client, jack.portName(port), *next);
                else
                    jack.connect(client, *next, jack.portName(port));
            }
            // Moves on even when our port was already connected, so out_2 still goes to the second
            // physical port if out_1 was skipped.
            ++next;
        }
        jack.free(physical);
    };

    patch(JackPortIsInput, { outputPorts[0], outputPorts[1] }, true);
    patch(JackPortIsOutput, { inputPort }, false);
}

// Looks through all connections of each port, since one may lead to both a sound card and another
// program: out_1 joined to a physical port and to a peer still counts. It asks the server, so it
// belongs on the delivery thread and not in a JACK callback.
bool JackInterAppClient::anyPeerConnected() const
{
    for (auto* port : { outputPorts[0], outputPorts[1], inputPort, midiPort })
    {
        if (port == nullptr || jack.portConnected(port) == 0)
            continue;

        const char** others = jack.portGetConnections(port);
        bool peer = false;
        for (auto** name = others; name != nullptr && *name != nullptr && !peer; ++name)
        {
            auto* other = jack.portByName(client, *name);
            peer = other != nullptr && (jack.portFlags(other) & JackPortIsPhysical) == 0;
        }
        if (others != nullptr)
            jack.free(others);
        if (peer)
            return true;
    }
    return false;
}

void JackInterAppClient::deliverPending()
{
    // The flag is cleared before looking, so a change that comes in meanwhile sets it again for
    // the next round. The callback hears only of a real switch: a second peer joining changes
    // nothing.
    if (connectionsChanged.exchange(false))
    {
        const bool nowConnected = !serverGone.load() && anyPeerConnected();
        if (connected.exchange(nowConnected) != nowConnected)
            callback.interAppConnectionChanged(nowConnected);
    }

    if (transportChanged.exchange(false))
        callback.hostTransportStateChanged();

    // The queue is a ring, so waiting events can come in two runs: four events from slot 1022 are
    // slots 1022 and 1023, then 0 and 1. The slots are freed when scope ends, after the callbacks,
    // so the process thread cannot overwrite an event being read.
    const auto scope = midiFifo.read(midiFifo.getNumReady());
    auto deliver = [this](int start, int size)
    {
        for (int i = start; i < start + size; ++i)
        {
            const auto& event = midiEvents[static_cast<size_t>(i)];
            callback.interAppMidiReceived(event.bytes[0], event.bytes[1], event.bytes[2], event.sampleOffset,
                                          event.playedInCycle);
        }
    };
    deliver(scope.startIndex1, scope.blockSize1);
    deliver(scope.startIndex2, scope.blockSize2);
}

} // namespace platform
