/*
 * Receives MIDI from the client's sources, passes it to monitors, learned bindings and plain
 * targets, and sends messages out to the client's destinations. midiSourceReceived parses packets;
 * dispatchMidiMessage then adjusts each message, collects its receivers under the registry's lock
 * and posts one main-thread job per receiver. Each job checks that its receiver is still
 * registered before calling it, so a removal also covers messages already queued. One
 * non-recursive mutex guards the registry, so methods copy what they need and call delegates only
 * after releasing it. Learn mode silences the bindings but not monitors or plain targets.
 */
#include "host/MidiManager.h"

#include "host/MidiPacketParser.h"

#include "engine/MachineAudioProcessor.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/MidiDeviceClient.h"

#include <algorithm>

namespace orvane
{

namespace
{
// Outside the note range 0 to 127, because 0 is itself a valid note to translate to.
constexpr int noTranslation = -1;
constexpr int fullVelocity = 127;
constexpr std::array<int, 11> brenLightLevels = { 6, 6, 5, 5, 4, 4, 3, 2, 2, 1, 0 };

/** Usage analytics are not collected in this build. */
void logAnalyticsEvent(const juce::String& /*name*/, const juce::StringPairArray& /*parameters*/)
{
}

// Short messages exist, such as a program change with one data byte, so reading a fixed index
// needs this check. The caller picks a fallback it can tell from real data.
int byteOr(const MidiMessage& m, int index, int missing)
{
    return index < m.getRawDataSize() ? m.getRawData()[index] : missing;
}

// Masks off the channel, so 0x93 (note-on, channel 4) counts as 0x90. Polyphonic pressure, 0xA0,
// does not count although it also carries a note number.
bool isPlainNoteOnOrOff(int status)
{
    const int kind = status & 0xF0;
    return kind == 0x80 || kind == 0x90;
}
} // namespace

MidiManager::MidiManager(std::unique_ptr<platform::MidiClient> midiClient, platform::MainThreadQueue& queue,
                         juce::String name)
    : client(std::move(midiClient)), mainThread(queue), bundleName(std::move(name)),
      registry(std::make_shared<Registry>())
{
    jassert(client != nullptr);
    client->setDelegate(this);
    client->setVirtualDestinationEnabled(true);

    // Covers the sources already present; those that turn up later are subscribed in
    // midiSourceAdded.
    for (const auto& source : client->sources())
        client->subscribeToSource(source);

    registry->noteMap.fill(noTranslation);
    registry->noteMapBack.fill(noTranslation);
    registry->learnTargets.reserve(learnTargetCapacity);
    registry->virtualDisplayName = bundleName + virtualInputSuffix;
}

MidiManager::~MidiManager()
{
    // The timer stops first, since its callback uses the client. Taking the delegate away then
    // keeps the client from calling a hub that is being destroyed.
    stopTimer();
    client->setDelegate(nullptr);
}

// Holds the maker in a function-local static, so it is ready whenever it is first asked for,
// whatever the order in which other statics are set up.
std::function<std::unique_ptr<platform::MidiClient>()>& MidiManager::sharedClientMaker()
{
    static std::function<std::unique_ptr<platform::MidiClient>()> maker;
    return maker;
}

// Has to be called before the first sharedInstance, which uses the maker once; a maker set later
// does not change the shared hub.
void MidiManager::setSharedClientMaker(std::function<std::unique_ptr<platform::MidiClient>()> maker)
{
    sharedClientMaker() = std::move(maker);
}

MidiManager& MidiManager::sharedInstance()
{
    // Function-local statics are made once, under the compiler's lock.
    static MidiManager& shared = []() -> MidiManager&
    {
        // No maker, or a maker that returns null, falls back to the real device client.
        auto midiClient = sharedClientMaker() ? sharedClientMaker()() : nullptr;
        if (midiClient == nullptr)
            midiClient = std::make_unique<platform::MidiDeviceClient>(platform::programName());
        static MidiManager hub(std::move(midiClient), platform::MainThreadQueue::messageManager(),
                               platform::programName());
        hub.watchForChanges(deviceWatchIntervalMs);
        return hub;
    }();
    return shared;
}

// Starts polling only for a client that asks for it. An interval of zero or less stops a running
// timer, as does a client that needs no watching.
void MidiManager::watchForChanges(int intervalMilliseconds)
{
    if (intervalMilliseconds > 0 && client->needsWatching())
        startTimer(intervalMilliseconds);
    else
        stopTimer();
}

void MidiManager::timerCallback()
{
    client->rescanUnannounced();
}

std::vector<platform::MidiEndpoint> MidiManager::sources() const
{
    return client->sources();
}

// Lists the virtual input first, under its display name, then the client's sources whether
// connected or not. connectedSourceNames keeps the same order but leaves out the unconnected ones.
juce::StringArray MidiManager::sourceNames() const
{
    juce::StringArray names;
    if (client->isVirtualDestinationEnabled())
        names.add(virtualMidiInputDestinationName());
    for (const auto& source : client->sources())
        names.add(source.name);
    return names;
}

juce::StringArray MidiManager::connectedSourceNames() const
{
    juce::StringArray names;
    if (client->isVirtualDestinationEnabled())
        names.add(virtualMidiInputDestinationName());
    for (const auto& source : client->sources())
        if (source.connected)
            names.add(source.name);
    return names;
}

// Acts on the first source with this name; a second one with the same name is not reached. Returns
// false when the name is unknown, the source cannot be wired or the client reports failure.
bool MidiManager::connectSource(const juce::String& sourceName, bool connect)
{
    for (const auto& source : client->sources())
        if (source.name == sourceName)
            return source.wirable && client->connectSource(source, connect);
    return false;
}

//==============================================================================
void MidiManager::addPlainTarget(void* target, MidiAction action, int type, int num, int value, int channel)
{
    // Filled in completely before the lock is taken, so a dispatch on another thread cannot see a
    // half-made registration. Nothing checks for duplicates: registering twice makes the action
    // fire twice per match.
    auto registration = std::make_shared<MidiTarget>();
    registration->target = target;
    registration->selector = action;
    registration->controlType = type;
    registration->controlNum = num;
    registration->value = value;
    registration->channel = channel;
    const std::lock_guard<std::mutex> lock(registry->lock);
    registry->targets.push_back(std::move(registration));
}

void MidiManager::addTarget(void* target, MidiAction action, int controlNum)
{
    addPlainTarget(target, action, MidiTarget::controllerType, controlNum, MidiTarget::any, MidiTarget::any);
}

void MidiManager::addTarget(void* target, MidiAction action, int controlNum, int channel)
{
    addPlainTarget(target, action, MidiTarget::controllerType, controlNum, MidiTarget::any, channel);
}

// The value comes before the channel here. With four arguments, (target, action, 7, 2) means
// controller 7 on channel argument 2; with five, (target, action, 7, 127, 2) also asks for value
// 127.
void MidiManager::addTarget(void* target, MidiAction action, int controlNum, int value, int channel)
{
    addPlainTarget(target, action, MidiTarget::controllerType, controlNum, value, channel);
}

void MidiManager::addTargetForNoteOn(void* target, MidiAction action, int noteNum, int channel)
{
    addPlainTarget(target, action, MidiTarget::noteOnType, noteNum, MidiTarget::any, channel);
}

void MidiManager::addTargetForNoteOff(void* target, MidiAction action, int noteNum, int channel)
{
    addPlainTarget(target, action, MidiTarget::noteOffType, noteNum, MidiTarget::any, channel);
}

void MidiManager::addTargetForPitchWheel(void* target, MidiAction action, int num, int channel)
{
    addPlainTarget(target, action, MidiTarget::pitchWheelType, num, MidiTarget::any, channel);
}

// Removes one registration, the oldest with this target and action. A pair that was added twice,
// say for two controllers, needs two calls or removeAllTargetsFor.
void MidiManager::removeTarget(void* target, MidiAction action)
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    auto& targets = registry->targets;
    const auto found =
        std::find_if(targets.begin(), targets.end(),
                     [&](const auto& t) { return t->target == target && t->selector == action; });
    if (found != targets.end())
        targets.erase(found);
}

void MidiManager::removeAllTargetsFor(void* target)
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    auto& targets = registry->targets;
    targets.erase(
        std::remove_if(targets.begin(), targets.end(), [&](const auto& t) { return t->target == target; }),
        targets.end());
}

// Also drops the monitors and the direct feed to the engine, but leaves the learned bindings,
// which have their own removal methods.
void MidiManager::removeAllTargets()
{
    destinationProcessor = nullptr;
    const std::lock_guard<std::mutex> lock(registry->lock);
    registry->targets.clear();
    registry->monitors.clear();
}

int MidiManager::targetCount() const
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    return static_cast<int>(registry->targets.size());
}

void MidiManager::addMonitorDelegate(MidiManagerMonitorDelegate* delegate)
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    // Null and repeated delegates are ignored, so a monitor gets each message once and a single
    // removal is enough.
    if (delegate != nullptr &&
        std::find(registry->monitors.begin(), registry->monitors.end(), delegate) == registry->monitors.end())
        registry->monitors.push_back(delegate);
}

void MidiManager::removeMonitorDelegate(MidiManagerMonitorDelegate* delegate)
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    auto& monitors = registry->monitors;
    monitors.erase(std::remove(monitors.begin(), monitors.end(), delegate), monitors.end());
}

std::vector<MidiManagerMonitorDelegate*> MidiManager::monitorDelegates() const
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    return registry->monitors;
}

// Stores both directions: mapping 60 to 36 turns an incoming 60 into 36, and
// dispatchMidiMessageToDevice turns an outgoing 36 back into 60. If two notes map to the same one,
// the later call decides the way back. Numbers outside 0 to 127 change nothing.
void MidiManager::mapNoteNumber(int a, int b)
{
    if (a < 0 || a > 127 || b < 0 || b > 127)
        return;
    const std::lock_guard<std::mutex> lock(registry->lock);
    registry->noteMap[static_cast<size_t>(a)] = b;
    registry->noteMapBack[static_cast<size_t>(b)] = a;
}

std::array<int, 128> MidiManager::noteTranslations() const
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    return registry->noteMap;
}

//==============================================================================
void MidiManager::midiSourceReceived(const platform::MidiEndpoint& source,
                                     const platform::MidiPacketList& packets)
{
    // The client may have no name for its virtual endpoint; the bundle name then stands in for the
    // comparison below.
    auto endpointName = client->virtualEndpointName();
    if (endpointName.isEmpty())
        endpointName = bundleName;

    std::uint8_t status;
    {
        const std::lock_guard<std::mutex> lock(registry->lock);
        // The virtual input goes by two names: the ignore list holds the display name, while its
        // packets arrive under the endpoint name. The second test links the two, so ignoring the
        // displayed name works.
        const auto& ignored = registry->ignoreSources;
        if (ignored.contains(source.name) ||
            (ignored.contains(registry->virtualDisplayName) && source.name == endpointName))
            return;
        // MIDI lets a sender omit a status byte that repeats the last one (running status). The
        // last status is therefore kept per source and carried from packet to packet: after 90 3C
        // 64, a following 3E 64 is a note-on for note 62.
        const auto found = registry->lastStatusBytes.find(source.name);
        status = found != registry->lastStatusBytes.end() ? found->second : MidiPacketParser::noStatus;
    }

    for (const auto& packet : packets)
        status = MidiPacketParser::parse(
            packet.bytes.data(), static_cast<int>(packet.bytes.size()), status, packet.timeStamp,
            [&](const MidiMessage& message) { dispatchMidiMessage(message, source.name); });

    // Locked again only now, because dispatchMidiMessage takes the same mutex during parsing, and
    // holding it across the loop would deadlock.
    const std::lock_guard<std::mutex> lock(registry->lock);
    registry->lastStatusBytes[source.name] = status;
}

std::uint8_t MidiManager::lastStatusByte(const juce::String& sourceName) const
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    const auto found = registry->lastStatusBytes.find(sourceName);
    return found != registry->lastStatusBytes.end() ? found->second : MidiPacketParser::noStatus;
}

// Works in a fixed order: full level, then note translation, then the choice of receivers. Later
// steps see what earlier ones changed, so bindings and plain targets are matched against the
// adjusted message.
void MidiManager::dispatchMidiMessage(const MidiMessage& incoming, const juce::String& sourceName)
{
    MidiMessage message(incoming);
    const int status = byteOr(message, 0, 0);
    const int kind = status & 0xF0;

    // Full level: notes and polyphonic pressure at full value, zero kept.
    if (fullLevelOn.load() && status < 0xF0 && (kind == 0x80 || kind == 0x90 || kind == 0xA0) &&
        message.getRawDataSize() >= 3 && message.getRawData()[2] != 0)
    {
        // The rebuilt message starts without this mark, so it is read first and put back;
        // otherwise a note already played in the audio cycle could be posted to the engine again
        // below. As an example, 90 3C 40 becomes 90 3C 7F, while 90 3C 00 stays, since a note-on
        // with velocity 0 is a note-off.
        const bool played = message.wasPlayedInCycle();
        message = MidiMessage(
            juce::MidiMessage(status, message.getRawData()[1], fullVelocity, message.getTimeStamp()));
        message.setPlayedInCycle(played);
    }

    // Direct feed of translated notes, on every channel but the first; the translation stays in the message.
    if (auto* processor = destinationProcessor.load();
        processor != nullptr && message.getRawDataSize() >= 3 && isPlainNoteOnOrOff(status) &&
        message.getChannel() != 1)
    {
        int translated;
        {
            // Held only for the table lookup and released before the engine is called. The mask
            // keeps the index within the 128 entries.
            const std::lock_guard<std::mutex> lock(registry->lock);
            translated = registry->noteMap[static_cast<size_t>(message.getRawData()[1] & 0x7F)];
        }
        if (translated != noTranslation)
        {
            // The device's stamp counts from another origin; the engine places messages by the one clock.
            // Played in the audio cycle already, it only carries the translation on.
            if (!message.wasPlayedInCycle())
            {
                MidiMessage direct(message, platform::absoluteTime());
                direct.setNoteNumber(translated);
                processor->postMessageToEngine(direct);
            }
            message.setNoteNumber(translated);
        }
    }

    std::vector<MidiManagerMonitorDelegate*> monitors;
    std::vector<std::shared_ptr<MidiLearnTarget>> bindings;
    std::vector<std::shared_ptr<MidiTarget>> fired;
    {
        const std::lock_guard<std::mutex> lock(registry->lock);
        monitors = registry->monitors;
        // While learning, a moved knob must not also drive whatever it is already bound to.
        // Monitors and plain targets are still collected.
        if (!learnOn.load())
            for (const auto& binding : registry->learnTargets)
                if (binding->respondsToMidi(message, sourceName))
                    bindings.push_back(binding);

        // Read after translation: if 60 maps to 36 and the direct feed applies, plain targets are
        // compared with 36. A missing byte gives -1, which no data byte can equal.
        const int data1 = byteOr(message, 1, -1);
        const int data2 = byteOr(message, 2, -1);
        for (const auto& target : registry->targets)
            if (target->matches(status, data1, data2))
                fired.push_back(target);
    }

    // Jobs can run after the hub is gone. A weak reference lets them notice that, where a strong
    // one would keep the registry alive and hide it.
    const std::weak_ptr<Registry> weakRegistry = registry;
    for (auto* monitor : monitors)
        mainThread.post(
            [weakRegistry, monitor, message, sourceName]
            {
                auto reg = weakRegistry.lock();
                if (reg == nullptr)
                    return;
                {
                    const std::lock_guard<std::mutex> lock(reg->lock);
                    // The monitor is a bare pointer, so it is called only if it is still in the
                    // list when the job runs. The lock is released before the call, leaving the
                    // monitor free to add or remove delegates from inside it.
                    if (std::find(reg->monitors.begin(), reg->monitors.end(), monitor) == reg->monitors.end())
                        return;
                }
                monitor->didReceiveMidi(message, sourceName);
            });

    for (auto& binding : bindings)
        mainThread.post(
            [weakRegistry, binding, message, sourceName]
            {
                // The job's shared pointer keeps the binding itself alive, so what needs checking
                // is whether it was removed in the meantime; removeMidiLearnTargets clears that
                // flag.
                if (weakRegistry.expired() || !binding->isRegistered() || binding->delegate == nullptr)
                    return;
                binding->delegate->midiLearnTargetDidReceiveMidi(*binding, message, sourceName);
            });

    for (auto& target : fired)
        mainThread.post(
            [weakRegistry, target]
            {
                auto reg = weakRegistry.lock();
                if (reg == nullptr || target->selector == nullptr)
                    return;
                {
                    const std::lock_guard<std::mutex> lock(reg->lock);
                    // Compares the registration object, not its target and action. Removing a
                    // target and adding an equal one before the job runs therefore does not let
                    // the old message through.
                    if (std::find(reg->targets.begin(), reg->targets.end(), target) == reg->targets.end())
                        return;
                }
                target->selector(target->target, *target);
            });
}

//==============================================================================
void MidiManager::dispatchMidiMessageToDevice(const MidiMessage& incoming)
{
    MidiMessage message(incoming);
    if (message.getRawDataSize() >= 3 && isPlainNoteOnOrOff(byteOr(message, 0, 0)))
    {
        int translated;
        {
            const std::lock_guard<std::mutex> lock(registry->lock);
            translated = registry->noteMapBack[static_cast<size_t>(message.getRawData()[1] & 0x7F)];
        }
        if (translated != noTranslation)
            message.setNoteNumber(translated);
    }
    for (const auto& destination : client->destinations())
        client->send(destination, message.getRawData(), message.getRawDataSize());
}

// Sends the message as it is, without translating notes back, to the first destination with this
// name. An unknown name sends nothing.
void MidiManager::dispatchMidiMessageToDestination(const MidiMessage& message,
                                                   const juce::String& destinationName)
{
    for (const auto& destination : client->destinations())
        if (destination.name == destinationName)
        {
            client->send(destination, message.getRawData(), message.getRawDataSize());
            return;
        }
}

//==============================================================================
void MidiManager::notifyLearn(const char* name)
{
    // Loops over a copy, so an observer may add or remove observers during its callback without
    // upsetting the iteration.
    const auto observers = learnObservers;
    for (auto* observer : observers)
        observer->midiLearnNotification(name, *this);
}

// Observers are told before the flag changes, so bindings still respond while they prepare.
// endMidiLearn uses the same order, which keeps bindings quiet until its observers have finished.
void MidiManager::beginMidiLearn()
{
    notifyLearn(kMidiLearnBeginNotification);
    learnOn = true;
}

void MidiManager::endMidiLearn()
{
    notifyLearn(kMidiLearnEndNotification);
    learnOn = false;
}

void MidiManager::addLearnObserver(MidiLearnObserver* observer)
{
    learnObservers.addIfNotAlreadyThere(observer);
}

void MidiManager::removeLearnObserver(MidiLearnObserver* observer)
{
    learnObservers.removeAllInstancesOf(observer);
}

std::shared_ptr<MidiLearnTarget>
MidiManager::addMidiLearnTarget(MidiLearnTargetDelegate* target, MidiAction action, int controlType,
                                int controlNum, int channel, const void* control, const juce::String& source,
                                bool controlTakesEveryNote)
{
    // The binding is complete before it enters the list, as dispatch may read it from another
    // thread. Repeated calls add further bindings; none is replaced.
    auto binding = std::make_shared<MidiLearnTarget>();
    binding->delegate = target;
    binding->target = target;
    binding->selector = action;
    binding->controlType = controlType;
    binding->controlNum = controlNum;
    binding->channel = channel;
    binding->control = control;
    binding->sourceName = source;
    binding->controlTakesEveryNote = controlTakesEveryNote;
    const std::lock_guard<std::mutex> lock(registry->lock);
    registry->learnTargets.push_back(binding);
    return binding;
}

void MidiManager::removeMidiLearnTargets(const std::vector<std::shared_ptr<MidiLearnTarget>>& bindings)
{
    // Removed bindings are gathered under the lock and their delegates told afterwards, so a
    // delegate can call the hub without deadlock. Bindings not in the list, including repeats in
    // the argument, are skipped and cause no second notice.
    std::vector<std::shared_ptr<MidiLearnTarget>> removed;
    {
        const std::lock_guard<std::mutex> lock(registry->lock);
        auto& list = registry->learnTargets;
        for (const auto& binding : bindings)
        {
            const auto found = std::find(list.begin(), list.end(), binding);
            if (found == list.end())
                continue;
            (*found)->registered = false;
            removed.push_back(*found);
            list.erase(found);
        }
    }
    for (auto& binding : removed)
        if (binding->delegate != nullptr)
            binding->delegate->didRemoveMidiLearnTarget(*binding);
}

void MidiManager::removeMidiLearnTargetsForMachine(const MidiLearnTargetDelegate* machine)
{
    // The query returns a copy and has released the lock by the time removal takes it again; a
    // nested lock on this mutex would hang.
    removeMidiLearnTargets(midiLearnTargetsForMachine(machine));
}

void MidiManager::removeMidiLearnTargetsForControl(const void* control)
{
    removeMidiLearnTargets(midiLearnTargetsForControl(control));
}

bool MidiManager::isControlMidiLearned(const void* control) const
{
    return !midiLearnTargetsForControl(control).empty();
}

std::vector<std::shared_ptr<MidiLearnTarget>> MidiManager::midiLearnTargets() const
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    return registry->learnTargets;
}

std::vector<std::shared_ptr<MidiLearnTarget>>
MidiManager::midiLearnTargetsForMachine(const MidiLearnTargetDelegate* machine) const
{
    std::vector<std::shared_ptr<MidiLearnTarget>> found;
    const std::lock_guard<std::mutex> lock(registry->lock);
    for (const auto& binding : registry->learnTargets)
        if (binding->delegate == machine)
            found.push_back(binding);
    return found;
}

std::vector<std::shared_ptr<MidiLearnTarget>>
MidiManager::midiLearnTargetsForControl(const void* control) const
{
    std::vector<std::shared_ptr<MidiLearnTarget>> found;
    const std::lock_guard<std::mutex> lock(registry->lock);
    for (const auto& binding : registry->learnTargets)
        if (binding->control == control)
            found.push_back(binding);
    return found;
}

// Uses the same test as dispatch but ignores learn mode, so it also finds bindings that are silent
// while learning.
std::vector<std::shared_ptr<MidiLearnTarget>>
MidiManager::midiLearnTargetsForMidiMessage(const MidiMessage& message, const juce::String& source) const
{
    std::vector<std::shared_ptr<MidiLearnTarget>> found;
    const std::lock_guard<std::mutex> lock(registry->lock);
    for (const auto& binding : registry->learnTargets)
        if (binding->respondsToMidi(message, source))
            found.push_back(binding);
    return found;
}

// Saves the panel's bindings in the order they were added, along with the hub-wide ignore list.
// Controls are pointers and cannot be stored, so localControlNumOf turns each into a number that
// applyMidiMap later hands to controlFor. Without that function the number is 0.
MidiMap MidiManager::makeMidiMap(const MidiLearnTargetDelegate* panel,
                                 const std::function<int(const MidiLearnTarget&)>& localControlNumOf) const
{
    MidiMap map;
    map.ignoreSources = ignoreSources();
    for (const auto& binding : midiLearnTargetsForMachine(panel))
    {
        MidiMapEntry entry;
        entry.source = binding->sourceName;
        entry.controlType = binding->controlType;
        entry.externalControlNum = binding->controlNum;
        entry.localControlNum = localControlNumOf != nullptr ? localControlNumOf(*binding) : 0;
        entry.channel = binding->channel;
        map.midiLearn.push_back(entry);
    }
    return map;
}

void MidiManager::applyMidiMap(const MidiMap& map, MidiLearnTargetDelegate* panel,
                               const std::function<LearnControl(int, int)>& controlFor)
{
    // Replaces the hub's whole ignore list, whereas the bindings below are added to those already
    // there. Applying one map twice therefore doubles its bindings.
    setIgnoreSources(map.ignoreSources);
    for (const auto& entry : map.midiLearn)
    {
        const auto control =
            controlFor != nullptr ? controlFor(entry.localControlNum, entry.controlType) : LearnControl{};
        // An entry whose control the panel does not have is skipped, and the remaining entries
        // still apply.
        if (control.control == nullptr)
            continue;
        // No action is needed, because dispatch reaches a binding through its delegate. Whether
        // the control takes every note is not in the map, so it comes from controlFor.
        addMidiLearnTarget(panel, nullptr, entry.controlType, entry.externalControlNum, entry.channel,
                           control.control, entry.source, control.takesEveryNote);
    }
}

//==============================================================================
int MidiManager::velocityToBrenLight(int velocity)
{
    // Ten velocities share a step, and higher velocities give lower levels: 5 gives index 0 and
    // level 6, 64 gives index 6 and level 3. 127 would give index 12, which is clamped to 10,
    // level 0.
    const int index = std::clamp(velocity / 10, 0, static_cast<int>(brenLightLevels.size()) - 1);
    return brenLightLevels[static_cast<size_t>(index)];
}

juce::StringArray MidiManager::ignoreSources() const
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    return registry->ignoreSources;
}

void MidiManager::setIgnoreSources(const juce::StringArray& names)
{
    // Duplicates are dropped before locking, so the incoming order is kept and the lock covers
    // only the swap.
    juce::StringArray unique;
    for (const auto& name : names)
        unique.addIfNotAlreadyThere(name);
    const std::lock_guard<std::mutex> lock(registry->lock);
    registry->ignoreSources = unique;
}

juce::String MidiManager::virtualMidiInputDestinationName() const
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    return registry->virtualDisplayName;
}

void MidiManager::setVirtualMidiInputDestinationName(const juce::String& name)
{
    const std::lock_guard<std::mutex> lock(registry->lock);
    // Changes the name that lists show and that the ignore check in midiSourceReceived looks for.
    // An ignore entry under the old name is not renamed with it.
    registry->virtualDisplayName = name;
}

//==============================================================================
void MidiManager::midiSourceAdded(platform::MidiClient& midiClient, const platform::MidiEndpoint& source)
{
    juce::StringPairArray parameters;
    parameters.set("name", source.name);
    logAnalyticsEvent("Midi Connected", parameters);
    midiClient.subscribeToSource(source);
    // Unlike messages, source changes reach the monitors directly, on the calling thread. The loop
    // runs over a copy with the lock released, so a monitor may remove itself here.
    for (auto* monitor : monitorDelegates())
        monitor->midiSourceAdded(midiClient, source);
    const std::lock_guard<std::mutex> lock(registry->lock);
    // A source that returns under a known name starts with no running status, so its first bytes
    // are not read against one left from before.
    registry->lastStatusBytes[source.name] = MidiPacketParser::noStatus;
}

void MidiManager::midiSourceRemoved(platform::MidiClient& midiClient, const platform::MidiEndpoint& source)
{
    for (auto* monitor : monitorDelegates())
        monitor->midiSourceRemoved(midiClient, source);
    const std::lock_guard<std::mutex> lock(registry->lock);
    registry->lastStatusBytes.erase(source.name);
}

void MidiManager::midiSourceConnectionChanged(platform::MidiClient& midiClient,
                                              const platform::MidiEndpoint& source)
{
    for (auto* monitor : monitorDelegates())
        monitor->midiSourceConnectionChanged(midiClient, source);
}

void MidiManager::midiDestinationAdded(platform::MidiClient& midiClient,
                                       const platform::MidiEndpoint& destination)
{
    for (auto* monitor : monitorDelegates())
        monitor->midiDestinationAdded(midiClient, destination);
}

void MidiManager::midiDestinationRemoved(platform::MidiClient& midiClient,
                                         const platform::MidiEndpoint& destination)
{
    for (auto* monitor : monitorDelegates())
        monitor->midiDestinationRemoved(midiClient, destination);
}

} // namespace orvane
