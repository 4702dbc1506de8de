#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace orvane
{

class MachineAudioProcessor;

/** Where MIDI from the inter-app host goes when the device's real-time thread plays it in the cycle it
   arrived in. The rules are the main thread's own for that source, kept as values: the hub's full level and
   direct feed of translated notes, the root's filter of what reaches the synthesizer panel, and the panel's
    keyboard (its notes moved to the visible keys), MIDI channel and wheels.

    Threads. The main thread publishes and clears; the real-time thread plays. A publication is a
    sequence-counted set of atomics: play reads it whole or, while a publication is being written, gives up
    (false) so the main thread's road plays the message instead. Play never locks, waits or allocates. A
    publication waits for a play under way to end (a few posts), and keeps the machines it names alive until
    the next one, so a machine taken off the graph is never posted to after it is gone. */
class CycleMidiRoute
{
public:
    static constexpr int noTranslation = -1;

    /** The synthesizer panel's part. */
    struct Panel
    {
        MachineAudioProcessor* machine = nullptr;
        /** The visible keys; no keys (count 0) plays no notes. */
        int keyboardStart = 0;
        int keyboardCount = 0;
        /** 0 listens to every channel. */
        int midiChannel = 0;
        int panelChannel = 1;
        int pitchBendController = 0;
        int modWheelController = 0;
        double pitchWheelDivisor = 1.0;
    };

    struct Routing
    {
        bool fullLevel = false;
        /** The hub's direct feed: translated notes on every channel but the first. */
        MachineAudioProcessor* directDestination = nullptr;
        std::array<int, 128> noteMap = makeNoNoteMap();
        /** The root's filter: notes in this range, the pitch wheel and the modulation wheel reach the panel.
         */
        int lowestPanelNote = 0;
        int highestPanelNote = 127;
        int modWheelNumber = 1;
        Panel panel;
        /** Held by the publication so the machines outlive it; main thread only. */
        juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> keepAlive;

        static std::array<int, 128> makeNoNoteMap()
        {
            std::array<int, 128> map{};
            map.fill(noTranslation);
            return map;
        }
    };

    CycleMidiRoute() = default;
    ~CycleMidiRoute() { clear(); }

    /** Main thread. */
    void publish(const Routing& routing);
    /** Nothing plays in the cycle any more; main thread. */
    void clear();
    bool isPublished() const noexcept { return published.load(); }

    /** Plays one short message (three bytes, unused ones 0) stamped with the engine clock time it is due at.
        True when the routing was read, so whatever the main thread would post to the engine for it has been
        posted; false leaves it to the main thread. Real-time thread. */
    bool play(const std::uint8_t* bytes, double timeStamp) noexcept;

    /** The visible key a device's note plays: middle C of any device plays the C nearest below the centre of
        the keys; -1 when the note falls outside them. */
    static int keyboardNote(int keyboardStart, int keyboardCount, int deviceNote) noexcept;

private:
    bool read(Routing& into) const noexcept;
    void write(const Routing& routing, bool isOn);

    std::atomic<unsigned> sequence{ 0 };
    std::atomic<bool> published{ false };
    std::atomic<int> playsUnderWay{ 0 };

    std::atomic<bool> fullLevel{ false };
    std::atomic<MachineAudioProcessor*> directDestination{ nullptr };
    std::array<std::atomic<int>, 128> noteMap{};
    std::atomic<int> lowestPanelNote{ 0 };
    std::atomic<int> highestPanelNote{ 127 };
    std::atomic<int> modWheelNumber{ 1 };
    std::atomic<MachineAudioProcessor*> machine{ nullptr };
    std::atomic<int> keyboardStart{ 0 };
    std::atomic<int> keyboardCount{ 0 };
    std::atomic<int> midiChannel{ 0 };
    std::atomic<int> panelChannel{ 1 };
    std::atomic<int> pitchBendController{ 0 };
    std::atomic<int> modWheelController{ 0 };
    std::atomic<double> pitchWheelDivisor{ 1.0 };

    /** The machines of the current publication; main thread. */
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> heldAlive;

    JUCE_DECLARE_NON_COPYABLE(CycleMidiRoute)
};

} // namespace orvane
