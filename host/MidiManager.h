#pragma once

#include "host/MidiLearnObserver.h"
#include "host/MidiLearnTarget.h"
#include "host/MidiLearnTargetDelegate.h"
#include "host/MidiManagerMonitorDelegate.h"
#include "host/MidiMap.h"
#include "host/MidiTarget.h"

#include "engine/MidiMessage.h"
#include "platform/MainThreadQueue.h"
#include "platform/MidiClient.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane
{

class MachineAudioProcessor;

/** The process-wide MIDI hub.

    Listens to every source and to the application's virtual destination, cuts packets into messages on the
    MIDI input thread and hands each one to monitor delegates, learn bindings and plain registrations on the
    main thread; keeps the learn flag, the ignored sources and the note translations, and sends messages out.

    Threads: midiSourceReceived() and dispatchMidiMessage() run on the MIDI input thread (or the audio
    output's MIDI thread); everything else, and every call the hub makes into receivers, runs on the main
    thread. The lists the input thread reads are guarded by one short lock. */
class MidiManager final : private platform::MidiClientDelegate, private juce::Timer
{
public:
    /** Display name suffix of the virtual destination. */
    static constexpr const char* virtualInputSuffix = " Virtual MIDI In";
    /** The source name MIDI from the inter-app host carries. */
    static constexpr const char* interAppSourceName = "interapp";
    static constexpr int learnTargetCapacity = 10;
    /** How often the shared hub looks for devices plugged in or out where the system gives no notice of
        them. */
    static constexpr int deviceWatchIntervalMs = 1000;

    /** The hub over the given client; posts main-thread work to `mainThread`, which must outlive it. */
    MidiManager(std::unique_ptr<platform::MidiClient> client, platform::MainThreadQueue& queue,
                juce::String bundleName);
    ~MidiManager() override;

    /** The process's hub over the device client, made on first use (on the main thread), watching for
        device changes. */
    static MidiManager& sharedInstance();
    /** What the shared hub's client is made by, when it is first used (the device client when unset); for
        a program whose MIDI comes in elsewhere, e.g. a JACK port. Main thread, before the first use. */
    static void setSharedClientMaker(std::function<std::unique_ptr<platform::MidiClient>()> maker);

    /** Rescans the client's lists every interval on the main thread, so sources and destinations added or
        removed later are announced; 0 stops. A client that hears of every change itself is not watched.
        Main thread. */
    void watchForChanges(int intervalMilliseconds);
    bool isWatchingForChanges() const { return isTimerRunning(); }

    platform::MidiClient& midi() { return *client; }
    std::vector<platform::MidiEndpoint> sources() const;
    /** The virtual destination's display name first (while it is enabled), then the device sources. */
    juce::StringArray sourceNames() const;
    /** The names of sourceNames() that play into the program now: the virtual destination and every
        source that is connected (on JACK, wired to the program's input). */
    juce::StringArray connectedSourceNames() const;
    /** Wires the named source into the program, or out of it, where the client can; false otherwise. */
    bool connectSource(const juce::String& sourceName, bool connect);

    //==============================================================================
    // Plain registrations
    void addTarget(void* target, MidiAction action, int controlNum);
    void addTarget(void* target, MidiAction action, int controlNum, int channel);
    void addTarget(void* target, MidiAction action, int controlNum, int value, int channel);
    void addTargetForNoteOn(void* target, MidiAction action, int noteNum, int channel);
    void addTargetForNoteOff(void* target, MidiAction action, int noteNum, int channel);
    void addTargetForPitchWheel(void* target, MidiAction action, int num, int channel);
    void removeTarget(void* target, MidiAction action);
    void removeAllTargetsFor(void* target);
    /** Also clears the destination processor and the monitor delegates. */
    void removeAllTargets();
    int targetCount() const;

    void addMonitorDelegate(MidiManagerMonitorDelegate* delegate);
    void removeMonitorDelegate(MidiManagerMonitorDelegate* delegate);
    std::vector<MidiManagerMonitorDelegate*> monitorDelegates() const;

    //==============================================================================
    // Note translation and the direct feed
    /** a -> b for the direct feed, b -> a for output; numbers outside 0 to 127 are ignored. */
    void mapNoteNumber(int a, int b);
    /** The direct feed's translation of every note (-1 where none). */
    std::array<int, 128> noteTranslations() const;
    MachineAudioProcessor* midiDestination() const { return destinationProcessor.load(); }
    void setMidiDestination(MachineAudioProcessor* processor) { destinationProcessor = processor; }
    bool fullLevel() const { return fullLevelOn.load(); }
    void setFullLevel(bool on) { fullLevelOn = on; }

    //==============================================================================
    // Incoming MIDI
    /** A packet list from a source (MIDI input thread). */
    void midiSourceReceived(const platform::MidiEndpoint& source,
                            const platform::MidiPacketList& packets) override;

    /** One message from a named source; also the entry of the inter-app host (interAppSourceName). */
    void dispatchMidiMessage(const MidiMessage& incoming, const juce::String& sourceName);

    /** The running status kept for a source (0 when none). */
    std::uint8_t lastStatusByte(const juce::String& sourceName) const;

    //==============================================================================
    // Outgoing MIDI
    /** To every destination, with the reverse note translation. */
    void dispatchMidiMessageToDevice(const MidiMessage& incoming);
    /** To the first destination of that name; nothing when there is none. */
    void dispatchMidiMessageToDestination(const MidiMessage& message, const juce::String& destinationName);

    //==============================================================================
    // Learn mode and bindings
    void beginMidiLearn();
    void endMidiLearn();
    bool isMidiLearnOn() const { return learnOn.load(); }
    void addLearnObserver(MidiLearnObserver* observer);
    void removeLearnObserver(MidiLearnObserver* observer);

    std::shared_ptr<MidiLearnTarget> addMidiLearnTarget(MidiLearnTargetDelegate* target, MidiAction action,
                                                        int controlType, int controlNum, int channel,
                                                        const void* control, const juce::String& source,
                                                        bool controlTakesEveryNote = false);
    void removeMidiLearnTargets(const std::vector<std::shared_ptr<MidiLearnTarget>>& bindings);
    void removeMidiLearnTargetsForMachine(const MidiLearnTargetDelegate* machine);
    void removeMidiLearnTargetsForControl(const void* control);
    bool isControlMidiLearned(const void* control) const;
    std::vector<std::shared_ptr<MidiLearnTarget>> midiLearnTargets() const;
    std::vector<std::shared_ptr<MidiLearnTarget>>
    midiLearnTargetsForMachine(const MidiLearnTargetDelegate* machine) const;
    std::vector<std::shared_ptr<MidiLearnTarget>> midiLearnTargetsForControl(const void* control) const;
    std::vector<std::shared_ptr<MidiLearnTarget>>
    midiLearnTargetsForMidiMessage(const MidiMessage& message, const juce::String& source) const;

    //==============================================================================
    // The stored map
    /** The ignore set and the panel's bindings; localControlNumOf gives a bound control's learn number. */
    MidiMap makeMidiMap(const MidiLearnTargetDelegate* panel,
                        const std::function<int(const MidiLearnTarget&)>& localControlNumOf) const;

    /** What a panel answers for (learn number, type): the control, or null when it has none. */
    struct LearnControl
    {
        const void* control = nullptr;
        bool takesEveryNote = false;
    };

    /** Replaces the ignore set and binds each entry to the panel's control; entries without one are skipped.
     */
    void applyMidiMap(const MidiMap& map, MidiLearnTargetDelegate* panel,
                      const std::function<LearnControl(int localControlNum, int controlType)>& controlFor);

    //==============================================================================
    static int velocityToBrenLight(int velocity);

    juce::StringArray ignoreSources() const;
    void setIgnoreSources(const juce::StringArray& names);
    juce::String virtualMidiInputDestinationName() const;
    void setVirtualMidiInputDestinationName(const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE(MidiManager)

private:
    // Client callbacks, main thread.
    void midiSourceAdded(platform::MidiClient&, const platform::MidiEndpoint& source) override;
    void midiSourceRemoved(platform::MidiClient&, const platform::MidiEndpoint& source) override;
    void midiSourceConnectionChanged(platform::MidiClient&, const platform::MidiEndpoint& source) override;
    void midiDestinationAdded(platform::MidiClient&, const platform::MidiEndpoint& destination) override;
    void midiDestinationRemoved(platform::MidiClient&, const platform::MidiEndpoint& destination) override;

    void timerCallback() override;
    static std::function<std::unique_ptr<platform::MidiClient>()>& sharedClientMaker();

    void addPlainTarget(void* target, MidiAction action, int type, int num, int value, int channel);
    void notifyLearn(const char* name);

    /** What queued main-thread work reaches; gone when the hub is. */
    struct Registry
    {
        mutable std::mutex lock;
        std::vector<std::shared_ptr<MidiTarget>> targets;
        std::vector<std::shared_ptr<MidiLearnTarget>> learnTargets;
        std::vector<MidiManagerMonitorDelegate*> monitors;
        juce::StringArray ignoreSources;
        std::map<juce::String, std::uint8_t> lastStatusBytes;
        std::array<int, 128> noteMap{};
        std::array<int, 128> noteMapBack{};
        juce::String virtualDisplayName;
    };

    std::unique_ptr<platform::MidiClient> client;
    platform::MainThreadQueue& mainThread;
    const juce::String bundleName;
    std::shared_ptr<Registry> registry;
    std::atomic<MachineAudioProcessor*> destinationProcessor{ nullptr };
    std::atomic<bool> fullLevelOn{ false };
    std::atomic<bool> learnOn{ false };
    juce::Array<MidiLearnObserver*> learnObservers;
};

} // namespace orvane
